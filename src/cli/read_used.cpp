/*
 * Finds where the used part of a source ends, for read --used. used_span settles the image format
 * in its own copy of the state, then asks the Vardel reader or the partition reader for a Reach:
 * how many items it found and the source byte after the last one. That byte is rounded up to whole
 * sectors and checked against the source's size; when no end is known, or it lies past the end,
 * the span's end stays empty and the whole source is read, with the line saying why.
 */
#include "cli/read_used.h"

#include <variant>

#include "atari/partition_table.h"
#include "cli/cli_texts.h"
#include "disk/sector_access.h"
#include "vardel/vardel_device.h"
#include "vardel/vardel_volume.h"

namespace retrodisk::cli {
namespace {

// What the disk's format found: how many things, and the byte of the
// source after the last one.
struct Reach {
    std::uint64_t items = 0;
    const char* what = "";
    // Counted from byte 0 of the source, the layout's data offset included.
    std::uint64_t end_byte = 0;
};

enum class NoReach { Unknown, VardelsUnplaced };

std::variant<Reach, NoReach> vardels_reach(BlockDevice& device, const DeviceState& state) {
    const LogicalLayout layout = logical_layout(state);
    LogicalSectors logical(device, layout);
    VardelVolume volume(logical.sectors(), sectors_per_cylinder(state));
    // A table that does not load, or holds no Vardels, gives Unknown; a Vardel table whose Vardels
    // cannot be placed gives VardelsUnplaced.
    if (!volume.load_table() || !volume.table().holds_vardels()) return NoReach::Unknown;
    const auto reach = volume.reach();
    if (!reach) return NoReach::VardelsUnplaced;
    // A halved layout gives the Vardels' end in physical sectors, any other in its own sector
    // size.
    const std::uint64_t unit = layout.halved ? PHYSICAL_SECTOR : layout.sector_size;
    return Reach{static_cast<std::uint64_t>(reach->vardels), "Vardel", layout.data_offset + reach->end * unit};
}

std::variant<Reach, NoReach> partitions_reach_of(BlockDevice& device, const DeviceState& state) {
    const LogicalLayout layout = raw_layout(state);
    ComposedDevice raw(device, layout);
    Sector0 sector0{};
    // Sector 0 is read through the raw layout; the partition reader then works from it with the
    // content kind and the GEMDOS byte swap.
    if (!read_exact(raw, 0, sector0)) return NoReach::Unknown;
    const auto reach = partitions_reach(raw, sector0, state.content_kind, state.gemdos_swapped);
    if (!reach) return NoReach::Unknown;
    return Reach{reach->partitions, "partition", layout.data_offset + reach->end * PHYSICAL_SECTOR};
}

}  // namespace

UsedSpan used_span(const DeviceArgument& source, DriveAccess& drives, DeviceState state,
                   const Recognition& recognition, BlockDevice& device, std::uint64_t sectors) {
    // A drive's format comes from its recognition; an image file is selected anew so that its
    // header's format is used.
    if (source.drive) {
        state.image_format = recognition.select_format.value_or(RAW);
    } else {
        auto selected = select_argument(source, drives, state);
        if (!selected) return {std::nullopt, cli_texts::used_space_unknown(sectors)};
        state.image_format = selected->opened_format;
    }
    const auto found = state.content_kind == CONTENT_VARDEL ? vardels_reach(device, state)
                                                             : partitions_reach_of(device, state);
    if (const auto* none = std::get_if<NoReach>(&found))
        return {std::nullopt, *none == NoReach::VardelsUnplaced ? cli_texts::used_space_vardels_unplaced(sectors)
                                                                : cli_texts::used_space_unknown(sectors)};
    const Reach& reach = std::get<Reach>(found);
    // Rounded up to whole sectors: an end byte of 0 gives 0 sectors, and one byte past any sector
    // boundary counts one more sector.
    const std::uint64_t end = (reach.end_byte + PHYSICAL_SECTOR - 1) / PHYSICAL_SECTOR;
    if (end > sectors) return {std::nullopt, cli_texts::used_space_past_end(end, sectors)};
    return {end, cli_texts::used_space(reach.items, reach.what, end, sectors - end)};
}

}  // namespace retrodisk::cli
