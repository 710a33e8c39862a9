// The GemDos browser's own texts: list line prefixes, status texts, and the
// messages of its failures. One place, so the dialog and the command line
// say the same words.
#pragma once

#include <string>

#include "core/result.h"

namespace retrodisk::atari_texts {

// Lines of the partition list: a prefix, the size in KB, " KB".
inline constexpr const char* PRIMARY = "Primary: ";
inline constexpr const char* EXTENDED = "Extended: ";
inline constexpr const char* DOS16_PRIMARY = "DOS16 prim.: ";
inline constexpr const char* BIGDOS_PRIMARY = "BigDOS prim.: ";
inline constexpr const char* EXT_BIGDOS = "Ext. BigDOS: ";
inline constexpr const char* EXT_DOS16 = "Ext. DOS16: ";
inline constexpr const char* DOS16_PART = "DOS16 part. ";
inline constexpr const char* BIGDOS_PART = "BIGDOS part. ";
inline constexpr const char* KB = " KB";

// Where the browser is when in the root directory; the mark of a file that failed.
inline constexpr const char* ROOT = "ROOT";
inline constexpr const char* ERROR_MARK = "Error!";
inline constexpr const char* BLANK = " ";
// The browser's hint when sector 0 lists no partition.
inline constexpr const char* NO_PARTITION_TABLE = "No partition table found.";
inline constexpr const char* SEEK_P_HINT = "\"Seek P\" searches for partitions.";

// The captions the write guard asks and refuses under, one per writing
// action of the browser and of the atari commands.
inline constexpr const char* CAPTION_ADD_FILES = "Add files";
inline constexpr const char* CAPTION_NEW_FOLDER = "New folder";
inline constexpr const char* CAPTION_WRITE_PT = "Write PT";
inline constexpr const char* CAPTION_PT_FROM_FILE = "PT from file";

// "Used: U KB  Free: F KB".
std::string free_space_line(unsigned long long used_kb, unsigned long long free_kb);

// The Device cannot be opened: a drive.
Error access_denied(const std::string& detail = {});
// The Device cannot be opened: an image file. "File open failed." with the
// file and the system's reason as the caption.
Error image_open_failed(const std::string& file_and_reason);
// A PC file cannot be created during an extraction (caption: its name).
Error file_open_error(const std::string& pc_name, const std::string& detail = {});
// A PC folder cannot be created during an extraction (caption: its name).
Error folder_create_error(const std::string& pc_name, const std::string& detail = {});
// A boot sector that does not describe a usable FAT16 volume.
Error bad_boot_sector(const std::string& why);
// A sector of the volume that cannot be read or written.
Error volume_read_failed(const std::string& what);
Error volume_write_failed(const std::string& what);
// A file whose cluster chain is shorter than its size or leaves the volume.
Error broken_chain(const std::string& pc_name);
// A folder met again below itself while walking a tree (caption: its name).
Error folder_inside_itself(const std::string& pc_name);
// A path part not found, or found but no folder: "No such file or
// folder." / "Not a folder." captioned with the part, `path` as detail.
extern const char* const NOT_A_FOLDER;  // "Not a folder."
Error no_such_entry(const std::string& name, const std::string& path);
Error not_a_folder(const std::string& name, const std::string& path);

// How far an extraction came, after a stop or when files were skipped
// (the browser's status, the command line's last line): "Stopped: 3 files extracted,
// 1 skipped." ("Stopped: " only after a stop).
std::string extracted_line(unsigned long files, unsigned long skipped, bool stopped);
// How far "Add files" came after a stop: "Stopped: 12 of 40 files added."
std::string stopped_adding_line(int added, int chosen);

}  // namespace retrodisk::atari_texts
