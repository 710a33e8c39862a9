// DEVICE of the vardel commands: selected and opened through the door, as
// the main window selects it and the Vardel browser opens it. The format follows
// --format, else the recognition (an 8-bit Vardel disk is HDF 256), else the
// file's header; the geometry follows --chs, else what selecting the drive
// or opening the image sets.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/device_argument.h"
#include "disk/sector_access.h"
#include "vardel/vardel_volume.h"

namespace retrodisk::cli {

// The options every vardel command on a DEVICE takes.
inline constexpr OptionSpec VARDEL_FORMAT_OPTION = {
    "--format", "F", "raw, hdf, hdf256 or auto (default: as recognised, HDF 256 for an 8-bit disk)"};
inline constexpr OptionSpec VARDEL_CHS_OPTION = {"--chs", "C,H,S",
                                                 "the geometry that places the Vardels (default: as selecting it sets)"};

struct OpenedVardelDevice {
    DeviceArgument argument;
    DeviceState state;  // as the main window would hold it: format, offset, geometry, sizes
    std::unique_ptr<BlockDevice> device;
    std::unique_ptr<LogicalSectors> logical;
    std::unique_ptr<VardelVolume> volume;  // table loaded

    SectorView& sectors() { return logical->sectors(); }
};

// Resolves, selects and opens through the door (reading and writing when
// `write`, after the write guard) and reads the table;
// a disk whose table carries no Vardels is refused, saying what it holds.
// On failure it has written the usage error or the message, and returns
// nothing with `status` set.
std::optional<OpenedVardelDevice> open_vardel_disk(CommandContext& ctx, const std::string& argument, bool write,
                                                   int& status, bool load_table = true);

// Where to find the geometry when the CAT headers are not where it places
// them: the guess command on DEVICE, then --chs.
std::string geometry_hint(const std::string& argument);

// LETTER as a Vardel index (A-Z, a-z, 0-9), or a usage error.
std::optional<int> vardel_letter_argument(const CommandContext& ctx, const std::string& text);

// A LETTER:NAME argument: a file of a Vardel's CAT.
struct NamedFile {
    int vardel = 0;
    std::string name;
};
// The LETTER:NAME arguments from the second positional on, or nothing after
// the usage error.
std::optional<std::vector<NamedFile>> named_file_arguments(const CommandContext& ctx);
// The CAT entry index of NAME: the name with its padding spaces dropped,
// exactly, else ignoring case when that finds one file only.
std::optional<std::uint32_t> find_file(const Cat& cat, const std::string& name);

// "y"/"yes" on the answers stream goes on; anything else, or none, is Cancel.
bool ask_yes(const CommandContext& ctx, const std::string& caption, const std::string& question);

}  // namespace retrodisk::cli
