/*
 * Builds the sentences the command line shows. Fixed messages are named constant strings, and the
 * rest come from small functions that fit counts, names and paths into wording; some of these
 * return an Error built from four parts given in order. Helpers in the unnamed namespaces choose
 * singular or plural and turn 512-byte sector counts into MBytes to a tenth. No function keeps
 * state between calls; each builds and returns a new value. The usage problems near the end are
 * lowercase fragments, because the dispatcher's usage function prints them after the program name
 * and command path.
 */
#include "cli/cli_texts.h"

#include "atari/atari_texts.h"

namespace retrodisk::cli_texts {
namespace {

// Takes the singular suffix only when the number is exactly 1, so 0 and 2 both take the plural:
// counted(0, " file", " files") gives "0 files". The suffixes carry their own leading space.
std::string counted(unsigned long long n, const char* one, const char* many) {
    return std::to_string(n) + (n == 1 ? one : many);
}

}  // namespace

const char* const STOPPED_NOTHING_WRITTEN = "Stopped; nothing was written.";
const char* const CANCELLED_NOTHING_WRITTEN = "Cancelled; nothing was written.";
const char* const MOUNT_CAPTION = "Mount";
const char* const MOUNT_NOT_AVAILABLE = "Mounting is not available on this system yet.";
const char* const MOUNT_NOTHING_TO_SHOW = "No volume of this disk could be opened.";
// Both mount errors use MOUNT_CAPTION as their second part. This one carries the caller's detail;
// mount_point_no_folder carries the path as given.
Error mount_failed(std::string detail) {
    return Error{"The disk could not be mounted.", MOUNT_CAPTION, MessageIcon::Error, std::move(detail)};
}
Error mount_point_no_folder(const std::string& given) {
    return Error{"The mount point is no folder.", MOUNT_CAPTION, MessageIcon::Error, given};
}

// Begins with a space, so it reads as a second sentence when appended to another message.
const char* const NAME_A_LISTED_DRIVE = " Name it as drive:N from 'retrodisk drives'.";

// These three are prefixes: a hash, a path, or a path with its reason follows them.
const char* const SHA256_OF_DATA = "SHA-256 of the data: ";
const char* const SHA256_KEPT_IN = "SHA-256 kept in ";
const char* const SHA256_NOT_KEPT = "Could not keep the SHA-256 in ";
std::string image_file_hash_matches(const std::string& hash_path) {
    return "The image file matches the SHA-256 in " + hash_path + ".";
}
std::string image_file_hash_differs(const std::string& image, const std::string& hash_path) {
    return image + " does not match the SHA-256 in " + hash_path;
}
std::string hash_file_unreadable(const std::string& hash_path) {
    return hash_path + " holds no SHA-256 line (64 hex digits, two spaces, the name)";
}

std::string compress_wanted(const std::string& given) {
    return "--compress wants gz, zst or none, not '" + given + "'";
}
// The range comes from the caller, so one function serves both libraries: level_wanted("12", 1, 9)
// gives "--level wants a number from 1 to 9, not '12'".
std::string level_wanted(const std::string& given, int lowest, int highest) {
    return "--level wants a number from " + std::to_string(lowest) + " to " + std::to_string(highest) + ", not '" +
           given + "'";
}
const char* const LEVEL_WITHOUT_COMPRESSION =
    "--level is for a compressed target (.gz, .zst or --compress gz|zst)";
const char* const STOPPED_MEASURING = "Stopped while the compressed image was measured; nothing was written.";

// Joins the versions exactly as given; --version prints the result on the line after the program's
// own version.
std::string compression_libraries(const std::string& zlib_version, const std::string& zstd_version) {
    return "zlib " + zlib_version + ", zstd " + zstd_version;
}

const char* const EXTRACTING = "Extracting...";
const char* const ADDING_FILES = "Adding files...";
const char* const SAVING_FILES = "Saving files...";

const char* const STOPPED = "Stopped.";
const char* const STOPPED_NOT_ALL_COMPARED = "Stopped; the sectors were not all compared.";
const char* const STOPPED_WRITTEN_NOT_ALL_COMPARED = "Stopped; the written sectors were not all compared.";
const char* const NOTHING_WRITTEN = "Nothing was written.";
const char* const STOPPED_NO_FOLDER = "Stopped; no folder was made.";
const char* const STOPPED_AFTER_FOLDER = "Stopped after the folder was made whole.";

// The count goes through counted, so one file reads "Stopped: 1 file added; the rest was not."
std::string stopped_adding_tree(unsigned long files) {
    return "Stopped: " + counted(files, " file", " files") + " added; the rest was not.";
}
std::string stopped_saving(std::size_t looked_at, std::size_t picked) {
    return "Stopped after " + std::to_string(looked_at) + " of " + std::to_string(picked) +
           " files; what was written is whole.";
}
// entries is cast to the unsigned type counted takes, while looked_at and chosen are printed bare,
// as in "Stopped after 3 of 10 files; 2 entries stored, ...".
std::string stopped_importing(std::size_t looked_at, std::size_t chosen, int entries) {
    return "Stopped after " + std::to_string(looked_at) + " of " + std::to_string(chosen) + " files; " +
           counted(static_cast<unsigned long long>(entries), " entry", " entries") +
           " stored, each whole; the files not reached were not read.";
}
std::string stopped_erasing(std::size_t taken, std::size_t picked) {
    return "Stopped after " + std::to_string(taken) + " of " + std::to_string(picked) +
           " files; the files not reached are still there.";
}

std::string unreadable_sectors_warning(std::uint64_t sectors) {
    return "Warning: " + std::to_string(sectors) + " sectors could not be read and were written as zeros.";
}
namespace {
// "2.0 MBytes": 512-byte sectors in MBytes, to a tenth.
std::string mbytes(std::uint64_t sectors) {
    // One MByte is 2048 sectors of 512 bytes, and adding 1024 before dividing rounds the tenths
    // half up. 4096 sectors give (40960 + 1024) / 2048 = 20 tenths, "2.0 MBytes"; 3000 sectors
    // give 31024 / 2048 = 15, "1.5 MBytes".
    const std::uint64_t tenths = (sectors * 10 + 1024) / 2048;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " MBytes";
}
// "4096 sectors (2.0 MBytes)"
std::string sectors_and_mbytes(std::uint64_t sectors) {
    // One sector takes the singular and rounds to nothing: "1 sector (0.0 MBytes)", since (10 +
    // 1024) / 2048 is 0.
    return std::to_string(sectors) + (sectors == 1 ? " sector (" : " sectors (") + mbytes(sectors) + ")";
}
}  // namespace

// what is a singular noun that gets an "s" unless items is 1. end is shown with its size, skipped
// with its sector count and size. used_space(2, "partition", 8192, 4096) gives "Used space: 2
// partitions, up to sector 8192 (4.0 MBytes); skipping 4096 sectors (2.0 MBytes)."
std::string used_space(std::uint64_t items, const char* what, std::uint64_t end, std::uint64_t skipped) {
    return "Used space: " + std::to_string(items) + " " + what + (items == 1 ? "" : "s") + ", up to sector " +
           std::to_string(end) + " (" + mbytes(end) + "); skipping " + sectors_and_mbytes(skipped) + ".";
}
// The three fallbacks share one ending: the whole disk is read, shown with its sector count and
// size.
std::string used_space_unknown(std::uint64_t sectors) {
    return "Used space: nothing recognised; reading all " + sectors_and_mbytes(sectors) + ".";
}
std::string used_space_vardels_unplaced(std::uint64_t sectors) {
    return "Used space: the Vardels are not where the geometry places them; reading all " +
           sectors_and_mbytes(sectors) + ".";
}
std::string used_space_past_end(std::uint64_t end, std::uint64_t sectors) {
    return "Used space: the tables reach sector " + std::to_string(end) + ", past the end of the disk; reading all " +
           sectors_and_mbytes(sectors) + ".";
}
// Fixed refusals for option pairs; each names both options so it is plain which one to drop.
const char* const USED_WITH_COUNT = "--used and --count each set how much to read: give one of them";
const char* const MAP_WITH_COMPRESSION =
    "--map resumes a read inside its target, which a compressed file cannot take: read into a plain image, then compress it";

std::string map_of_another_read(const std::string& map_path, const std::string& found, const std::string& wanted) {
    return map_path + " is the map of another read (" + found + "); this one is of " + wanted +
           ". Name another map, or remove it to read anew.";
}
// Describes one read in a single phrase, with the count before the start:
// map_read_words("drive:1", "raw", 0, 4096) gives "source drive:1, format raw, 4096 sectors from
// sector 0".
std::string map_read_words(const std::string& source, const char* format, std::uint64_t start, std::uint64_t count) {
    return "source " + source + ", format " + format + ", " + std::to_string(count) + " sectors from sector " +
           std::to_string(start);
}
std::string map_target_missing(const std::string& target, const std::string& map_path, std::uint64_t sectors) {
    return target + " is not there, but the map " + map_path + " says " + std::to_string(sectors) +
           " sectors went into it; remove the map to read anew.";
}
std::string map_target_other(const std::string& target, const std::string& map_path, const std::string& why) {
    return target + " is not the target of the map " + map_path + ": " + why + "; remove the map to read anew.";
}
// Prints the three counts in the order read, failed, missing, each followed by its label.
std::string map_summary(const std::string& map_path, std::uint64_t read, std::uint64_t failed, std::uint64_t missing) {
    return "Map " + map_path + ": " + std::to_string(read) + " sectors read, " + std::to_string(failed) + " failed, " +
           std::to_string(missing) + " missing.";
}
std::string map_nothing_left(const std::string& map_path) { return "Map " + map_path + ": nothing left to read."; }
std::string map_no_hash(std::uint64_t failed, std::uint64_t missing) {
    return "No SHA-256: the image is not whole yet (" + std::to_string(failed) + " sectors failed, " +
           std::to_string(missing) + " missing); the same read again takes them up.";
}
std::string map_not_saved(const std::string& map_path, const std::string& why) {
    return "Could not save the map " + map_path + ": " + why;
}

std::string sector0_unreadable_warning(const std::string& why) {
    return "Warning: sector 0 could not be read (" + why + ").";
}
// done comes before asked: source_ended_early(100, 4096) ends "after 100 of 4096 sectors."
std::string source_ended_early(std::uint64_t done, std::uint64_t asked) {
    return "Warning: the source ended after " + std::to_string(done) + " of " + std::to_string(asked) + " sectors.";
}
// zero_bytes is how many bytes were added, not how many the sector held: a source ending 12 bytes
// into its last sector is reported with 500.
std::string padded_source_warning(std::uint64_t zero_bytes) {
    return "Warning: the source ends inside its last sector, which " + std::to_string(zero_bytes) +
           " zero bytes fill out to 512.";
}

const char* const NO_PARTITION_FOUND = "No partition found.";
const char* const SEEKING_PARTITIONS = "Seeking partitions...";
const char* const PARTITIONS_HEADING = "Partitions:";
const char* const ROW_COUNTS_FROM_ONE = "ROW counts the lines of 'atari parts' from 1";

// Uses NO_PARTITION_FOUND as its first part, so this path prints the same sentence as the plain
// constant; the detail names the device.
Error no_partition_listed(const std::string& device_path) {
    return Error{NO_PARTITION_FOUND, "Partitions", MessageIcon::Warning,
                 device_path + ": sector 0 holds no partition table that lists one"};
}
// row is shown as given and listed is the number of partitions found: row 5 on a disk listing 3
// gives "No partition 5 (the disk lists 3)."
Error no_such_partition(std::uint64_t row, std::size_t listed) {
    return Error{"No partition " + std::to_string(row) + " (the disk lists " + std::to_string(listed) + ").",
                 "Partitions", MessageIcon::Warning, {}};
}
std::string sector0_saved(const std::string& path) { return "Sector 0 saved to " + path + "."; }
std::string entries_written(std::uint32_t entries) {
    return counted(entries, " entry", " entries") + " written to sector 0.";
}
// kind_words is inserted as given, and ", byte-swapped" is added only when byte_swapped is true.
std::string sector0_restored(const std::string& path, const char* kind_words, bool byte_swapped) {
    return "Sector 0 restored from " + path + ": " + kind_words + (byte_swapped ? ", byte-swapped" : "") + ".";
}
std::string sectors_copied(std::uint64_t sectors, const std::string& target) {
    return std::to_string(sectors) + " sectors copied into " + target + ".";
}

// Reuses the wording from the Atari texts so the refusal reads alike in both places; the path
// takes the second part.
Error not_a_folder(const std::string& path) { return Error{atari_texts::NOT_A_FOLDER, path, MessageIcon::Error, ""}; }
Error destination_missing(const std::string& folder) {
    return Error{"The destination folder does not exist.", folder, MessageIcon::Error, {}};
}
std::string extraction_ended(const std::string& why) { return "Extraction ended: " + why; }
std::string files_added(unsigned long files) { return counted(files, " file", " files") + " added."; }
// Files and folders are counted separately, e.g. "1 file added, 2 folders made."
std::string files_and_folders_added(unsigned long files, unsigned long folders) {
    return counted(files, " file", " files") + " added, " + counted(folders, " folder", " folders") + " made.";
}
std::string no_row_folder_name(const std::string& argument) { return "'" + argument + "' is no ROW:FOLDER/NAME"; }

Error no_such_file(const std::string& letter_and_name) {
    return Error{"No such file.", letter_and_name, MessageIcon::Warning, ""};
}
// most is supplied by the caller as the limit of the selection.
std::string too_many_picks(std::size_t most) {
    return "at most " + std::to_string(most) + " files at a time, as the selection holds";
}
std::string wrote_file(const std::string& name) { return "wrote " + name; }
// The reason comes from the caller, and the --overwrite hint is added in every case.
std::string skipped_file(const std::string& name, const std::string& why) {
    return name + ": skipped, " + why + " (--overwrite replaces it)";
}
std::string no_zx_kind_skipped(int files) {
    return counted(static_cast<unsigned long long>(files), " file", " files") +
           " of no ZX Spectrum kind skipped (the last letter of the name tells the kind)";
}
const char* const NOTHING_ADDED_NO_ZX_KIND = "Nothing was added: none of the files is of a ZX Spectrum kind.";

// Ends each of its two lines with a newline, unlike geometry_line, which leaves the line end to
// the caller.
std::string span_lines(std::uint64_t start, std::uint64_t count) {
    return "Sectors from start: " + std::to_string(start) + "\nSector count: " + std::to_string(count) + "\n";
}
// Prints sectors per track, heads, then cylinders, the reverse of the C,H,S order that --chs
// takes.
std::string geometry_line(long long sectors_per_track, long long heads, long long cylinders) {
    return "Sector/track: " + std::to_string(sectors_per_track) + "  Heads: " + std::to_string(heads) +
           "  Cylinders: " + std::to_string(cylinders);
}

// These begin in lowercase because the dispatcher's usage function prints them after "retrodisk
// PATH: ".
const char* const WHICH_COMMAND = "which command?";
const char* const WHICH_SUBCOMMAND = "which subcommand?";
const char* const NOT_AVAILABLE_YET = "not available yet";
const char* const TOO_FEW_ARGUMENTS = "too few arguments";
std::string unknown_command(const std::string& name) { return "unknown command '" + name + "'"; }
std::string unknown_subcommand(const std::string& name) { return "unknown subcommand '" + name + "'"; }
std::string unknown_option(const std::string& name) { return "unknown option '" + name + "'"; }
std::string takes_no_value(const std::string& option) { return option + " takes no value"; }
// what is the option's placeholder, so --count without a value reads "--count needs a value (N)".
std::string needs_value(const std::string& option, const std::string& what) {
    return option + " needs a value (" + what + ")";
}
std::string unexpected_argument(const std::string& argument) { return "unexpected argument '" + argument + "'"; }
// max is the caller's upper bound; the lower bound is always 0 in this wording.
std::string number_wanted(const std::string& option, std::uint64_t max, const std::string& given) {
    return option + " wants a whole number from 0 to " + std::to_string(max) + ", not '" + given + "'";
}
std::string chs_wanted(const std::string& given) {
    return "--chs wants cylinders,heads,sectors (three whole numbers), not '" + given + "'";
}
std::string format_wanted(const std::string& given) {
    return "--format wants raw, hdf, hdf256 or auto, not '" + given + "'";
}
std::string letter_number_wanted(const std::string& option, const std::string& given) {
    return option + " wants LETTER=NUMBER, not '" + given + "'";
}
// least and most are the caller's bounds, while given is taken as a 64-bit value, wider than
// either bound.
std::string slot_sectors_range(std::uint32_t least, std::uint32_t most, std::uint64_t given) {
    return "--slots takes " + std::to_string(least) + " to " + std::to_string(most) + " slot sectors, not " +
           std::to_string(given);
}
const char* const CHS_NEEDED_FOR_IMAGE = "--chs C,H,S is needed: the size of the new image";
const char* const CHS_NEEDED_FOR_LAYOUT = "--chs C,H,S is needed: the geometry to lay the Vardels out in";
// 4294967295 is the largest 32-bit unsigned value, the bound that the product of C, H and S must
// not pass.
const char* const CHS_TOO_MANY_SECTORS = "--chs gives more than 4294967295 sectors";
std::string chs_gives_no_sector(const std::string& chs) {
    return "--chs " + chs + " gives no sector: the image would hold nothing";
}
// The three limits are the largest 16-bit and 8-bit unsigned values.
const char* const HDF_GEOMETRY_TOO_LARGE =
    "an HDF header holds at most 65535 cylinders, 255 heads and 255 sectors per track";

}  // namespace retrodisk::cli_texts
