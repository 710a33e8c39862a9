// A folder of the mount's own under the system's temp folder, for the
// files the engine's operations read and write as PC files (a file being
// copied in, an export caught in memory); removed with what is in it.
#pragma once

#include <filesystem>

namespace retrodisk::mount {

class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    // Empty when it could not be made.
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace retrodisk::mount
