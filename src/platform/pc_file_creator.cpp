#include "platform/file_device.h"

namespace retrodisk {

Result<std::unique_ptr<BlockDevice>> create_pc_file(const PcFileCreator& creator, const std::string& utf8_path) {
    return creator ? creator(utf8_path) : open_device(utf8_path, OpenMode::Create);
}

}  // namespace retrodisk
