/*
 * Builds the messages of the writing side as Errors made of text, caption, icon and detail, and
 * its status lines as plain strings. Read, write, open and save failures are passed on to the disk
 * side's texts, so they read the same there as here. counted picks the singular or the plural word
 * for every number shown, and names_shortened keeps its box to NAMES_IN_BOX names.
 */
#include "atari/write_texts.h"

#include "atari/add_files.h"
#include "disk/disk_texts.h"

namespace retrodisk::atari_texts {

// The selection becomes the caption; detail is empty unless the caller passes one.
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
// The name and the reason are joined into the text. Example: name "A?B" with reason "\"?\" cannot
// stand in a short name." gives the text A?B: "?" cannot stand in a short name.
Error invalid_short_name(const std::string& name, const std::string& reason) {
    return Error{name + ": " + reason, "Invalid filename!", MessageIcon::Error, ""};
}
Error folder_not_empty(const std::string& name) {
    return Error{"The folder is not empty.", name, MessageIcon::Warning, ""};
}
Error partition_full() { return Error{"Partition full!", "No place", MessageIcon::Error, ""}; }
// Same words as name_exists_file; only the icon differs, Error here against Warning there.
Error name_exists_folder() { return Error{"Name exists!", "Name already in Dir.", MessageIcon::Error, ""}; }
Error dir_full_folder(std::string detail) {
    return Error{"DIR full!", "Error", MessageIcon::Error, std::move(detail)};
}

const char* const COPYING_PARTITION = "Copying partition...";

Error device_read_failed(std::string detail) {
    return Error{disk_texts::READ_FAILED, disk_texts::CAPTION_ERROR, MessageIcon::Warning, std::move(detail)};
}
Error device_write_failed(std::string detail) {
    return disk_texts::write_to_drive_failed(std::move(detail));
}

Error file_open_failed(std::string detail) {
    return disk_texts::file_open_failed(std::move(detail));
}
// The count goes into the detail of a read failure, so the box itself shows only the read failure.
// Example: count 1 gives "1 sector could not be read...", and count 3 gives "3 sectors...".
Error partition_sectors_unreadable(std::uint64_t count) {
    return device_read_failed(std::to_string(count) + (count == 1 ? " sector" : " sectors") +
                              " could not be read and went into the file as zeros.");
}
Error partition_past_device_end(std::uint64_t sector) {
    return device_read_failed("sector " + std::to_string(sector) + ": the device ends before the partition does.");
}
Error save_file_failed(std::string detail) {
    return disk_texts::save_file_failed(std::move(detail));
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

namespace {
// Only exactly one takes the singular word: counted(1, "file", "files") gives "1 file", and
// counted(0, ...) gives "0 files".
std::string counted(std::uint64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}
// Names listed in one box at most; the rest are counted.
constexpr std::size_t NAMES_IN_BOX = 20;
}  // namespace

// counted is applied to the chosen number, so the plural follows that number and not the added
// one. Example: added 1, chosen 2 gives "1 of 2 files added.".
std::string added_line(int added, int chosen, std::size_t shortened) {
    std::string line = added == chosen ? counted(static_cast<std::uint64_t>(added), "file", "files")
                                       : std::to_string(added) + " of " +
                                             counted(static_cast<std::uint64_t>(chosen), "file", "files");
    line += " added";
    if (shortened > 0) line += ", " + counted(shortened, "name", "names") + " shortened";
    return line + ".";
}

Error names_shortened(const std::vector<ShortenedName>& names) {
    std::string text = "Added under a shorter name:";
    for (std::size_t i = 0; i < names.size() && i < NAMES_IN_BOX; ++i)
        text += "\n" + names[i].pc_name + " as " + names[i].short_name;
    // With 23 names, the first 20 are listed, then "and 3 more.".
    if (names.size() > NAMES_IN_BOX) text += "\nand " + std::to_string(names.size() - NAMES_IN_BOX) + " more.";
    return Error{std::move(text), "Names shortened", MessageIcon::Information, ""};
}

std::string seek_line(std::size_t found, bool stopped) {
    // Only a search that found nothing and was not stopped gets this wording; a stopped search
    // that found nothing reads "Stopped: 0 partitions found.".
    if (found == 0 && !stopped) return "No partition found.";
    return std::string(stopped ? "Stopped: " : "") + counted(found, "partition", "partitions") + " found.";
}

std::string table_written_line(int filled) {
    return counted(static_cast<std::uint64_t>(filled), "entry", "entries") + " written to sector 0.";
}

std::string table_restored_line(const std::string& file) { return "Sector 0 written from " + file + "."; }

std::string partition_copied_line(std::uint32_t copied, std::uint32_t size, const std::string& file) {
    // A copy that reached all size sectors names the file. One that ended early says only how far
    // it came: copied 100 of size 200 gives "Partition copy ended after 100 of 200 sectors.".
    if (copied == size) return "Partition copied: " + counted(size, "sector", "sectors") + " to " + file + ".";
    return "Partition copy ended after " + std::to_string(copied) + " of " + counted(size, "sector", "sectors") + ".";
}

}  // namespace retrodisk::atari_texts
