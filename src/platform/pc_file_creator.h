// The one rule for the PC files that extraction and export create.
//
// A new file is created exclusively and without following a link
// (OpenMode::CreateNew). A name that is there already, as a file or as a
// link, is replaced only when the caller's question says so; then the name
// itself is removed and the file made anew, never what a link points to.
// Without a question, or when it says no, the name is left as it is and
// the file is skipped. A folder of that name is never replaced.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/file_device.h"

namespace retrodisk {

// Asked when the PC file to be created is there already: true replaces it.
// The command line answers from --overwrite, the windows ask the user.
using ReplaceQuestion = std::function<bool(const std::string& utf8_path)>;

// Why a PC file was skipped.
inline constexpr const char* PC_FILE_EXISTS = "a file of that name is there already";

struct NewPcFile {
    std::unique_ptr<BlockDevice> device;  // empty when the file was skipped
    std::string skipped_because;          // then: why (PC_FILE_EXISTS)
};

// Creates the PC file `utf8_path` by `creator` (empty: open_device with
// OpenMode::CreateNew) under the rule above. Failure carries the system's
// reason in Error::detail.
Result<NewPcFile> create_pc_file(const PcFileCreator& creator, const ReplaceQuestion& replace,
                                 const std::string& utf8_path);

}  // namespace retrodisk
