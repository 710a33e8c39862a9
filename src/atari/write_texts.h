// The messages of the writing side of the GemDos browser (adding files and
// folders, the partition operations), as Errors: the windows show text and
// caption in a message box with the icon, the command line prints
// "CAPTION: TEXT". `detail` is never shown in the windows' boxes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/result.h"

namespace retrodisk {
struct ShortenedName;
}

namespace retrodisk::atari_texts {

// "Add files"; `selection` is the selection's first string (the folder of
// the chosen files, or the one file's path).
Error add_file_open_error(const std::string& selection, std::string detail = {});  // "File open error " (trailing space)
Error no_place_for_file(const std::string& selection);                       // "No place for file"
Error name_exists_file();                                                      // "Name exists!" / "Name already in Dir."
// A full directory; `detail` names it and its limit.
Error dir_full_file(std::string detail = {});                                  // "DIR full!" / "Error"
// A PC file of 4 GiB or more: the entry's size field has 32 bits.
Error file_too_big(const std::string& selection, const std::string& name);

// The line "Add files" ends with, as its status: "3 files added.", "2 of 3
// files added.", with ", 1 name shortened" before the full stop when so.
std::string added_line(int added, int chosen, std::size_t shortened);
// The box that names the files added under a shorter name ("Names
// shortened"): one line each, "LONGFILENAME.BIN as LONGFILE.BIN".
Error names_shortened(const std::vector<ShortenedName>& names);

// "New folder".
Error enter_something();      // "Invalid filename!" / "Enter something"
Error all_the_spaces();       // "Invalid filename!" / "All the spaces..."
Error must_have_dot();        // "Invalid filename!" / "Must have dot before ext."
// A name that cannot be made a short name: "NAME: REASON" / "Invalid filename!".
Error invalid_short_name(const std::string& name, const std::string& reason);
Error partition_full();       // "Partition full!" / "No place"
// A folder that still lists entries is not removed (the command line's and
// the mount's own text; the windows remove no folders).
Error folder_not_empty(const std::string& name);  // "The folder is not empty." / NAME
Error name_exists_folder();   // "Name exists!" / "Name already in Dir." (error icon)
Error dir_full_folder(std::string detail = {});  // "DIR full!" / "Error" (error icon)

// Device transfers of these operations.
Error device_read_failed(std::string detail);   // "Read failed." / "Error"
Error device_write_failed(std::string detail);  // "Write to drive failed." / "Error"

// Partition operations.
extern const char* const COPYING_PARTITION;  // "Copying partition..." (the copy's progress)
Error file_open_failed(std::string detail = {});  // "File open failed." / "Error"
Error save_file_failed(std::string detail = {});  // "Save file failed." / "Error"
Error table_file_wrong_size(const std::string& name, std::uint64_t length);  // a table file not of 512 bytes
// The copy of a partition into an image file: sectors that could not be
// read went into the file as zeros; the Device ended before the partition.
Error partition_sectors_unreadable(std::uint64_t count);  // "Read failed." / "Error"
Error partition_past_device_end(std::uint64_t sector);    // "Read failed." / "Error"
Error seek_table_full();                          // "Seek P" stopped after its 24th row
Error no_partition_found();                       // "Write PT" with no row to write
// The status lines the partition operations end with.
std::string seek_line(std::size_t found, bool stopped);            // "2 partitions found."
std::string table_written_line(int filled);                        // "2 entries written to sector 0."
std::string table_restored_line(const std::string& file);          // "Sector 0 written from FILE."
// "Partition copied: N sectors to FILE.", or how far a copy came that
// ended early.
std::string partition_copied_line(std::uint32_t copied, std::uint32_t size, const std::string& file);
// "Write PT" on a disk whose sector 0 is a DOS master boot record.
Error table_over_dos_mbr(std::string detail = {});

}  // namespace retrodisk::atari_texts
