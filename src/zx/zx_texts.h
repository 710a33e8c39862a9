// The messages of the ZX Spectrum conversions: snapshot decoding, tape
// files, export ("Save sel.") and import ("PC > Var."). The windows and the
// command line take their words from here.
#pragma once

#include <string>
#include <string_view>

#include "core/result.h"

namespace retrodisk::zx {

// Snapshots.
Error unknown_z80_error();        // "Incorrect/unknown Z80 file!", "Error"
Error z80_format_error();         // "Incorrect Z80 file!", "File format error"
Error z80_stack_in_rom_error();   // "Incorrect Z80 file!", "Stack in ROM..."
Error sna_stack_in_rom_error();   // "Incorrect SNA file!", "Stack in ROM..."
// A machine whose 48K at 0x4000..0xFFFF the file does not tell.
Error z80_machine_error();
Error sna_size_error();           // "Incorrect SNA file!", "File format error"
Error z80_too_long_error();       // "Too long Z80 file!", "Error"
Error scr_size_error();           // "Incorrect SCR file!", "File format error"
Error bin_too_long_error();       // "Too long file!", "Error"

// Tape files.
Error faulty_tap_error();         // "Faulty TAP file", "Problem"
Error invalid_tap_error();        // "Invalid tape file!", "Save error"
// A header whose length is above 49152 or differs from its data block.
Error tape_header_length_error();
// A data block cut short by the end of the file.
Error tape_block_cut_error();

// Import.
Error file_load_error();          // "File load error!", "Problem"
// A tape block's name is taken, and so is the name with every number of
// the rename prefix: caption the block's name.
Error no_rename_number_error(std::string_view name15, std::string_view prefix);

// The line "PC > Var." ends with: "3 files added.", with ", 1 refused"
// and ", 2 PC files skipped (no ZX Spectrum kind)" when so; "Stopped: "
// first after a stop.
std::string imported_summary(int entries, int refusals, int skipped, bool stopped);

// Export.
// The PC file `name` could not be created or written.
Error pc_file_error(std::string_view name, std::string_view detail);
// A stored file whose CAT entry promises more than its units hold, or a
// snapshot whose frame does not lie inside its memory image.
Error stored_file_error(std::string_view name15);
Error snapshot_frame_error(std::string_view name15);

// The summary line of "Save sel.": "1 TAP, 2 Z80/bin file saved."
std::string saved_summary(int tapes, int others);
// What follows it when PC files were there already and stayed:
// "2 skipped (there already)."
std::string skipped_summary(int files);

}  // namespace retrodisk::zx
