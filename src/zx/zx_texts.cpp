/*
 * Builds the Error values and the summary lines of the ZX conversions. Every message comes from
 * warning, so each uses the Warning icon. Only load and PC-file errors carry a detail.
 */
#include "zx/zx_texts.h"

namespace retrodisk::zx {

namespace {
// The detail starts empty; pc_file_error sets it afterwards.
Error warning(std::string text, std::string caption) {
    return Error{std::move(text), std::move(caption), MessageIcon::Warning, {}};
}
}  // namespace

Error unknown_z80_error() { return warning("Incorrect/unknown Z80 file!", "Error"); }
Error z80_format_error() { return warning("Incorrect Z80 file!", "File format error"); }
Error z80_stack_in_rom_error() { return warning("Incorrect Z80 file!", "Stack in ROM..."); }
Error z80_machine_error() {
    return warning("Incorrect/unknown Z80 file! Its machine's memory at 0x4000 to 0xFFFF cannot be told.",
                   "Unknown machine");
}
Error sna_stack_in_rom_error() { return warning("Incorrect SNA file!", "Stack in ROM..."); }
Error sna_size_error() { return warning("Incorrect SNA file!", "File format error"); }
Error z80_too_long_error() { return warning("Too long Z80 file!", "Error"); }
Error scr_size_error() { return warning("Incorrect SCR file!", "File format error"); }
Error bin_too_long_error() { return warning("Too long file!", "Error"); }

Error faulty_tap_error() { return warning("Faulty TAP file", "Problem"); }
Error invalid_tap_error() { return warning("Invalid tape file!", "Save error"); }
Error tape_header_length_error() { return warning("Header length does not match its data!", "Invalid tape file!"); }
Error tape_block_cut_error() { return warning("Faulty TAP file", "Block cut short"); }

Error file_load_error() { return warning("File load error!", "Problem"); }
// With prefix "re", the text reads "re0 to re255"; the caption is the block's 15-character name.
Error no_rename_number_error(std::string_view name15, std::string_view prefix) {
    return warning("Name already exists! No number is left for a new name: " + std::string(prefix) + "0 to " +
                       std::string(prefix) + "255 are all taken.",
                   std::string(name15));
}

Error pc_file_error(std::string_view name, std::string_view detail) {
    Error e = warning("Cannot create PC file!", std::string(name));
    e.detail = std::string(detail);
    return e;
}
Error stored_file_error(std::string_view name15) {
    return warning("File data shorter than its length!", std::string(name15));
}
Error snapshot_frame_error(std::string_view name15) {
    return warning("Register frame outside memory!", std::string(name15));
}

// For example, (1, 2, 0, true) gives "Stopped: 1 file added, 2 refused."
std::string imported_summary(int entries, int refusals, int skipped, bool stopped) {
    std::string line = stopped ? "Stopped: " : "";
    line += std::to_string(entries) + (entries == 1 ? " file added" : " files added");
    if (refusals > 0) line += ", " + std::to_string(refusals) + " refused";
    if (skipped > 0)
        line += ", " + std::to_string(skipped) + (skipped == 1 ? " PC file" : " PC files") + " skipped (no ZX Spectrum kind)";
    return line + ".";
}

// The counts appear as given; saved_summary(1, 2) gives "1 TAP, 2 Z80/bin file saved."
std::string saved_summary(int tapes, int others) {
    return std::to_string(tapes) + " TAP, " + std::to_string(others) + " Z80/bin file saved.";
}

std::string skipped_summary(int files) { return std::to_string(files) + " skipped (there already)."; }

}  // namespace retrodisk::zx
