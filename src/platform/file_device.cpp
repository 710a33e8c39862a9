// What the image-file openers of every system say alike.
#include <string>

#include "platform/file_device.h"
#include "platform/platform_texts.h"

namespace retrodisk {

Error past_the_end(const std::string& path, std::uint64_t offset, std::size_t size, std::uint64_t length) {
    return platform_texts::write_failed(path + ": a write of " + std::to_string(size) + " bytes at offset " +
                                        std::to_string(offset) + " would run past the end of the image (" +
                                        std::to_string(length) +
                                        " bytes); the image is shorter than the disk it holds");
}

Result<void> replace_file(const std::string& path, Bytes bytes) {
    const std::string temporary = path + ".new";
    {
        auto file = open_device(temporary, OpenMode::Create);
        if (!file) return file.error();
        if (auto written = write_all(**file, 0, bytes); !written) return written;
        // The flush pushes the new bytes to disk before the rename makes them visible under
        // `path`.
        if (auto flushed = (*file)->flush(); !flushed) return flushed;
    }
    return rename_over(temporary, path);
}

}  // namespace retrodisk
