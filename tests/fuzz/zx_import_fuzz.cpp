// "PC > Var." with a tape: a fuzzed .tap file imported onto a small, freshly
// initialised Vardel disk (36 Vardels of one cylinder each), in either form
// and either kind, with the naming counters anywhere (so they wrap).
//
// Input: a control byte (bit 0: the 256-byte form, bit 1: big sectors),
// the headerless and rename counters (1 byte each), then the tape.
//
// Invariants: every refusal says why; the entries stored are those the
// listener was told of; afterwards every CAT reads back consistent: its
// files lie one after the other from the first data unit, none past the
// end of its Vardel, the header's next free unit is the end of the last,
// no two files share a name; every file's data reads back; nothing is
// written past the end of the disk.
// Needs: zx/zx_import.h
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "disk/sector_access.h"
#include "fuzz/fuzz_support.h"
#include "vardel/vardel_layout.h"
#include "vardel/vardel_volume.h"
#include "zx/tape.h"
#include "zx/zx_import.h"

using namespace retrodisk;
using namespace retrodisk::fuzz;
namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t PER_CYLINDER = 32;
constexpr std::uint8_t CAT_SECTORS = 3;

Seed block(std::uint8_t flag, const Seed& body) {
    Seed out;
    zx::append_tape_block(out, flag, body);
    return out;
}

Seed header(std::uint8_t type, const std::string& name, std::uint16_t length) {
    Seed body(zx::TAPE_HEADER_BODY, ' ');
    body[0] = type;
    std::copy(name.begin(), name.end(), body.begin() + 1);
    for (std::size_t at : {std::size_t{11}, std::size_t{15}}) {
        body[at] = static_cast<std::uint8_t>(length);
        body[at + 1] = static_cast<std::uint8_t>(length >> 8);
    }
    body[14] = 0x80;
    return block(zx::TAPE_FLAG_HEADER, body);
}

Seed counting(std::size_t n) {
    Seed v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i * 13 + 1);
    return v;
}

SeedList seeds() {
    const Seed game = joined({header(0, "Manic", 100), block(0xFF, counting(100)), block(0xFF, counting(6912)),
                              header(3, "Manic", 300), block(0xFF, counting(300)),   // the name again: renamed
                              block(0x42, Seed(17, 'x')),                            // a short headerless block
                              header(3, "9\x01\x80odd", 20), block(0xFF, counting(20))});
    Seed many_blocks;  // more files than Vardel F's CAT has slots
    for (int k = 0; k < 40; ++k)
        many_blocks = joined({many_blocks, header(3, "F" + std::to_string(k), 10), block(0xFF, counting(10))});
    const Seed many = many_blocks;
    const Seed big = joined({header(3, "Big", 49152), block(0xFF, counting(49152))});  // larger than a Vardel
    const Seed faulty = joined({game, Seed{1, 0, 0xFF}});                            // a length below 2 at the end
    SeedList out;
    for (std::uint8_t control : {0, 1, 2, 3}) {
        for (const Seed* tape : {&game, &many, &big, &faulty})
            out.push_back(joined({Seed{control, 0, 254}, *tape}));
    }
    return out;
}

const fs::path& scratch() { return scratch_folder(); }

struct Told final : zx::ImportListener {
    int stored_count = 0;
    void stored(int vardel, const zx::CatName&) override {
        FUZZ_CHECK(vardel >= 0 && vardel < VARDEL_COUNT);
        ++stored_count;
    }
    void refused(const Error& error) override { FUZZ_CHECK(!error.text.empty()); }
};

}  // namespace

RETRODISK_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    const std::uint8_t control = in.u8();
    zx::ImportNaming naming;
    naming.headerless_counter = in.u8();
    naming.rename_counter = in.u8();
    const std::vector<std::uint8_t> tape = in.rest();

    VardelTable table;
    table.sector_size = (control & 1) ? 256 : 512;
    table.big_sectors = (control & 2) != 0;
    for (int k = 0; k < VARDEL_COUNT; ++k) {
        VardelEntry& e = table.entries[static_cast<std::size_t>(k)];
        e.letter = static_cast<std::uint8_t>(vardel_letter(k));
        e.first_cylinder = static_cast<std::uint16_t>(1 + k);
        e.cat_sectors = CAT_SECTORS;
        e.size_units = static_cast<std::uint16_t>(PER_CYLINDER / table.sectors_per_unit());
    }
    const std::uint64_t disk_bytes = std::uint64_t{1 + VARDEL_COUNT} * PER_CYLINDER * table.sector_size;
    SparseDevice disk(std::vector<std::uint8_t>(disk_bytes, 0), disk_bytes);
    SectorView view(disk, table.sector_size);
    FUZZ_CHECK(write_empty_vardels(view, table, PER_CYLINDER).ok());
    VardelVolume volume(view, PER_CYLINDER);
    FUZZ_CHECK(volume.load_table().ok());

    const fs::path path = scratch() / "in.tap";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(tape.data()), static_cast<std::streamsize>(tape.size()));
        if (!out) std::abort();
    }
    Told told;
    Cat current;
    const zx::ImportReport report = zx::import_files(volume, {path.string()}, naming, told, current);
    FUZZ_CHECK(report.entries == told.stored_count);
    FUZZ_CHECK(report.files_taken <= 1 && report.skipped == 0);
    FUZZ_CHECK(*disk.size() == disk_bytes);

    int files_on_disk = 0;
    for (int index = 0; index < VARDEL_COUNT; ++index) {
        auto cat = volume.read_cat(index);
        FUZZ_CHECK(cat.ok());
        const CatHeader h = cat->header();
        FUZZ_CHECK(h.size_units == table.entries[static_cast<std::size_t>(index)].size_units);
        FUZZ_CHECK(h.cat_sectors == CAT_SECTORS);
        const auto files = cat->files();
        FUZZ_CHECK(files.size() <= cat->slot_count());
        std::uint32_t unit = h.first_data_unit;
        std::set<VardelName> names;
        for (const CatEntry& file : files) {
            FUZZ_CHECK(file.first_unit == unit);
            unit += file.units;
            FUZZ_CHECK(unit <= h.size_units);
            FUZZ_CHECK(names.insert(file.name).second);
            FUZZ_CHECK(volume.read_file_data(index, file).ok());
        }
        FUZZ_CHECK(h.next_free_unit == unit);
        for (std::uint32_t k = static_cast<std::uint32_t>(files.size()); k < cat->slot_count(); ++k)
            FUZZ_CHECK(!cat->slot_used(k));
        files_on_disk += static_cast<int>(files.size());
    }
    FUZZ_CHECK(files_on_disk == report.entries);
    return 0;
}
