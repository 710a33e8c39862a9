#include "atari/write_texts.h"

#include "disk/disk_texts.h"

namespace retrodisk::atari_texts {

Error add_file_open_error(const std::string& selection, std::string detail) {
    return Error{"File open error ", selection, MessageIcon::Warning, std::move(detail)};
}
Error no_place_for_file(const std::string& selection) {
    return Error{"No place for file", selection, MessageIcon::Warning, ""};
}
Error name_exists_file() { return Error{"Name exists!", "Name already in Dir.", MessageIcon::Warning, ""}; }
Error dir_full_file(std::string detail) { return Error{"DIR full!", "Error", MessageIcon::Warning, std::move(detail)}; }
Error file_too_big(const std::string& selection, const std::string& name) {
    return Error{"File too big (4 GB or more)", selection, MessageIcon::Warning, name};
}

Error enter_something() { return Error{"Invalid filename!", "Enter something", MessageIcon::Error, ""}; }
Error all_the_spaces() { return Error{"Invalid filename!", "All the spaces...", MessageIcon::Error, ""}; }
Error must_have_dot() { return Error{"Invalid filename!", "Must have dot before ext.", MessageIcon::Error, ""}; }
Error invalid_short_name(const std::string& name, const std::string& reason) {
    return Error{name + ": " + reason, "Invalid filename!", MessageIcon::Error, ""};
}
Error partition_full() { return Error{"Partition full!", "No place", MessageIcon::Error, ""}; }
Error name_exists_folder() { return Error{"Name exists!", "Name already in Dir.", MessageIcon::Error, ""}; }
Error dir_full_folder(std::string detail) {
    return Error{"DIR full!", "Error", MessageIcon::Error, std::move(detail)};
}

Error device_read_failed(std::string detail) {
    return Error{"Read failed.", "Error", MessageIcon::Warning, std::move(detail)};
}
Error device_write_failed(std::string detail) {
    return Error{"Write to drive failed.", "Error", MessageIcon::Warning, std::move(detail)};
}

Error file_open_failed(std::string detail) {
    return disk_texts::file_open_failed(std::move(detail));
}
Error save_file_failed(std::string detail) {
    return Error{"Save file failed.", "Error", MessageIcon::Warning, std::move(detail)};
}
Error table_file_wrong_size(const std::string& name, std::uint64_t length) {
    return Error{"Not a partition table file (not one sector of 512 bytes).", "PT from file", MessageIcon::Warning,
                 name + ": " + std::to_string(length) + " bytes"};
}
Error table_over_dos_mbr(std::string detail) {
    return Error{"Sector 0 is a DOS master boot record: with Atari entries written into it, the disk would "
                 "still read as one. Nothing was written.",
                 "Write PT", MessageIcon::Warning, std::move(detail)};
}
Error seek_table_full() {
    return Error{"24 partitions found: the list is full, the search stops here.", "Seek P", MessageIcon::Information,
                 ""};
}
Error no_partition_found() {
    return Error{"No partition found: sector 0 was not changed.", "Write PT", MessageIcon::Warning, ""};
}

}  // namespace retrodisk::atari_texts
