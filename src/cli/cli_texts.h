// The command line's own messages, in one place. Texts that the windows
// show too live in the engine's texts files and are used from there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/result.h"

namespace retrodisk::cli_texts {

// After a question before writing was not answered yes.
extern const char* const STOPPED_NOTHING_WRITTEN;    // "Stopped; nothing was written."
extern const char* const CANCELLED_NOTHING_WRITTEN;  // "Cancelled; nothing was written."

// Added to the write guard's refusal of a drive detection does not list.
extern const char* const NAME_A_LISTED_DRIVE;  // " Name it as drive:N from 'retrodisk drives'."

// mount
extern const char* const MOUNT_CAPTION;            // "Mount"
extern const char* const MOUNT_NOT_AVAILABLE;      // "Mounting is not available on this system yet."
extern const char* const MOUNT_NOTHING_TO_SHOW;    // "No volume of this disk could be opened."
// "The disk could not be mounted." with where and why.
Error mount_failed(std::string detail);
// "The mount point is no folder." with the folder as given.
Error mount_point_no_folder(const std::string& given);
// The hash of the sectors an imaging command moved: "SHA-256 of the data: "
// and 64 hex digits, on stderr.
extern const char* const SHA256_OF_DATA;  // "SHA-256 of the data: "
// What --sha256 keeps beside the image: "SHA-256 kept in " and the name.
extern const char* const SHA256_KEPT_IN;  // "SHA-256 kept in "
// The hash file could not be written: "Could not keep the SHA-256 in ".
extern const char* const SHA256_NOT_KEPT;  // "Could not keep the SHA-256 in "
// verify with NAME.sha256 beside the image: the file checked against it.
std::string image_file_hash_matches(const std::string& hash_path);
std::string image_file_hash_differs(const std::string& image, const std::string& hash_path);
std::string hash_file_unreadable(const std::string& hash_path);

// Compressed images.
std::string compress_wanted(const std::string& given);  // --compress gz|zst|none
std::string level_wanted(const std::string& given, int lowest, int highest);
extern const char* const LEVEL_WITHOUT_COMPRESSION;  // --level for a plain image
extern const char* const STOPPED_MEASURING;          // "Stopped while the compressed image was measured; nothing was written."

// --version's second line: the compression libraries the program runs with,
// "zlib 1.2.13, zstd 1.5.4".
std::string compression_libraries(const std::string& zlib_version, const std::string& zstd_version);

// What the progress bar says while files move.
extern const char* const EXTRACTING;    // "Extracting..."
extern const char* const ADDING_FILES;  // "Adding files..."
extern const char* const SAVING_FILES;  // "Saving files..."

// Stops, and what they left.
extern const char* const STOPPED_NOT_ALL_COMPARED;          // "Stopped; the sectors were not all compared."
extern const char* const STOPPED_WRITTEN_NOT_ALL_COMPARED;  // "Stopped; the written sectors were not all compared."
extern const char* const STOPPED;                    // "Stopped."
extern const char* const NOTHING_WRITTEN;            // "Nothing was written."
extern const char* const STOPPED_NO_FOLDER;          // "Stopped; no folder was made."
extern const char* const STOPPED_AFTER_FOLDER;       // "Stopped after the folder was made whole."
// "Stopped: 3 files added; the rest was not."
std::string stopped_adding_tree(unsigned long files);
// "Stopped after 2 of 5 files; what was written is whole."
std::string stopped_saving(std::size_t looked_at, std::size_t picked);
// "Stopped after 2 of 5 files; 4 entries stored, each whole; the files not reached were not read."
std::string stopped_importing(std::size_t looked_at, std::size_t chosen, int entries);
// "Stopped after 2 of 5 files; the files not reached are still there."
std::string stopped_erasing(std::size_t taken, std::size_t picked);

// Imaging warnings.
// "Warning: 3 sectors could not be read and were written as zeros."
std::string unreadable_sectors_warning(std::uint64_t sectors);
// "Warning: the source ends inside its last sector, which 12 zero bytes fill out to 512."
std::string padded_source_warning(std::uint64_t zero_bytes);
// "Warning: sector 0 could not be read (WHY)."
std::string sector0_unreadable_warning(const std::string& why);
// "Warning: the source ended after 100 of 200 sectors."
std::string source_ended_early(std::uint64_t done, std::uint64_t asked);

// read --used: what the disk holds and how much of it the read skips.
// "Used space: 3 partitions, up to sector 4096 (2.0 MBytes); skipping 61440 sectors (30.0 MBytes)."
// (`what`: "partition", "Vardel")
std::string used_space(std::uint64_t items, const char* what, std::uint64_t end, std::uint64_t skipped);
// "Used space: nothing recognised; reading all 65536 sectors (32.0 MBytes)."
std::string used_space_unknown(std::uint64_t sectors);
// "Used space: the Vardels are not where the geometry places them; reading all 65536 sectors (32.0 MBytes)."
std::string used_space_vardels_unplaced(std::uint64_t sectors);
// "Used space: the tables reach sector 70000, past the end of the disk; reading all 65536 sectors (32.0 MBytes)."
std::string used_space_past_end(std::uint64_t end, std::uint64_t sectors);
extern const char* const USED_WITH_COUNT;  // the usage error of --used with --count
extern const char* const MAP_WITH_COMPRESSION;  // the usage error of --map with a compressed target

// read --map.
// "FILE is the map of another read (...); this one is of .... Name another map, or remove it to read anew."
std::string map_of_another_read(const std::string& map_path, const std::string& found, const std::string& wanted);
// "source /dev/sdb, format raw, sectors 0 to 4095"
std::string map_read_words(const std::string& source, const char* format, std::uint64_t start, std::uint64_t count);
// "TARGET is not there, but the map FILE says 12 sectors went into it; remove the map to read anew."
std::string map_target_missing(const std::string& target, const std::string& map_path, std::uint64_t sectors);
// "TARGET is not the target of the map FILE: WHY; remove the map to read anew."
std::string map_target_other(const std::string& target, const std::string& map_path, const std::string& why);
// "Map FILE: 4090 sectors read, 2 failed, 4 missing."
std::string map_summary(const std::string& map_path, std::uint64_t read, std::uint64_t failed, std::uint64_t missing);
// "Map FILE: nothing left to read."
std::string map_nothing_left(const std::string& map_path);
// "No SHA-256: the image is not whole yet (2 sectors failed, 4 missing); the same read again takes them up."
std::string map_no_hash(std::uint64_t failed, std::uint64_t missing);
// "Could not save the map FILE: WHY"
std::string map_not_saved(const std::string& map_path, const std::string& why);

// Partitions.
extern const char* const NO_PARTITION_FOUND;  // "No partition found."
extern const char* const SEEKING_PARTITIONS;  // "Seeking partitions..."
extern const char* const PARTITIONS_HEADING;  // "Partitions:"
// `atari parts` on a disk whose sector 0 lists none.
Error no_partition_listed(const std::string& device_path);
// ROW past the last line of `atari parts`.
Error no_such_partition(std::uint64_t row, std::size_t listed);
extern const char* const ROW_COUNTS_FROM_ONE;  // the usage error of a ROW of 0 or no number
// "Sector 0 saved to FILE."
std::string sector0_saved(const std::string& path);
// "2 entries written to sector 0."
std::string entries_written(std::uint32_t entries);
// "Sector 0 restored from FILE: Atari root sector, byte-swapped."
std::string sector0_restored(const std::string& path, const char* kind_words, bool byte_swapped);
// "1234 sectors copied into FILE."
std::string sectors_copied(std::uint64_t sectors, const std::string& target);

// Atari files.
Error not_a_folder(const std::string& path);
Error destination_missing(const std::string& folder);
// "Extraction ended: WHY"
std::string extraction_ended(const std::string& why);
// "3 files added." / "3 files added, 1 folder made."
std::string files_added(unsigned long files);
std::string files_and_folders_added(unsigned long files, unsigned long folders);
// The usage error of a mkdir argument that is no ROW:FOLDER/NAME.
std::string no_row_folder_name(const std::string& argument);

// Vardel files.
Error no_such_file(const std::string& letter_and_name);
// The usage error of more picks than the browser's selection holds.
std::string too_many_picks(std::size_t most);
// "wrote NAME.tap"
std::string wrote_file(const std::string& name);
// "NAME: skipped, WHY (--overwrite replaces it)"
std::string skipped_file(const std::string& name, const std::string& why);
// "2 files of no ZX Spectrum kind skipped (the last letter of the name tells the kind)"
std::string no_zx_kind_skipped(int files);
extern const char* const NOTHING_ADDED_NO_ZX_KIND;  // "Nothing was added: none of the files is of a ZX Spectrum kind."

// What the window's fields show: "Sectors from start: N" and "Sector count: N",
// one line each; "Sector/track: S  Heads: H  Cylinders: C".
std::string span_lines(std::uint64_t start, std::uint64_t count);
std::string geometry_line(long long sectors_per_track, long long heads, long long cylinders);

// Usage problems, shown after "retrodisk COMMAND: " and before the usage line.
extern const char* const WHICH_COMMAND;      // "which command?"
extern const char* const WHICH_SUBCOMMAND;   // "which subcommand?"
extern const char* const NOT_AVAILABLE_YET;  // "not available yet"
extern const char* const TOO_FEW_ARGUMENTS;  // "too few arguments"
std::string unknown_command(const std::string& name);
std::string unknown_subcommand(const std::string& name);
std::string unknown_option(const std::string& name);
std::string takes_no_value(const std::string& option);
std::string needs_value(const std::string& option, const std::string& what);
std::string unexpected_argument(const std::string& argument);
std::string number_wanted(const std::string& option, std::uint64_t max, const std::string& given);
std::string chs_wanted(const std::string& given);
std::string format_wanted(const std::string& given);
std::string letter_number_wanted(const std::string& option, const std::string& given);
std::string slot_sectors_range(std::uint32_t least, std::uint32_t most, std::uint64_t given);
extern const char* const CHS_NEEDED_FOR_IMAGE;    // create without --chs
extern const char* const CHS_NEEDED_FOR_LAYOUT;   // vardel init without --chs
extern const char* const CHS_TOO_MANY_SECTORS;    // create past 2^32 - 1 sectors
std::string chs_gives_no_sector(const std::string& chs);
extern const char* const HDF_GEOMETRY_TOO_LARGE;  // a geometry the HDF header cannot hold

}  // namespace retrodisk::cli_texts
