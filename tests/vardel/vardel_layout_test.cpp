// Disk initialisation: the proposal from the shares, the buttons' limits,
// "Data at:", "Big sectors", the lines, and what "Perform Init" writes.
#include <gtest/gtest.h>

#include "vardel/vardel_guess.h"
#include "vardel/vardel_layout.h"
#include "vardel/vardel_lines.h"
#include "vardel/vardel_rig.h"
#include "vardel/vardel_texts.h"

namespace retrodisk {
namespace {

using testing::DiskForm;
using testing::VardelRig;

// Dereferences the optional without a check, so it is only for letters vardel_index knows.
int letter(char c) { return *vardel_index(static_cast<std::uint8_t>(c)); }

// 8 x 32 x 512 is 131072 sectors of 512 bytes, 65536 KB. Disk minus place is 128 KB, one cylinder
// of 256 sectors, and place minus total leaves the 128 KB reported free.
TEST(VardelLayout, TheProposalOnEightHeadsThirtyTwoSectors512Cylinders) {
    VardelLayout layout(512, 8, 32, 512);
    layout.propose();
    const std::pair<char, std::int64_t> sizes[] = {{'A', 30}, {'B', 31}, {'C', 20}, {'D', 18}, {'E', 15},
                                                    {'F', 21}, {'S', 45}, {'9', 7}};
    for (auto [c, cylinders] : sizes) EXPECT_EQ(layout.vardel(letter(c)).cylinders, cylinders) << c;
    EXPECT_EQ(layout.vardel(0).slot_sectors, 31u);
    // A has 30 cylinders of 256 sectors, 3840 KB, and 31 slot sectors of 16 slots each, 496 slots.
    EXPECT_EQ(layout.line(0), "A -  3840 KB   496");
    EXPECT_EQ(layout.kb(layout.total_sectors()), 65280);
    EXPECT_EQ(layout.kb(layout.place_sectors()), 65408);
    EXPECT_EQ(layout.kb(layout.free_sectors()), 128);
    EXPECT_EQ(layout.kb(layout.disk_sectors()), 65536);
}

// 16 x 63 gives 1008 sectors per cylinder; 65 cylinders are exactly the 65520-sector cap, and the
// share S cannot use moves on to T and U.
TEST(VardelLayout, CappedVardelsPassTheirExcessOn) {
    VardelLayout layout(512, 16, 63, 1000);
    layout.propose();
    EXPECT_EQ(layout.vardel(letter('S')).cylinders, 65);  // 89 by its share, capped at 65520 sectors
    EXPECT_EQ(layout.vardel(letter('T')).cylinders, 65);
    EXPECT_EQ(layout.vardel(letter('U')).cylinders, 34);
    EXPECT_EQ(layout.vardel(letter('S')).slot_sectors, 254u);  // 65520 / 244 = 268, at most 254
    // A Vardel at its cap cannot grow any more.
    EXPECT_FALSE(layout.grow(letter('S')));
}

TEST(VardelLayout, BigSectorsChangeTheGeometryAndTheCap) {
    VardelLayout layout(512, 16, 63, 1000);
    layout.propose();
    // 1008000 is 16 x 63 x 1000. The new geometry 8 x 32 x 3937 holds 1007872 sectors.
    EXPECT_EQ(layout.set_big_sectors(true), 1008000);
    EXPECT_EQ(layout.heads(), 8);
    EXPECT_EQ(layout.sectors_per_track(), 32);
    EXPECT_EQ(layout.cylinders(), 3937);
    EXPECT_EQ(layout.sectors_per_unit(), 2u);
    const int s = letter('S');
    layout.set_cylinders(s, 10000);
    // 512 cylinders of 256 sectors is 131072 sectors, 65536 units of 2 sectors. The stored size
    // saturates at 65535.
    EXPECT_EQ(layout.vardel(s).cylinders * 256, 131072);  // the cap of 65536 units of 2 sectors
    EXPECT_EQ(layout.table().entries[static_cast<std::size_t>(s)].size_units, 65535);
    layout.set_big_sectors(false);
    EXPECT_EQ(layout.sectors_per_unit(), 1u);
    EXPECT_EQ(layout.cylinders(), 3937);  // the geometry stays
    VardelLayout narrow(256, 16, 63, 1000);
    narrow.set_big_sectors(true);
    // With 256-byte sectors a unit is 4 sectors; both cases make a unit 1024 bytes.
    EXPECT_EQ(narrow.sectors_per_unit(), 4u);
}

TEST(VardelLayout, DataAtAndTheButtonsLimits) {
    VardelLayout layout(512, 8, 32, 512);
    layout.propose();
    // Typed values and results: 0 gives 1, 300 gives 44, 256 gives 1, and 7 gives 7.
    for (auto [typed, d] : {std::pair<std::uint64_t, std::uint32_t>{0, 1}, {300, 44}, {256, 1}, {7, 7}}) {
        layout.set_data_at(typed);
        EXPECT_EQ(layout.data_at(), d) << typed;
    }
    EXPECT_EQ(layout.vardel(0).cylinders, 30);  // not recomputed

    VardelLayout small(512, 1, 17, 100);  // Vardels smaller than 244 sectors
    small.propose();
    const int a = 0;
    // On such small Vardels the proposal gives no slot sectors; fewer_slots then moves the count
    // to 1 once and refuses a second time.
    EXPECT_EQ(small.vardel(a).slot_sectors, 0u);
    EXPECT_TRUE(small.fewer_slots(a));
    EXPECT_EQ(small.vardel(a).slot_sectors, 1u);
    EXPECT_FALSE(small.fewer_slots(a));
    // Requests above 254 are clamped to 254, as is the capped S above.
    small.set_slot_sectors(a, 300);
    EXPECT_EQ(small.vardel(a).slot_sectors, 254u);
    // A negative cylinder count is clamped to 0, and the share becomes 0 too.
    small.set_cylinders(a, -4);
    EXPECT_EQ(small.vardel(a).cylinders, 0);
    EXPECT_EQ(small.share(a), 0);
    EXPECT_EQ(small.data_kb(a), -127);  // (0 - 254 - 1) / 2, toward zero
}

// A geometry with 0 heads: totals and shares come out 0, and check refuses it.
TEST(VardelLayout, NoDivisionByZero) {
    VardelLayout none(512, 0, 32, 100);
    none.propose();
    EXPECT_EQ(none.total_sectors(), 0);
    EXPECT_EQ(none.share(0), 0);
    EXPECT_EQ(none.check().error().text, vardel_texts::NO_GEOMETRY);
    none.set_cylinders(0, 1 << 30);  // no endless growing without a geometry
    EXPECT_EQ(none.vardel(0).cylinders, 0);
    VardelLayout full(512, 8, 32, 1);  // D = 1 leaves no place
    full.propose();
    EXPECT_EQ(full.share(0), 0);
}

TEST(VardelLayout, RefusesWhatCannotBeWritten) {
    VardelLayout past(512, 8, 32, 512);
    past.propose();
    past.grow(0);
    past.grow(0);  // 2 cylinders more than the 1 cylinder free
    EXPECT_LT(past.free_sectors(), 0);
    EXPECT_EQ(past.check().error().text, vardel_texts::VARDELS_PAST_END);

    // 4000000 cylinders of one sector each.
    VardelLayout high(512, 1, 1, 4000000);  // one sector per cylinder: cylinders run past 65535
    high.propose();
    EXPECT_EQ(high.check().error().text, vardel_texts::CYLINDER_TOO_HIGH);

    // 1 x 17 x 100 with 100 slot sectors: check refuses a CAT larger than its Vardel.
    VardelLayout cat(512, 1, 17, 100);
    cat.propose();
    cat.set_slot_sectors(0, 100);
    EXPECT_EQ(cat.check().error().text, vardel_texts::CAT_LARGER_THAN_VARDEL);
}

// Writes each layout, reads it back, then adds, erases and guesses the geometry on the result. Z
// is shrunk to 0 cylinders to cover an empty Vardel.
TEST(VardelLayout, PerformInitThenUseTheDisk) {
    struct Case {
        DiskForm form;
        bool big;
    };
    const Case cases[] = {{DiskForm::Raw512, false}, {DiskForm::Raw512, true},     {DiskForm::Hdf256File, false},
                          {DiskForm::Hdf256File, true}, {DiskForm::Halved256Drive, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(testing::form_name(c.form)) + (c.big ? ", big" : ""));
        VardelRig rig(c.form, 8 * 32 * 200);
        VardelLayout layout(rig.sector_size(), 8, 32, 200);
        if (c.big) layout.set_big_sectors(true);
        else layout.propose();
        layout.set_cylinders(letter('Z'), 0);  // a Vardel of 0 cylinders
        ASSERT_TRUE(write_vardel_layout(rig.sectors(), layout).ok());

        // Sector 2 holds the same table.
        std::vector<std::uint8_t> s0(rig.sector_size()), s2(rig.sector_size());
        ASSERT_TRUE(rig.sectors().read(0, 1, s0).ok());
        ASSERT_TRUE(rig.sectors().read(2, 1, s2).ok());
        EXPECT_EQ(s0, s2);

        // 256 is 8 heads x 32 sectors, the layout's geometry in every case, as the guess at the
        // end confirms.
        VardelVolume volume(rig.sectors(), 256);
        ASSERT_TRUE(volume.load_table().ok());
        EXPECT_EQ(volume.table().big_sectors, c.big);
        const std::uint32_t S = volume.table().sectors_per_unit();
        for (int k = 0; k < VARDEL_COUNT; ++k) {
            const VardelEntry& e = volume.table().entries[static_cast<std::size_t>(k)];
            EXPECT_EQ(e.letter, vardel_letter(k));
            EXPECT_EQ(e.first_cylinder, layout.first_cylinder(k));
            auto cat = volume.read_cat(k);
            ASSERT_TRUE(cat.ok());
            if (layout.vardel(k).cylinders == 0) {
                EXPECT_EQ(e.cat_sectors, 0);  // no CAT on the next Vardel's sector
                EXPECT_FALSE(cat->has_header());
                continue;
            }
            // One header sector plus the slot sectors.
            EXPECT_EQ(e.cat_sectors, layout.vardel(k).slot_sectors + 1);
            const CatHeader h = cat->header();
            EXPECT_EQ(h.letter, vardel_letter(k));
            // The CAT sectors rounded up to whole units; an empty CAT's next free unit equals the
            // first data unit.
            EXPECT_EQ(h.first_data_unit, (e.cat_sectors + S - 1) / S);
            EXPECT_EQ(h.next_free_unit, h.first_data_unit);
            EXPECT_EQ(h.size_units, e.size_units);
            EXPECT_TRUE(cat->files().empty());
        }
        // The Vardel after the empty one keeps its own CAT.
        EXPECT_EQ(volume.read_cat(letter('0'))->header().letter, '0');

        // Add, list, erase and guess on the result.
        Cat cat;
        ASSERT_TRUE(volume.add_file(0, testing::bytes_file("screen", 6912), cat).added());
        ASSERT_TRUE(volume.add_file(0, testing::bytes_file("game", 1000), cat).added());
        EXPECT_EQ(volume.read_cat(0)->files().size(), 2u);
        ASSERT_TRUE(volume.erase_file(0, 1, cat).ok());
        EXPECT_EQ(volume.read_cat(0)->files().size(), 1u);
        // From the disk and its table alone, the guess recovers 256 sectors per cylinder and 8 x
        // 32.
        auto guessed = guess_geometry(rig.sectors(), volume.table());
        ASSERT_TRUE(guessed);
        EXPECT_EQ(guessed->sectors_per_cylinder, 256u);
        EXPECT_EQ(guessed->heads, 8);
        EXPECT_EQ(guessed->sectors_per_track, 32);
    }
}

// The layout needs 8 x 32 x 64 = 16384 sectors, but the device holds 1000. The layout is refused
// before any write, so every byte stays zero.
TEST(VardelLayout, PerformInitRefusesADeviceTooSmall) {
    VardelRig rig(DiskForm::Raw512, 1000);
    VardelLayout layout(512, 8, 32, 64);
    layout.propose();
    auto written = write_vardel_layout(rig.sectors(), layout);
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().text, vardel_texts::VARDELS_PAST_END);
    EXPECT_TRUE(std::all_of(rig.device->data().begin(), rig.device->data().end(), [](auto b) { return b == 0; }));
}

TEST(VardelGuess, FindsTheSectorsPerCylinder) {
    struct Case {
        std::uint32_t spc;
        std::optional<std::int32_t> heads, sectors_per_track;
    };
    // 1008 sectors per cylinder are found, but heads and sectors per track are left unset.
    const Case cases[] = {{256, 8, 32}, {544, 32, 17}, {1008, std::nullopt, std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spc);
        // Eight cylinders; the table's three Vardels of two cylinders from cylinder 1 end at
        // cylinder 7.
        VardelRig rig(DiskForm::Raw512, c.spc * 8);
        const VardelTable t = testing::simple_table(512, false, c.spc, 3, 1, 2, 3);
        ASSERT_TRUE(write_empty_vardels(rig.sectors(), t, c.spc).ok());
        auto found = guess_geometry(rig.sectors(), t);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->sectors_per_cylinder, c.spc);
        EXPECT_EQ(found->heads, c.heads);
        EXPECT_EQ(found->sectors_per_track, c.sectors_per_track);
    }
    // Candidates past the end of the Device give no match and no error.
    VardelRig blank(DiskForm::Raw512, 100);
    // A 100-sector device is too small for a table expecting 256 sectors per cylinder; the guess
    // returns empty instead of an error.
    EXPECT_FALSE(guess_geometry(blank.sectors(), testing::simple_table(512, false, 256, 3, 1, 2, 3)));
}

}  // namespace
}  // namespace retrodisk
