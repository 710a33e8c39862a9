// The Vardel disk: the table in sector 0, every CAT and its listing, every
// file's data, then an add and an erase on what was read.
//
// Input: a control byte (bit 0: the 256-byte form), 2 bytes of sectors per
// cylinder, then the disk in its form's sectors.
// Needs: vardel/vardel_volume.h
#include "disk/sector_access.h"
#include "fuzz/fuzz_support.h"
#include "vardel/vardel_format.h"
#include "vardel/vardel_volume.h"

using namespace retrodisk;
using namespace retrodisk::fuzz;

namespace {

SeedList seeds() {
    SeedList out;
    for (std::uint32_t size : {512u, 256u}) {
        for (bool big : {false, true}) {
            VardelTable t;
            t.sector_size = size;
            t.big_sectors = big;
            for (int i = 0; i < 3; ++i) {
                t.entries[static_cast<std::size_t>(i)] =
                    VardelEntry{static_cast<std::uint8_t>('A' + i), static_cast<std::uint16_t>(1 + i), 2, 8};
            }
            Seed disk = build_vardel_table(t);
            disk.resize(std::size_t{size} * 64, 0);
            out.push_back(joined({Seed{static_cast<std::uint8_t>(size == 256 ? 1 : 0)}, le_bytes(8, 2), disk}));
        }
    }
    return out;
}

}  // namespace

RETRODISK_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    const std::uint32_t sector_size = (in.u8() & 1) ? 256 : 512;
    const std::uint32_t per_cylinder = in.u16();
    SparseDevice disk(in.rest(), 0);
    SectorView view(disk, sector_size);
    VardelVolume volume(view, per_cylinder == 0 ? 1 : per_cylinder);
    if (!volume.load_table()) return 0;

    for (int index = 0; index < static_cast<int>(VARDEL_COUNT); ++index) {
        Cat cat;
        auto read = volume.read_cat(index);
        if (!read) continue;
        cat = *read;
        const auto files = cat.files();
        FUZZ_CHECK(files.size() <= cat.slot_count());
        (void)cat.used_units();
        (void)cat.free_units();
        for (const CatEntry& file : files) (void)volume.read_file_data(index, file);

        // An add and an erase of the last file, as the browser does them.
        const std::uint8_t bytes[] = {1, 2, 3, 4, 5, 6, 7, 8};
        NewVardelFile add;
        add.name = vardel_name("FUZZ");
        add.length = sizeof bytes;
        add.data_bytes = sizeof bytes;
        add.data = Bytes(bytes, sizeof bytes);
        const AddOutcome added = volume.add_file(index, add, cat);
        FUZZ_CHECK(added.added() || !added.error.text.empty());
        const auto now = cat.files();
        if (!now.empty()) (void)volume.erase_file(index, static_cast<std::uint32_t>(now.size() - 1), cat);
    }
    return 0;
}
