/*
 * Reads and writes 32-byte directory entries, turns their 11 name bytes into the texts the program
 * shows, and holds the current directory as one byte buffer. load_root or load_subdirectory fills
 * buffer_ and sets held_, dir_sectors_, cluster_sectors_ and current_dir_cluster_ together, with
 * current_dir_cluster_ 0 marking the root. Each load and append_cluster leaves DIR_TAIL_ZEROS zero
 * bytes after held_, and the listing, name and free-entry walks stop at held_. Callers change an
 * entry in place through entry_bytes, then write its sector with write_back, or the whole root
 * with write_root.
 */
#include "atari/directory.h"

#include <algorithm>
#include <cstring>

#include "atari/atari_texts.h"

namespace retrodisk {
namespace {

// The padding byte of the name and extension fields; dotted_name stops a part at the first one.
constexpr std::uint8_t SPACE = 0x20;

}  // namespace

// The last field read ends at byte ENTRY_SIZE + 4 = 32, so b is expected to hold a whole entry.
DirEntry read_entry(Bytes b) {
    DirEntry e;
    std::copy_n(b.begin(), SHORT_NAME_BYTES, e.name.begin());
    e.attributes = u8(b, ENTRY_ATTRIBUTES);
    e.time = le16(b, ENTRY_TIME);
    e.date = le16(b, ENTRY_DATE);
    e.first_cluster = le16(b, ENTRY_CLUSTER);
    e.size = le32(b, ENTRY_SIZE);
    return e;
}

void write_entry(MutableBytes b, const DirEntry& e) {
    check_range(b.size(), 0, DIR_ENTRY);
    // Zeroing the whole entry first makes bytes 12 to 21, which DirEntry does not hold, come out 0
    // in every entry written here.
    std::fill_n(b.begin(), DIR_ENTRY, 0);
    std::copy(e.name.begin(), e.name.end(), b.begin());
    put_u8(b, ENTRY_ATTRIBUTES, e.attributes);
    put_le16(b, ENTRY_TIME, e.time);
    put_le16(b, ENTRY_DATE, e.date);
    put_le16(b, ENTRY_CLUSTER, e.first_cluster);
    put_le32(b, ENTRY_SIZE, e.size);
}

// The 11 raw bytes with no code-page conversion and no trimming; a leading 0x05 stays as stored.
std::string stored_name(const ShortName& name) { return std::string(name.begin(), name.end()); }

ShortName name_as_read(ShortName name) {
    // Only byte 0 is swapped: 0xE5 there marks a deleted entry, so a name that really begins with
    // 0xE5 is stored with 0x05 and read back as 0xE5.
    if (name[0] == ENTRY_E5_STORED) name[0] = ENTRY_DELETED;
    return name;
}

std::string shown_name(const ShortName& name, CodePage page) {
    return utf8_of_bytes(page, stored_name(name_as_read(name)));
}

std::string entry_line(const DirEntry& e, CodePage page) {
    const ShortName name = name_as_read(e.name);
    // Name field, dot, extension field, padding kept, so the name part is always 12 bytes before
    // conversion: "README  " and "TXT" give "README  .TXT".
    std::string line(name.begin(), name.begin() + 8);
    line += '.';
    line.append(name.begin() + 8, name.end());
    line = utf8_of_bytes(page, line) + "  ";
    // The directory bit is tested before the volume bit, so an entry carrying both shows DIR.
    if (e.is_directory()) line += "DIR";
    else if (e.is_volume_label()) line += "VOL";
    else line += std::to_string(e.size);
    return line;
}

std::string dotted_name(const ShortName& stored, CodePage page) {
    const ShortName name = name_as_read(stored);
    std::string out;
    // The name stops at its first space, so an inner space cuts it short: "AB CD   " gives "AB".
    for (std::size_t i = 0; i < 8 && name[i] != SPACE; ++i) out += static_cast<char>(name[i]);
    // The dot and extension are added only when the extension's first byte is not a space: "README
    // TXT" gives "README.TXT", "FOLDER     " gives "FOLDER".
    if (name[8] != SPACE) {
        out += '.';
        for (std::size_t i = 8; i < SHORT_NAME_BYTES && name[i] != SPACE; ++i) out += static_cast<char>(name[i]);
    }
    return utf8_of_bytes(page, out);
}

std::string path_part(const ShortName& stored, CodePage page) {
    const ShortName name = name_as_read(stored);
    std::string out;
    bool in_spaces = false, dotted = false;
    for (std::uint8_t c : name) {
        // Zero bytes are dropped without ending or starting a run of spaces.
        if (c == 0) continue;
        if (c == SPACE) {
            in_spaces = true;
            continue;
        }
        // Only the first run of spaces that has a character after it becomes a dot; trailing
        // spaces add nothing and later runs are dropped, so "A B     TXT" gives "A.BTXT".
        if (in_spaces && !dotted) {
            out += '.';
            dotted = true;
        }
        in_spaces = false;
        out += static_cast<char>(c);
    }
    return utf8_of_bytes(page, out);
}

std::optional<ShortName> short_name_from_text(const std::string& text) {
    const std::size_t length = text.size();
    // find gives npos when there is no dot, so min makes dot equal to the length and the extension
    // loop copies nothing.
    const std::size_t dot = std::min(text.find('.'), length);
    // Text is copied byte for byte with no case change or character check, and only the first dot
    // splits it: "ABCDEFGH.TXT" (dot at 8) is taken, "ABCDEFGHI" (dot = 9) is refused, "A.B.C"
    // gets extension "B.C", and extension text past 3 characters is dropped.
    if (length > 8 && dot > 8) return std::nullopt;
    ShortName name;
    name.fill(SPACE);
    for (std::size_t i = 0; i < dot && i < 8; ++i) name[i] = static_cast<std::uint8_t>(text[i]);
    for (std::size_t i = 0; i < 3 && dot + 1 + i < length; ++i)
        name[8 + i] = static_cast<std::uint8_t>(text[dot + 1 + i]);
    return name;
}

// On a read failure it returns before touching any member, so the directory loaded before stays in
// place.
Result<void> Directory::load_root(FatVolume& volume) {
    const VolumeGeometry& g = volume.geometry();
    const std::size_t bytes = static_cast<std::size_t>(g.root_dir_sectors) * g.bytes_per_sector;
    std::vector<std::uint8_t> loaded(bytes + DIR_TAIL_ZEROS, 0);
    // Only the first `bytes` of the buffer are read into; the DIR_TAIL_ZEROS after them stay zero.
    if (auto read = volume.read_sectors(g.root_dir_start, g.root_dir_sectors, MutableBytes(loaded).first(bytes)); !read)
        return atari_texts::volume_read_failed("the root directory.");
    buffer_ = std::move(loaded);
    held_ = bytes;
    dir_sectors_ = g.root_dir_sectors;
    cluster_sectors_.clear();
    // The root maps positions through root_dir_start, so no cluster sectors are kept for it.
    current_dir_cluster_ = 0;
    return {};
}

Result<void> Directory::load_subdirectory(FatVolume& volume, std::uint32_t first_cluster) {
    const VolumeGeometry& g = volume.geometry();
    const std::size_t cluster = g.cluster_bytes();
    const auto where = [&](std::uint32_t c, const std::string& what) {
        return atari_texts::volume_read_failed("the folder at cluster " + std::to_string(first_cluster) + ": " + what +
                                               " at cluster " + std::to_string(c) + ".");
    };
    std::vector<std::uint8_t> loaded;
    std::vector<std::uint32_t> sectors;
    // The clusters met so far: a chain that comes back to one loops.
    std::vector<bool> met(std::size_t{g.last_cluster()} + 1, false);
    std::uint32_t c = first_cluster;
    for (;;) {
        // A bad first cluster gets the plain read message; a bad later one means the chain itself
        // left the volume.
        if (!g.is_cluster(c)) {
            if (sectors.empty()) return atari_texts::volume_read_failed("folder cluster " + std::to_string(c) + ".");
            return where(c, "its cluster chain leaves the volume");
        }
        if (met[c]) return where(c, "its cluster chain loops");
        met[c] = true;
        // Clusters are appended in chain order, so position q lies in chain cluster q /
        // cluster_bytes, the index write_back uses into cluster_sectors_.
        const std::size_t at = loaded.size();
        loaded.resize(at + cluster);
        if (auto read = volume.read_cluster(c, MutableBytes(loaded).subspan(at, cluster)); !read)
            return atari_texts::volume_read_failed("folder cluster " + std::to_string(c) + ".");
        sectors.push_back(g.cluster_sector(c));
        // A free entry in the chain (a broken FAT) ends it as it stands.
        const auto next = volume.next_cluster(c);
        // When next_cluster gives nothing, the clusters read so far are kept as the whole folder.
        if (!next || *next == FAT_FREE) break;
        c = *next;
    }
    // Members change only after the whole chain has been read, so every failure above leaves the
    // previous directory loaded.
    held_ = loaded.size();
    loaded.resize(held_ + DIR_TAIL_ZEROS, 0);
    buffer_ = std::move(loaded);
    // Every sector of every cluster read: 3 clusters of 2 sectors give 6.
    dir_sectors_ = g.sectors_per_cluster * static_cast<std::uint32_t>(sectors.size());
    cluster_sectors_ = std::move(sectors);
    current_dir_cluster_ = first_cluster;
    return {};
}

void Directory::append_cluster(const FatVolume& volume, std::uint32_t c) {
    const VolumeGeometry& g = volume.geometry();
    // Shrinking to held_ first makes the next resize zero-fill everything after it, including the
    // bytes of the old tail, so the new cluster's entries all begin with ENTRY_END.
    buffer_.resize(held_);
    buffer_.resize(held_ + g.cluster_bytes() + DIR_TAIL_ZEROS, 0);
    held_ += g.cluster_bytes();
    cluster_sectors_.push_back(g.cluster_sector(c));
    dir_sectors_ += g.sectors_per_cluster;
}

std::optional<std::uint32_t> Directory::last_cluster(const FatVolume& volume) const {
    const VolumeGeometry& g = volume.geometry();
    if (is_root() || cluster_sectors_.empty()) return std::nullopt;
    // Inverts the cluster's first sector: with data_start 100 and 2 sectors per cluster, a last
    // sector of 110 gives 5 + FIRST_CLUSTER.
    return (cluster_sectors_.back() - g.data_start) / g.sectors_per_cluster + FIRST_CLUSTER;
}

std::vector<std::size_t> Directory::listed_positions() const {
    std::vector<std::size_t> out;
    for (std::size_t q = 0; q + DIR_ENTRY <= held_; q += DIR_ENTRY) {
        const std::uint8_t first = buffer_[q];
        // A never-used entry ends the listing; entries after it are not listed, though name_in_use
        // still looks at them.
        if (first == ENTRY_END) break;
        if (first == ENTRY_DELETED) continue;
        // In a subdirectory every entry beginning with '.' is skipped, not only the first two.
        if (first == ENTRY_DOT && !is_root()) continue;
        // Only the exact attribute byte 0x0F is taken as a long-name slot.
        if (buffer_[q + ENTRY_ATTRIBUTES] == ATTR_LONG_NAME) continue;
        out.push_back(q);
    }
    return out;
}

std::optional<std::uint32_t> Directory::parent_cluster() const {
    // Needs two entries held and '.' at position 0; the second entry's cluster field is returned
    // without checking its name.
    if (is_root() || held_ < 2 * DIR_ENTRY || buffer_[0] != ENTRY_DOT) return std::nullopt;
    return le16(buffer_, DIR_ENTRY + ENTRY_CLUSTER);
}

bool Directory::name_in_use(const ShortName& name) const {
    // The "." and ".." entries of a subfolder are passed over; a broken
    // folder may hold a listed entry in their places, which counts.
    for (std::size_t q = 0; q + DIR_ENTRY <= held_; q += DIR_ENTRY)
        if ((q >= first_position() || buffer_[q] != ENTRY_DOT) &&
            std::equal(name.begin(), name.end(), buffer_.begin() + static_cast<std::ptrdiff_t>(q))) return true;
    return false;
}

std::optional<std::size_t> Directory::free_entry() const {
    // A subdirectory whose "." or ".." position already ends the listing
    // has no place that would be listed: an entry written behind it could
    // never be seen.
    for (std::size_t q = 0; q < first_position() && q + DIR_ENTRY <= held_; q += DIR_ENTRY)
        if (buffer_[q] == ENTRY_END) return std::nullopt;
    // A never-used position returns at once, even past a deleted one: with a deleted entry at 96
    // and the end at 160, 160 is given; the first deleted one is used only when no end byte is
    // held.
    std::optional<std::size_t> deleted;
    for (std::size_t q = first_position(); q + DIR_ENTRY <= held_; q += DIR_ENTRY) {
        if (buffer_[q] == ENTRY_END) return q;
        if (buffer_[q] == ENTRY_DELETED && !deleted) deleted = q;
    }
    return deleted;
}

Result<void> Directory::write_back(FatVolume& volume, std::size_t q) {
    const VolumeGeometry& g = volume.geometry();
    const std::size_t sector = g.bytes_per_sector;
    // The sector holding q starts at q / sector * sector, and that whole sector must lie within
    // held_: q 544 with 512-byte sectors needs bytes 512 to 1023. A sector size of 0 is refused
    // before any division.
    if (sector == 0 || q / sector * sector + sector > held_)
        return atari_texts::volume_write_failed(is_root() ? "root entry out of range." : "folder entry out of range.");
    const Bytes bytes = Bytes(buffer_).subspan(q / sector * sector, sector);
    if (!is_root()) {
        const std::size_t cluster = g.cluster_bytes();
        // The held bytes are the chain's clusters in order: with 1024-byte clusters and 512-byte
        // sectors, q 1600 is chain cluster 1, and 1600 % 1024 = 576 gives sector 1 within it.
        const std::size_t k = q / cluster;
        if (k >= cluster_sectors_.size()) return atari_texts::volume_write_failed("folder entry out of range.");
        const auto within = static_cast<std::uint32_t>(q % cluster / sector);
        if (!volume.write_sectors(cluster_sectors_[k] + within, 1, bytes))
            return atari_texts::volume_write_failed("a folder cluster.");
        return {};
    }
    // The root lies in one run of sectors from root_dir_start, so the sector index within the
    // buffer is also the offset on the disk.
    const auto s = static_cast<std::uint32_t>(q / sector);
    if (s >= g.root_dir_sectors) return atari_texts::volume_write_failed("root entry out of range.");
    if (!volume.write_sectors(g.root_dir_start + s, 1, bytes))
        return atari_texts::volume_write_failed("the root directory.");
    return {};
}

Result<void> Directory::write_root(FatVolume& volume) {
    const VolumeGeometry& g = volume.geometry();
    if (!is_root()) return atari_texts::volume_write_failed("not the root directory.");
    // One write for all held bytes, since the root's sectors follow each other; a subdirectory is
    // refused here and goes through write_back cluster by cluster.
    if (!volume.write_sectors(g.root_dir_start, g.root_dir_sectors, Bytes(buffer_).first(held_)))
        return atari_texts::volume_write_failed("the root directory.");
    return {};
}

Result<void> write_new_directory_cluster(FatVolume& volume, std::uint32_t c, std::uint32_t parent,
                                         std::uint16_t time, std::uint16_t date) {
    // Zero-filled, so every entry after ".." begins with ENTRY_END; the cluster goes to the disk
    // in a single write_cluster.
    std::vector<std::uint8_t> cluster(volume.geometry().cluster_bytes(), 0);
    DirEntry dot;
    dot.name.fill(SPACE);
    dot.name[0] = ENTRY_DOT;
    dot.attributes = ATTR_DIRECTORY;
    dot.time = time;
    dot.date = date;
    // The entry's cluster field is 16 bits wide, so only the low 16 bits of c are stored, as for
    // parent below.
    dot.first_cluster = static_cast<std::uint16_t>(c);
    write_entry(MutableBytes(cluster).first(DIR_ENTRY), dot);
    DirEntry dotdot;
    dotdot.name.fill(SPACE);
    // ".." is two dot bytes followed by nine spaces.
    dotdot.name[0] = dotdot.name[1] = ENTRY_DOT;
    dotdot.attributes = ATTR_DIRECTORY;
    dotdot.time = time;
    dotdot.date = date;
    dotdot.first_cluster = static_cast<std::uint16_t>(parent);
    write_entry(MutableBytes(cluster).subspan(DIR_ENTRY, DIR_ENTRY), dotdot);
    return volume.write_cluster(c, cluster);
}

}  // namespace retrodisk
