// The GemDos / FAT16 volume: open it, list every folder of its tree, and
// extract the whole tree into a temporary folder, over hostile boot
// sectors, FATs and directories (loops, cross-links, names with path
// characters and device names).
//
// Input: a control byte (bit 0: the disk stores swapped words), then the
// partition from its boot sector. Each file extracted is capped at 256 KiB
// (a full PC disk, as far as the extraction can tell), so a run never
// fills the disk it runs on; the folder is emptied after every input.
// Needs: atari/extract.h
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "atari/directory.h"
#include "atari/extract.h"
#include "atari/fat_volume.h"
#include "atari/pc_names.h"
#include "fuzz/fat_seeds.h"
#include "fuzz/fuzz_support.h"

using namespace retrodisk;
using namespace retrodisk::fuzz;
namespace fs = std::filesystem;

namespace {

SeedList seeds() {
    const Seed files = joined({fat_seed_entry("README  TXT", 0, 3, 700), fat_seed_entry("CON     TXT", 0, 5, 10),
                               fat_seed_entry("A/B\\C:D*E? ", 0, 5, 10), fat_seed_entry("GAMES      ", 0x10, 2, 0)});
    const Seed sub = joined({fat_seed_entry(".          ", 0x10, 2, 0), fat_seed_entry("..         ", 0x10, 0, 0),
                             fat_seed_entry("LOOP       ", 0x10, 2, 0), fat_seed_entry("NUL        ", 0, 3, 600)});
    return {
        joined({Seed{0}, fat_seed_volume({{2, 0xFFFF}, {3, 4}, {4, 0xFFFF}, {5, 0xFFFF}}, files, sub)}),
        joined({Seed{0}, fat_seed_volume({{2, 0xFFFF}, {3, 3}, {5, 1}}, files, sub)}),        // a looping chain, a chain to 1
        joined({Seed{0}, fat_seed_volume({{2, 2}, {3, 0xFFF7}, {5, 0}}, files, sub)}),        // a folder chain onto itself
    };
}

struct Quiet final : ExtractListener {};

// A file larger than 256 KiB cannot be written: the extraction sees a
// full disk.
const fs::path& scratch() {
    static const bool limited = [] {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{256 * 1024, 256 * 1024};
        return setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }();
    (void)limited;
    return scratch_folder();
}

// Every folder of the tree, each loaded once.
void list_tree(FatVolume& volume, const Directory& dir, std::set<std::uint32_t>& seen) {
    for (std::size_t q : dir.listed_positions()) {
        const DirEntry e = dir.entry(q);
        const std::string name = pc_name(e.name, volume.code_page());
        FUZZ_CHECK(!name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos);
        if (!e.is_directory() || e.is_volume_label() || !seen.insert(e.first_cluster).second) continue;
        Directory sub;
        if (sub.load_subdirectory(volume, e.first_cluster)) {
            FUZZ_CHECK(sub.held_bytes() <= std::size_t{volume.geometry().cluster_count} * volume.geometry().cluster_bytes());
            list_tree(volume, sub, seen);
        }
    }
}

}  // namespace

RETRODISK_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    const bool swapped = (in.u8() & 1) != 0;
    SparseDevice disk(in.rest(), 0);
    const auto sectors = static_cast<std::uint32_t>(*disk.size() / 512);

    auto volume = FatVolume::open(disk, 0, sectors, swapped);
    if (!volume) return 0;
    FatVolume& v = **volume;
    v.count_free_space();
    FUZZ_CHECK(std::uint64_t{v.free_clusters()} + v.used_clusters() <= v.geometry().cluster_count);
    (void)v.free_space_line();

    Directory root;
    if (!root.load_root(v)) return 0;
    std::set<std::uint32_t> seen;
    list_tree(v, root, seen);

    // The whole tree out; nothing lands beside the folder it was asked into.
    const fs::path out = scratch() / "out";
    fs::create_directories(out);
    Quiet quiet;
    const auto positions = root.listed_positions();
    (void)extract_entries(v, root, {}, positions, out, ExtractOptions{}, quiet);
    for (const auto& item : fs::directory_iterator(scratch())) FUZZ_CHECK(item.path() == out);
    fs::remove_all(out);
    return 0;
}
