// "Add files" and "New folder" on a fuzzed FAT16 volume (plain or stored
// with swapped words), into its root or its first subfolder. The partition
// lies between guard sectors on the device.
//
// Input: a control byte (bit 0: swapped words, bit 1: a new folder rather
// than a file, bit 2: into the first subfolder of the root), 2 bytes of
// file length, a byte that picks the name, then the partition from its
// boot sector.
//
// Invariants: nothing outside the partition changes and the device does
// not grow; a run ends either with an error value (a message, a refusal)
// or with the new entry listed in the folder read afresh from the disk, on
// clusters that were free before, the file's bytes read back the same (a
// folder's first cluster holds "." and ".."), and the two FAT copies equal.
// Needs: atari/add_files.h
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "atari/add_files.h"
#include "atari/directory.h"
#include "atari/fat_volume.h"
#include "atari/pc_to_dos.h"
#include "atari/short_names.h"
#include "fuzz/fat_seeds.h"
#include "fuzz/fuzz_support.h"

using namespace retrodisk;
using namespace retrodisk::fuzz;
namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t GUARD_SECTORS = 4;
constexpr std::uint8_t GUARD_BYTE = 0xA5;
constexpr std::int64_t NOW = 1700000000;  // 14 Nov 2023

// PC names for a file, and texts for a folder: new, taken on the seed
// volumes, without a dot, too long, a device name, empty, all spaces.
const char* const NAMES[] = {"FUZZ.BIN", "readme.txt", "GAMES", "NEWDIR", "A.B", "LONGERNAME", "CON",
                             "LOOP", "my file.prog", "", "         "};
constexpr std::size_t NAME_COUNT = sizeof NAMES / sizeof NAMES[0];

SeedList seeds() {
    const Seed root = joined({fat_seed_entry("README  TXT", 0, 3, 700), fat_seed_entry("GAMES      ", 0x10, 2, 0)});
    const Seed sub = joined({fat_seed_entry(".          ", 0x10, 2, 0), fat_seed_entry("..         ", 0x10, 0, 0),
                             fat_seed_entry("LOOP       ", 0x10, 2, 0)});
    const Seed fine = fat_seed_volume({{2, 0xFFFF}, {3, 4}, {4, 0xFFFF}}, root, sub);
    Seed full_fat = fine;  // every cluster but two taken
    for (std::size_t fat : {512u, 1024u})
        for (std::size_t c = 5; c < 58; ++c) full_fat[fat + 2 * c] = 0xFF, full_fat[fat + 2 * c + 1] = 0xFF;
    SeedList out;
    for (std::uint8_t op : {0, 2, 4, 6}) {
        for (std::uint8_t name = 0; name < NAME_COUNT; name += 3) {
            const Seed head = {static_cast<std::uint8_t>(op), 0x34, 0x02, name};  // 564 bytes
            out.push_back(joined({head, fine}));
            Seed swapped_head = head;
            swapped_head[0] |= 1;
            out.push_back(joined({swapped_head, word_swapped(fine)}));
        }
        out.push_back(joined({Seed{op, 0x00, 0x10, 0}, full_fat}));  // 4,096 bytes: no place
    }
    return out;
}

const fs::path& scratch() { return scratch_folder(); }

struct Quiet final : AddObserver {
    void message(const Error& error) override { FUZZ_CHECK(!error.text.empty()); }
};

// The directory the run works in: the root, or its first subfolder.
Result<void> load_target(FatVolume& volume, Directory& dir, bool into_subfolder) {
    if (auto root = dir.load_root(volume); !root) return root;
    if (!into_subfolder) return {};
    for (std::size_t q : dir.listed_positions()) {
        const DirEntry e = dir.entry(q);
        if (e.is_directory() && !e.is_volume_label() && volume.geometry().is_cluster(e.first_cluster)) {
            Directory sub;
            if (auto loaded = sub.load_subdirectory(volume, e.first_cluster); !loaded) return loaded;
            dir = std::move(sub);
            return {};
        }
    }
    return {};
}

// The chain from `first` as the disk has it: every cluster free before the run.
std::vector<std::uint32_t> new_chain(FatVolume& volume, std::uint32_t first, const FatVolume& before) {
    std::vector<std::uint32_t> chain;
    for (std::optional<std::uint32_t> c = first; c; c = volume.next_cluster(*c)) {
        FUZZ_CHECK(volume.geometry().is_cluster(*c));
        FUZZ_CHECK(before.fat_entry(*c) == FAT_FREE);
        FUZZ_CHECK(chain.size() < volume.geometry().cluster_count);
        chain.push_back(*c);
    }
    return chain;
}

// The entry named `name` in `dir`, which must list it.
std::optional<DirEntry> listed(const Directory& dir, const ShortName& name) {
    for (std::size_t q : dir.listed_positions()) {
        const DirEntry e = dir.entry(q);
        if (e.name == name) return e;
    }
    return std::nullopt;
}

void check_fat_copies(FatVolume& volume) {
    const VolumeGeometry& g = volume.geometry();
    std::vector<std::uint8_t> first(std::size_t{g.fat_sectors} * g.bytes_per_sector);
    std::vector<std::uint8_t> second(first.size());
    FUZZ_CHECK(volume.read_sectors(g.reserved_sectors, g.fat_sectors, first).ok());
    FUZZ_CHECK(volume.read_sectors(g.reserved_sectors + g.fat_sectors, g.fat_sectors, second).ok());
    FUZZ_CHECK(first == second);
}

}  // namespace

RETRODISK_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    const std::uint8_t control = in.u8();
    const bool swapped = (control & 1) != 0, folder = (control & 2) != 0, into_subfolder = (control & 4) != 0;
    const std::uint16_t length = in.u16();
    const std::string name = NAMES[in.u8() % NAME_COUNT];
    std::vector<std::uint8_t> partition = in.rest();
    partition.resize((partition.size() + 511) / 512 * 512, 0);
    const auto part_sectors = static_cast<std::uint32_t>(partition.size() / 512);

    std::vector<std::uint8_t> bytes(GUARD_SECTORS * 512, GUARD_BYTE);
    bytes.insert(bytes.end(), partition.begin(), partition.end());
    bytes.insert(bytes.end(), GUARD_SECTORS * 512, GUARD_BYTE);
    SparseDevice disk(bytes, bytes.size());

    auto opened = FatVolume::open(disk, GUARD_SECTORS, part_sectors, swapped);
    if (!opened) return 0;
    FatVolume& volume = **opened;
    volume.count_free_space();
    Directory dir;
    if (!load_target(volume, dir, into_subfolder)) return 0;
    const std::uint32_t dir_cluster = dir.current_dir_cluster();
    auto before = FatVolume::open(disk, GUARD_SECTORS, part_sectors, swapped);
    FUZZ_CHECK(before.ok());

    Quiet quiet;
    std::optional<ShortName> made;  // the name of what was made, if the run succeeded
    std::uint32_t first_cluster = 0;
    std::vector<std::uint8_t> content(length);
    if (folder) {
        auto result = new_folder(volume, dir, name, NOW, quiet);
        if (result) {
            made = *short_name_of_typed_text(name, volume.code_page());
            first_cluster = *result;
        } else {
            FUZZ_CHECK(!result.error().text.empty());
        }
    } else {
        for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<std::uint8_t>(i * 7 + length);
        const fs::path file = scratch() / (name.empty() ? std::string("EMPTY") : name);
        {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
            if (!out) std::abort();
        }
        AddFilesOptions options;
        options.use_file_time = false;
        options.now = [] { return NOW; };
        const AddFilesOutcome outcome = add_files(volume, dir, {file.string()}, scratch().string(), options, quiet);
        FUZZ_CHECK(outcome.added <= 1);
        FUZZ_CHECK(outcome.added == 1 || !outcome.messages.empty() || outcome.fats_failed);
        for (const Error& e : outcome.messages) FUZZ_CHECK(!e.text.empty());
        if (outcome.added == 1 && !outcome.fats_failed)
            made = *short_name_of_pc_name(file.filename().string(), volume.code_page());
        fs::remove(file);
    }

    // Nothing outside the partition.
    FUZZ_CHECK(disk.data().size() == bytes.size());
    for (std::size_t i = 0; i < GUARD_SECTORS * 512; ++i) {
        FUZZ_CHECK(disk.data()[i] == GUARD_BYTE);
        FUZZ_CHECK(disk.data()[bytes.size() - 1 - i] == GUARD_BYTE);
    }
    if (!made) return 0;

    // What was made, read afresh from the disk.
    auto again = FatVolume::open(disk, GUARD_SECTORS, part_sectors, swapped);
    FUZZ_CHECK(again.ok());
    FatVolume& fresh = **again;
    check_fat_copies(fresh);
    Directory where;
    if (dir_cluster == 0) FUZZ_CHECK(where.load_root(fresh).ok());
    else FUZZ_CHECK(where.load_subdirectory(fresh, dir_cluster).ok());
    const auto entry = listed(where, *made);
    FUZZ_CHECK(entry.has_value());
    FUZZ_CHECK(entry->is_directory() == folder);
    const std::uint32_t cluster_bytes = fresh.geometry().cluster_bytes();
    if (folder) {
        FUZZ_CHECK(entry->first_cluster == first_cluster);
        const auto chain = new_chain(fresh, first_cluster, **before);
        FUZZ_CHECK(!chain.empty() && chain.size() <= new_folder_clusters(fresh.geometry()));
        Directory sub;
        FUZZ_CHECK(sub.load_subdirectory(fresh, first_cluster).ok());
        FUZZ_CHECK(sub.listed_positions().empty());
        FUZZ_CHECK(sub.parent_cluster() == std::optional<std::uint32_t>(dir_cluster));
        return 0;
    }
    FUZZ_CHECK(entry->size == length);
    if (length == 0) {
        FUZZ_CHECK(entry->first_cluster == 0);
        return 0;
    }
    const auto chain = new_chain(fresh, entry->first_cluster, **before);
    FUZZ_CHECK(chain.size() == (length + cluster_bytes - 1) / cluster_bytes);
    std::vector<std::uint8_t> back;
    std::vector<std::uint8_t> cluster(cluster_bytes);
    for (std::uint32_t c : chain) {
        FUZZ_CHECK(fresh.read_cluster(c, cluster).ok());
        back.insert(back.end(), cluster.begin(), cluster.end());
    }
    back.resize(length);
    FUZZ_CHECK(back == content);
    return 0;
}
