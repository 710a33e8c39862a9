// The current directory of a GemDos volume: its bytes as loaded, the
// entries in it, and the rules for names and free entries.
//
// Directory entry, 32 bytes, little-endian:
//   0   8  name, padded with spaces; first byte 0x00 = end of the directory,
//          0xE5 = deleted, "." = the "." or ".." entry of a subdirectory,
//          0x05 = a name whose first character is the byte 0xE5
//   8   3  extension, padded with spaces
//   11  1  attributes: 0x10 directory, 0x08 volume label (0x0F: a long-name slot)
//   12 10  not used; 0 in entries this program creates
//   22  2  time: hour * 2048 + minute * 32 + second / 2
//   24  2  date: (year - 1980) * 512 + month * 32 + day
//   26  2  first cluster
//   28  4  size in bytes
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "atari/code_pages.h"
#include "atari/fat_volume.h"

namespace retrodisk {

inline constexpr std::size_t DIR_ENTRY = 32;
inline constexpr std::size_t ENTRY_NAME = 0;
inline constexpr std::size_t ENTRY_EXTENSION = 8;
inline constexpr std::size_t ENTRY_ATTRIBUTES = 11;
inline constexpr std::size_t ENTRY_TIME = 22;
inline constexpr std::size_t ENTRY_DATE = 24;
inline constexpr std::size_t ENTRY_CLUSTER = 26;
inline constexpr std::size_t ENTRY_SIZE = 28;
inline constexpr std::size_t SHORT_NAME_BYTES = 11;

inline constexpr std::uint8_t ENTRY_END = 0x00;
inline constexpr std::uint8_t ENTRY_DELETED = 0xE5;
inline constexpr std::uint8_t ENTRY_DOT = 0x2E;
inline constexpr std::uint8_t ENTRY_E5_STORED = 0x05;
inline constexpr std::uint8_t ATTR_VOLUME = 0x08;
inline constexpr std::uint8_t ATTR_DIRECTORY = 0x10;
// The attribute byte of a long-name slot (read-only, hidden, system, volume).
inline constexpr std::uint8_t ATTR_LONG_NAME = 0x0F;
// The most entries a subfolder grows to (2 MiB of entries).
inline constexpr std::size_t MAX_DIR_ENTRIES = 65536;
// Zero bytes after every subdirectory load, so that a walk ends there.
inline constexpr std::size_t DIR_TAIL_ZEROS = 512;

using ShortName = std::array<std::uint8_t, SHORT_NAME_BYTES>;

// One entry, copied out of a directory.
struct DirEntry {
    ShortName name{};
    std::uint8_t attributes = 0;
    std::uint16_t time = 0;
    std::uint16_t date = 0;
    std::uint16_t first_cluster = 0;
    std::uint32_t size = 0;

    bool is_directory() const { return (attributes & ATTR_DIRECTORY) != 0; }
    bool is_volume_label() const { return (attributes & ATTR_VOLUME) != 0; }
};
DirEntry read_entry(Bytes entry);
void write_entry(MutableBytes entry, const DirEntry& e);

// The name as read: a first byte 0x05 stands for 0xE5.
ShortName name_as_read(ShortName name);

// The texts below are UTF-8: the name as read, each byte through the
// volume's code page.
// The line of the file list: name as stored, ".", extension, two spaces,
// then "DIR", "VOL" or the size.
std::string entry_line(const DirEntry& e, CodePage page);
// The entry's name as a PC would write it: name up to the first space, then
// "." and the extension up to its first space when it is not blank.
std::string dotted_name(const ShortName& name, CodePage page);
// One level of the browser's path text: zero bytes and runs of spaces left
// out; the first character after a run of spaces gets one "." before it.
std::string path_part(const ShortName& name, CodePage page);
// The 11 bytes of a name, as shown.
std::string shown_name(const ShortName& name, CodePage page);
// The 11 bytes of a name, as stored.
std::string stored_name(const ShortName& name);

// Short name from text: name up to the first "." padded to 8, the first
// three characters after it padded to 3. Refused (nothing) when the text is
// longer than 8 and has no dot within its first 9 characters.
std::optional<ShortName> short_name_from_text(const std::string& text);

class Directory {
public:
    // Reads the root directory (the current directory becomes the root).
    Result<void> load_root(FatVolume& volume);
    // Loads a subdirectory along its whole chain, cluster after cluster
    // until the chain ends. A chain that loops or leaves the volume, or a
    // cluster that cannot be read, fails the load and leaves this directory
    // as it was.
    Result<void> load_subdirectory(FatVolume& volume, std::uint32_t first_cluster);
    // A subdirectory's chain grew by cluster c (zeros on the disk): it is
    // held at the end, its entries never used.
    void append_cluster(const FatVolume& volume, std::uint32_t c);
    // The last cluster of a subdirectory's chain; none for the root.
    std::optional<std::uint32_t> last_cluster(const FatVolume& volume) const;

    bool is_root() const { return current_dir_cluster_ == 0; }
    std::uint32_t current_dir_cluster() const { return current_dir_cluster_; }
    std::uint32_t dir_sectors() const { return dir_sectors_; }
    // Bytes of entries held: dir_sectors * bytes per sector.
    std::size_t held_bytes() const { return held_; }
    std::vector<std::uint8_t>& buffer() { return buffer_; }
    const std::vector<std::uint8_t>& buffer() const { return buffer_; }
    const std::vector<std::uint32_t>& dir_cluster_sectors() const { return cluster_sectors_; }

    // The entry at byte position q (q + 32 within the buffer).
    DirEntry entry(std::size_t q) const { return read_entry(Bytes(buffer_).subspan(q, DIR_ENTRY)); }
    MutableBytes entry_bytes(std::size_t q) { return MutableBytes(buffer_).subspan(q, DIR_ENTRY); }

    // The positions of the entries a listing shows, in order: up to the end
    // byte; deleted entries and "." entries passed over (in the root, "."
    // entries are listed as the root never holds any).
    std::vector<std::size_t> listed_positions() const;
    // The first cluster of the ".." entry when this is a subdirectory whose
    // first entry is ".", else nothing.
    std::optional<std::uint32_t> parent_cluster() const;

    // Any entry (also deleted and after the end; in a subfolder, its "."
    // and ".." passed over) whose 11 name bytes match.
    bool name_in_use(const ShortName& name) const;
    // The first never-used entry, else the first deleted one, else none.
    // A subdirectory's first two positions are never taken; when one of them
    // ends the listing (a never-used entry there), there is none.
    std::optional<std::size_t> free_entry() const;
    // Writes back the logical sector that holds position q.
    Result<void> write_back(FatVolume& volume, std::size_t q);
    // Writes the whole root directory.
    Result<void> write_root(FatVolume& volume);

private:
    std::size_t first_position() const { return is_root() ? 0 : 2 * DIR_ENTRY; }

    std::vector<std::uint8_t> buffer_;
    std::size_t held_ = 0;
    std::uint32_t dir_sectors_ = 0;
    std::vector<std::uint32_t> cluster_sectors_;
    std::uint32_t current_dir_cluster_ = 0;
};

// Writes cluster c as a new directory: "." (c, the given time and date) and
// ".." (parent, 0 for the root, the same time and date), the rest zero.
Result<void> write_new_directory_cluster(FatVolume& volume, std::uint32_t c, std::uint32_t parent,
                                         std::uint16_t time, std::uint16_t date);

}  // namespace retrodisk
