// "Save sel.": picked Vardel files to PC files in one folder.
//
//   snapshot (frame address high byte not 0)   NAME.z80, version 1, the 48K image
//   every other file                           one NAME.tap for all of them,
//                                              named after the first
//   with "Save bin."                           NAME.bin each: the data-length bytes
//
// Names come from the CAT names (pc_file_name), so every file lands in the
// chosen folder. PC files are made under the rule of create_pc_file: one
// that is there already is replaced only when the replace question says
// so, otherwise it stays and the file (or the whole tape) is skipped and
// counted; no link is followed. The first failure ends the
// export and is reported; a PC file that could not be written whole (the PC
// disk is full) is removed, and a tape whose blocks so far are whole stays.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "platform/pc_file_creator.h"
#include "vardel/vardel_volume.h"

namespace retrodisk::zx {

// A picked file: a Vardel index and a CAT entry index in it.
struct FileRef {
    int vardel = 0;
    std::uint32_t entry = 0;
};

struct ExportRequest {
    std::vector<FileRef> files;  // in pick order
    bool bin = false;            // "Save bin."
    std::string folder;          // UTF-8; the files are created in it
    PcFileCreator create_file;   // how; empty: files on disk
    // The poll before each picked file: true ends the export there; the
    // files written so far stay, the tape with its whole blocks.
    std::function<bool()> stop_requested;
    // Told after each picked file is through (saved, skipped or passed
    // over), by its place in `files`.
    std::function<void(std::size_t)> file_saved;
    ReplaceQuestion replace_existing;  // empty: a PC file there already stays
};

// A PC file that was not written, and why.
struct SkippedPcFile {
    std::string name;
    std::string why;
};

struct ExportReport {
    int tapes = 0;   // 0 or 1
    int others = 0;  // .z80 and .bin files
    std::vector<std::string> written;   // the PC files, in the order first written
    std::vector<SkippedPcFile> skipped;  // PC files left as they were, in order
    std::optional<Error> error;         // what ended the export early
    std::size_t files_looked_at = 0;    // picks taken before the end or the stop
    bool stopped = false;               // the poll asked to stop
    // "1 TAP, 2 Z80/bin file saved.", and " 1 skipped (there already)."
    // when some were.
    std::string summary() const;
};

ExportReport export_files(VardelVolume& volume, const ExportRequest& request);

}  // namespace retrodisk::zx
