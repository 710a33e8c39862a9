// "PC > Var.": PC files into the Vardels, each file one CAT entry, a tape
// one entry per block. The kind is told by the last character of the name:
//
//   0  .z80 snapshot   at most 49247 bytes    decoded, frame built
//   A  .sna snapshot   exactly 49179 bytes    frame built
//   R  .scr screen     exactly 6912 bytes     stored with zeros to 7168
//   N, T  raw binary   at most 49152 bytes    stored as it is
//   P  .tap tape       any size               one entry per block
//   anything else      skipped
//
// The Vardel is chosen by the entry name's first character (place_name).
// Headerless tape blocks are named with the headerless prefix and counter,
// and a tape block whose name is taken gets a substitute name with the
// rename prefix and the next number whose name is free (re1, re2, ...; all
// 256 numbers of the counter are tried once before the block is refused);
// the counters live as long as the caller keeps them (the program's run, or
// one command).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "vardel/vardel_volume.h"
#include "zx/zx_names.h"

namespace retrodisk::zx {

struct ImportNaming {
    std::string headerless_prefix = "hl";  // at most two characters
    std::string rename_prefix = "re";
    std::uint8_t headerless_counter = 0;   // increased before use; 255 wraps to 0
    std::uint8_t rename_counter = 0;
};

// What the windows show while an import runs.
class ImportListener {
public:
    virtual ~ImportListener() = default;
    // A PC file is taken (its name without folder): "Trinfo".
    virtual void working_on(std::string_view /*file_name*/) {}
    // An entry was stored: "Selected/copied:".
    virtual void stored(int /*vardel*/, const CatName& /*name*/) {}
    // A name is taken a second time: "Trinfo" shows it before the message.
    virtual void name_clash(const CatName& /*name*/) {}
    // A refusal; the import goes on with the next file.
    virtual void refused(const Error& /*error*/) {}
    // The poll before each PC file: true ends the import there, with every
    // entry stored so far whole.
    virtual bool stop_requested() { return false; }
};

struct ImportReport {
    int files_taken = 0;   // PC files whose every entry was stored
    int entries = 0;       // CAT entries stored
    int refusals = 0;
    int skipped = 0;       // files of no known kind
    int files_looked_at = 0;  // PC files taken before the end or the stop
    bool stopped = false;     // the poll asked to stop
};

// Imports `paths` (UTF-8) in order. `current_cat` keeps the CAT read last.
ImportReport import_files(VardelVolume& volume, const std::vector<std::string>& paths, ImportNaming& naming,
                          ImportListener& listener, Cat& current_cat);

}  // namespace retrodisk::zx
