// The Vardel format over the composed logical sectors: table, CAT, adding
// and erasing files, the same cases in the 512-byte form, on an HDF 256
// image and on a halved drive.
#include <gtest/gtest.h>

#include <numeric>

#include "support/fixtures.h"
#include "vardel/vardel_layout.h"
#include "vardel/vardel_lines.h"
#include "vardel/vardel_rig.h"
#include "vardel/vardel_texts.h"

namespace retrodisk {
namespace {

using testing::DiskForm;
using testing::VardelRig;

constexpr DiskForm ALL_FORMS[] = {DiskForm::Raw512, DiskForm::Hdf256File, DiskForm::Halved256Drive};
constexpr std::uint32_t SPC = 256;  // 8 heads x 32 sectors

// Bytes (i * 7 + 1) truncated to 8 bits, so misplaced data shows up when compared.
std::vector<std::uint8_t> counting_bytes(std::size_t n) {
    std::vector<std::uint8_t> b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return b;
}

// A disk with Vardels A, B, C of 4 cylinders from cylinder 1.
struct Disk {
    // Sized for cylinder 0, the three Vardels, and 16 spare sectors. The rig is declared first, so
    // the volume is built over its sectors; the empty table and CATs are then written and loaded.
    // EXPECT is used because ASSERT cannot return from a constructor.
    Disk(DiskForm form, bool big, std::uint8_t cat_sectors, std::uint16_t cylinders = 4)
        : rig(form, (1 + 3 * cylinders) * SPC + 16),
          volume(rig.sectors(), SPC) {
        const VardelTable t = testing::simple_table(rig.sector_size(), big, SPC, 3, 1, cylinders, cat_sectors);
        EXPECT_TRUE(write_empty_vardels(rig.sectors(), t, SPC).ok());
        EXPECT_TRUE(volume.load_table().ok());
    }
    VardelRig rig;
    VardelVolume volume;
    // Filled by add and erase calls; tests read it as A's or B's CAT after the last operation.
    Cat cat;
};

TEST(VardelVolume, TheWorkedExampleInEachForm) {
    for (DiskForm form : ALL_FORMS) {
        SCOPED_TRACE(testing::form_name(form));
        Disk disk(form, false, 5);
        const std::uint32_t size = disk.rig.sector_size();
        // A table entry is 12 bytes in the 512-byte form and 6 in the 256-byte forms.
        EXPECT_EQ(disk.volume.table().entry_size(), size == 512 ? 12u : 6u);
        const VardelPlace a = disk.volume.place(0);
        // Cylinder 1 of 256 sectors per cylinder.
        EXPECT_EQ(a.first_sector, 256u);
        auto cat = disk.volume.read_cat(0);
        ASSERT_TRUE(cat.ok());
        // Five CAT sectors are a header plus four slot sectors, with size / 32 slots each: 4 x 16
        // = 64, or 4 x 8 = 32.
        EXPECT_EQ(cat->slot_count(), size == 512 ? 64u : 32u);
        // Five CAT sectors at one sector per unit put the data at unit 5.
        EXPECT_EQ(cat->header().first_data_unit, 5);
        EXPECT_EQ(cat->header().next_free_unit, 5);
        EXPECT_TRUE(cat->files().empty());
        EXPECT_EQ(cat->used_units(), 0);

        const auto data = counting_bytes(6912);
        AddOutcome added = disk.volume.add_file(0, testing::bytes_file("screen", 6912, data), disk.cat);
        ASSERT_TRUE(added.added()) << added.error.describe();
        // 6912 bytes are 13.5 units of 512 bytes, rounded up to 14, or exactly 27 units of 256
        // bytes.
        const std::uint32_t units = size == 512 ? 14 : 27;
        EXPECT_EQ(added.entry.first_unit, 5);
        EXPECT_EQ(added.entry.units, units);
        auto again = disk.volume.read_cat(0);
        ASSERT_TRUE(again.ok());
        EXPECT_EQ(again->header().next_free_unit, 5 + units);
        ASSERT_EQ(again->files().size(), 1u);
        EXPECT_EQ(cat_line(again->files()[0]), "screen           C 16384,6912");
        // The data sit at units 5 onwards, and read back whole.
        std::vector<std::uint8_t> first(size);
        // Without big sectors a unit is a sector, so unit 5 of A is sector 256 + 5.
        ASSERT_TRUE(disk.rig.sectors().read(256 + 5, 1, first).ok());
        EXPECT_TRUE(std::equal(first.begin(), first.end(), data.begin()));
        auto back = disk.volume.read_file_data(0, again->files()[0]);
        ASSERT_TRUE(back.ok());
        // The data come back as whole units, 14 x 512 = 7168 or 27 x 256 = 6912 bytes; only the
        // file's bytes are compared.
        ASSERT_EQ(back->size(), units * size);
        EXPECT_TRUE(std::equal(data.begin(), data.end(), back->begin()));
    }
}

TEST(VardelVolume, TheRawPositionsOfEachForm) {
    struct Case {
        DiskForm form;
        std::size_t letter_b, letter_c, mark;  // raw byte positions in the device
    };
    // Raw device offsets of the letters of entries B and C and of the two marker bytes. On the
    // halved drive each logical byte sits at twice its offset, so the second marker is 2 bytes on.
    // A mark of 0 skips the marker check for the 512-byte form.
    const Case cases[] = {
        {DiskForm::Raw512, 12, 24, 0},
        {DiskForm::Hdf256File, 128 + 6, 128 + 12, 128 + 222},
        {DiskForm::Halved256Drive, 12, 24, 444},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::form_name(c.form));
        Disk disk(c.form, false, 5);
        const auto& raw = disk.rig.device->data();
        EXPECT_EQ(raw[c.letter_b], 'B');
        EXPECT_EQ(raw[c.letter_c], 'C');
        if (c.mark) {
            EXPECT_EQ(raw[c.mark], 'J');
            EXPECT_EQ(raw[c.form == DiskForm::Halved256Drive ? c.mark + 2 : c.mark + 1], 'R');
        }
    }
}

TEST(VardelVolume, BigSectorsWithAnOddCat) {
    for (DiskForm form : ALL_FORMS) {
        SCOPED_TRACE(testing::form_name(form));
        Disk disk(form, true, 5);
        EXPECT_TRUE(disk.volume.table().big_sectors);
        auto cat = disk.volume.read_cat(0);
        ASSERT_TRUE(cat.ok());
        const bool wide = disk.rig.sector_size() == 512;
        EXPECT_EQ(cat->header().first_data_unit, wide ? 3 : 2);  // 5 / S rounded up
        // With big sectors a unit is 1 KB, so 6912 bytes take 7 units.
        EXPECT_EQ(disk.volume.units_for(6912), 7u);
        AddOutcome added = disk.volume.add_file(0, testing::bytes_file("screen", 6912), disk.cat);
        ASSERT_TRUE(added.added());
        EXPECT_EQ(added.entry.first_unit, wide ? 3 : 2);
        // Big-sector KB: a unit is a KB.
        EXPECT_EQ(used_free_line(disk.cat, disk.volume.table()),
                  "Used: 7 KB, Free: " + std::to_string(disk.volume.place(0).size_units - (wide ? 10 : 9)) + " KB");
    }
}

// Length 0, but data_bytes set to exactly `units` units; without big sectors a unit is one sector.
NewVardelFile file_of_units(const std::string& name, std::uint32_t units, std::uint32_t unit_bytes) {
    NewVardelFile f = testing::bytes_file(name, 0);
    f.data_bytes = units * unit_bytes;
    return f;
}

TEST(VardelVolume, TheUnitsMustFitBelowTheSize) {
    for (DiskForm form : ALL_FORMS) {
        SCOPED_TRACE(testing::form_name(form));
        Disk disk(form, false, 2, 1);  // 256 units, the first data unit 2: 254 free
        const std::uint32_t size = disk.rig.sector_size();
        // 255 units against 254 free is NoPlaceInVardel, but 256 units, the whole Vardel, is
        // TooLong.
        AddOutcome over = disk.volume.add_file(0, file_of_units("over", 255, size), disk.cat);
        EXPECT_EQ(over.status, AddStatus::NoPlaceInVardel);
        EXPECT_EQ(over.error.text, "No place in vardel!");
        EXPECT_EQ(over.error.caption, "Save error");
        EXPECT_EQ(over.error.icon, MessageIcon::Warning);
        AddOutcome too_long = disk.volume.add_file(0, file_of_units("long", 256, size), disk.cat);
        EXPECT_EQ(too_long.status, AddStatus::TooLong);

        AddOutcome exact = disk.volume.add_file(0, file_of_units("exact", 254, size), disk.cat);
        ASSERT_TRUE(exact.added()) << exact.error.describe();
        // Exactly 254 units fill A: the next free unit reaches the size, and then even one more
        // unit is refused.
        EXPECT_EQ(disk.cat.header().next_free_unit, disk.cat.header().size_units);
        EXPECT_EQ(disk.cat.free_units(), 0);
        EXPECT_EQ(disk.volume.add_file(0, file_of_units("one", 1, size), disk.cat).status, AddStatus::NoPlaceInVardel);
    }
}

TEST(VardelVolume, AFullCatAndANameClash) {
    for (DiskForm form : ALL_FORMS) {
        SCOPED_TRACE(testing::form_name(form));
        Disk disk(form, false, 2);  // one slot sector: 16 or 8 slots
        // Slots are 32 bytes, so one sector holds 16 or 8.
        const std::uint32_t slots = disk.rig.sector_size() / 32;
        for (std::uint32_t i = 0; i < slots; ++i)
            ASSERT_TRUE(disk.volume.add_file(0, testing::bytes_file("f" + std::to_string(i), 10), disk.cat).added());
        EXPECT_EQ(disk.cat.files().size(), slots);
        AddOutcome full = disk.volume.add_file(0, testing::bytes_file("one more", 10), disk.cat);
        EXPECT_EQ(full.status, AddStatus::NoPlaceInCat);
        EXPECT_EQ(full.error.text, "No place in CAT!");

        // Uses B, because A's CAT is now full.
        AddOutcome clash = disk.volume.add_file(1, testing::bytes_file("twice", 10), disk.cat);
        ASSERT_TRUE(clash.added());
        clash = disk.volume.add_file(1, testing::bytes_file("twice", 10), disk.cat);
        EXPECT_EQ(clash.status, AddStatus::NameExists);
        EXPECT_EQ(clash.error.text, "Name already exists!");
        // The caption is the clashing name padded with spaces to 15 characters.
        EXPECT_EQ(clash.error.caption, "twice          ");
        // Case and spaces count.
        EXPECT_TRUE(disk.volume.add_file(1, testing::bytes_file("Twice", 10), disk.cat).added());
    }
}

TEST(VardelVolume, EraseOnlyTheLastFile) {
    for (DiskForm form : ALL_FORMS) {
        SCOPED_TRACE(testing::form_name(form));
        Disk disk(form, false, 5);
        ASSERT_TRUE(disk.volume.add_file(0, testing::bytes_file("one", 1000), disk.cat).added());
        ASSERT_TRUE(disk.volume.add_file(0, testing::bytes_file("two", 3000), disk.cat).added());
        // The unit where the second file began, which should become the next free unit once it is
        // erased.
        const std::uint16_t after_one = static_cast<std::uint16_t>(5 + disk.volume.units_for(1000));

        // File 0 is not the last file, so the erase is refused with a warning captioned by its
        // padded name.
        auto refused = disk.volume.erase_file(0, 0, disk.cat);
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error().text, "Not last file!");
        EXPECT_EQ(refused.error().caption, "one            ");
        EXPECT_EQ(refused.error().icon, MessageIcon::Warning);

        auto erased = disk.volume.erase_file(0, 1, disk.cat);
        ASSERT_TRUE(erased.ok());
        EXPECT_TRUE(*erased);
        auto cat = disk.volume.read_cat(0);
        ASSERT_TRUE(cat.ok());
        EXPECT_EQ(cat->files().size(), 1u);
        EXPECT_EQ(cat->header().next_free_unit, after_one);
        // The freed slot is all zeros; an empty slot erases nothing.
        const auto& b = cat->bytes();
        // All bytes of slot 1, from its offset up to slot 2's offset.
        EXPECT_TRUE(std::all_of(b.begin() + static_cast<std::ptrdiff_t>(cat->slot_offset(1)),
                                b.begin() + static_cast<std::ptrdiff_t>(cat->slot_offset(2)), [](auto x) { return x == 0; }));
        // Erasing the now empty slot succeeds but reports that nothing was erased.
        auto nothing = disk.volume.erase_file(0, 1, disk.cat);
        ASSERT_TRUE(nothing.ok());
        EXPECT_FALSE(*nothing);
        // With "two" gone, file 0 is last; erasing it brings the next free unit back to 5.
        ASSERT_TRUE(disk.volume.erase_file(0, 0, disk.cat).ok());
        EXPECT_EQ(disk.cat.header().next_free_unit, 5);
        EXPECT_EQ(disk.cat.used_units(), 0);
    }
}

// The table parser finds the marker bytes at 224 and 225 in the 256-byte form, and at 448 and 450
// in the 512-byte form.
TEST(VardelTable, MarkersAreLookedForAtThePlaceOfTheForm) {
    std::vector<std::uint8_t> sector(512, 0);
    sector[224] = 'B';
    sector[225] = 'S';
    EXPECT_FALSE(parse_vardel_table(sector, 512).big_sectors);
    EXPECT_TRUE(parse_vardel_table(std::span(sector).first(256), 256).big_sectors);
    sector[448] = 'B';
    sector[450] = 'S';
    EXPECT_TRUE(parse_vardel_table(sector, 512).big_sectors);
}

TEST(VardelTable, SizesAndKbLines) {
    // 36 Vardels of 256 cylinders at 256 sectors per cylinder are 65536 units each.
    VardelTable t = testing::simple_table(512, false, 256, 36, 1, 256, 5);
    EXPECT_EQ(t.entries[0].size_units, 65535);  // 65536 units stored as 65535
    const auto sector = build_vardel_table(t);
    EXPECT_EQ(le16(sector, 4), 65535);
    // 65535 units of 512 bytes are 32767.5 KB, shown as 32767. 30720 units give 15360 KB, 7680 KB
    // at 256 bytes, and 30720 KB once big sectors make a unit 1 KB.
    EXPECT_EQ(vardel_list_line(t.entries[0], t), "A:  32767 KB");
    t.entries[0].size_units = 30720;
    EXPECT_EQ(vardel_list_line(t.entries[0], t), "A:  15360 KB");
    t.sector_size = 256;
    EXPECT_EQ(vardel_list_line(t.entries[0], t), "A:  7680 KB");
    t.big_sectors = true;
    EXPECT_EQ(vardel_list_line(t.entries[0], t), "A:  30720 KB");
    t.entries[0].letter = 0;
    EXPECT_EQ(vardel_list_line(t.entries[0], t).substr(0, 2), "?:");
}

TEST(VardelVolume, TheSpanOfABigSectorVardel) {
    for (std::uint32_t size : {512u, 256u}) {
        // 20000 units span 40000 sectors at 2 sectors a unit, or 80000 at 4.
        VardelTable t = testing::simple_table(size, true, 256, 1, 1, 1, 5);
        t.entries[0].size_units = 20000;
        std::vector<std::uint8_t> sector = build_vardel_table(t);
        // The device holds only the table sector; place needs only the table.
        MemoryDevice device(sector);
        SectorView view(device, size);
        VardelVolume volume(view, 256);
        ASSERT_TRUE(volume.load_table().ok());
        EXPECT_EQ(volume.place(0).sector_span(), size == 512 ? 40000u : 80000u);
    }
}

TEST(VardelVolume, AVardelWithoutCatTakesNoFile) {
    Disk disk(DiskForm::Raw512, false, 5);
    VardelTable t = disk.volume.table();
    // Rewrite the table with Vardel C having no CAT sectors.
    t.entries[2].cat_sectors = 0;
    ASSERT_TRUE(disk.rig.sectors().write(0, 1, build_vardel_table(t)).ok());
    ASSERT_TRUE(disk.volume.load_table().ok());
    auto cat = disk.volume.read_cat(2);
    ASSERT_TRUE(cat.ok());
    EXPECT_TRUE(cat->files().empty());
    // A Vardel with no CAT sectors shows no used or free space and refuses any file as
    // NoPlaceInVardel.
    EXPECT_EQ(used_free_line(*cat, t), "Used: 0 KB, Free: 0 KB");
    AddOutcome out = disk.volume.add_file(2, testing::bytes_file("x", 10), disk.cat);
    EXPECT_EQ(out.status, AddStatus::NoPlaceInVardel);
}

// Writes touching [from, to) fail, as a card with a bad block does.
class FailingWrites final : public BlockDevice {
public:
    // Refuses any write whose byte range overlaps [from, to), even in part, and passes every other
    // write through to the inner device. Reads and size always pass through.
    FailingWrites(BlockDevice& inner, std::uint64_t from, std::uint64_t to) : inner_(inner), from_(from), to_(to) {}
    Result<std::size_t> read_at(std::uint64_t o, MutableBytes into) override { return inner_.read_at(o, into); }
    Result<std::size_t> write_at(std::uint64_t o, Bytes from) override {
        if (o < to_ && o + from.size() > from_) return Error{"write refused", "Error", MessageIcon::Error, "bad block"};
        return inner_.write_at(o, from);
    }
    Result<std::uint64_t> size() override { return inner_.size(); }

private:
    BlockDevice& inner_;
    std::uint64_t from_, to_;
};

TEST(VardelVolume, AFailedWriteAddsNoFile) {
    struct Case {
        const char* name;
        std::uint64_t bad_sector;  // of the 512-byte form
    };
    // A at sector 256: header 256, slot sector 257, data from 261.
    const Case cases[] = {{"data", 261}, {"slot sector", 257}, {"header", 256}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Disk disk(DiskForm::Raw512, false, 5);
        // The byte range of that one 512-byte sector.
        FailingWrites failing(*disk.rig.device, c.bad_sector * 512, c.bad_sector * 512 + 512);
        SectorView view(failing, 512);
        VardelVolume volume(view, SPC);
        ASSERT_TRUE(volume.load_table().ok());
        Cat cat;
        AddOutcome out = volume.add_file(0, testing::bytes_file("lost", 1000), cat);
        EXPECT_EQ(out.status, AddStatus::DeviceFailed);
        EXPECT_EQ(out.error.text, "Write to drive failed.");
        // Read through the unwrapped volume, which sees what reached the disk.
        auto after = disk.volume.read_cat(0);
        ASSERT_TRUE(after.ok());
        // The header goes before the slot: when the slot sector cannot be
        // written (nor put back), the units stay allocated to no file,
        // rather than the header giving back units a slot may point at.
        EXPECT_EQ(after->header().next_free_unit, c.bad_sector == 257 ? 7 : 5);
        EXPECT_TRUE(after->files().empty());
    }
}

TEST(VardelVolume, AWrongGeometryWritesNothing) {
    // Laid out with 8 heads (256 sectors per cylinder), taken with 16 (512)
    // and with 4 (128): the "CAT headers" there are other sectors, or past
    // the end of the disk.
    for (DiskForm form : ALL_FORMS) {
        // Twice and half the real 256 sectors per cylinder.
        for (std::uint32_t wrong : {2 * SPC, SPC / 2}) {
            SCOPED_TRACE(std::string(testing::form_name(form)) + ", " + std::to_string(wrong));
            Disk disk(form, false, 5);
            // A file in B, so any stray write to its CAT or data would change the disk bytes
            // compared below.
            ASSERT_TRUE(disk.volume.add_file(1, testing::bytes_file("kept", 1000), disk.cat).added());
            EXPECT_TRUE(disk.volume.misplaced_vardels().empty());
            const std::vector<std::uint8_t> before = disk.rig.device->data();

            // The hint given here ends the CatMisplaced error text.
            VardelVolume volume(disk.rig.sectors(), wrong);
            volume.set_geometry_hint("Try the guess.");
            ASSERT_TRUE(volume.load_table().ok());
            EXPECT_EQ(volume.misplaced_vardels(), (std::vector<int>{0, 1, 2}));
            Cat cat;
            for (int vardel : {0, 1, 2}) {
                const AddOutcome out = volume.add_file(vardel, testing::bytes_file("new", 6912), cat);
                EXPECT_EQ(out.status, AddStatus::CatMisplaced);
                EXPECT_EQ(out.error.caption, std::string("Vardel ") + vardel_letter(vardel));
                EXPECT_NE(out.error.text.find("nothing was written. Try the guess."), std::string::npos)
                    << out.error.text;
                auto erased = volume.erase_file(vardel, 0, cat);
                // Erase either fails or reports that nothing was erased.
                EXPECT_FALSE(erased.ok() && *erased);
            }
            EXPECT_TRUE(disk.rig.device->data() == before) << "the disk was written to";
        }
    }
}

TEST(VardelVolume, EraseFilesStopsBetweenFiles) {
    // Counts polls and asks for a stop once the count reaches stop_at; refusals are recorded by
    // text.
    struct StopAt final : VardelVolume::EraseObserver {
        explicit StopAt(int n) : stop_at(n) {}
        bool stop_requested() override { return ++polls >= stop_at; }
        void refused(const Error& e) override { refusals.push_back(e.text); }
        int stop_at, polls = 0;
        std::vector<std::string> refusals;
    };
    Disk disk(DiskForm::Raw512, false, 5);
    for (const char* name : {"one", "two", "three"})
        ASSERT_TRUE(disk.volume.add_file(0, testing::bytes_file(name, 1000), disk.cat).added());
    // Last first: the third goes, the poll before the second stops the run.
    StopAt stop(2);
    // Poll 1 lets "three" go, and poll 2 stops before "two"; erased and taken are both 1.
    const auto report = disk.volume.erase_files({{0, 2}, {0, 1}, {0, 0}}, stop, disk.cat);
    EXPECT_TRUE(report.stopped);
    EXPECT_EQ(report.erased, 1u);
    EXPECT_EQ(report.taken, 1u);
    EXPECT_EQ(disk.volume.read_cat(0)->files().size(), 2u);
    // Without a stop, a refusal goes to the observer and the run goes on.
    StopAt never(1000);
    // Two files remain, so {0, 0} is refused first; then "two" and "one" are erased, giving two
    // erasures and one refusal.
    const auto rest = disk.volume.erase_files({{0, 0}, {0, 1}, {0, 0}}, never, disk.cat);
    EXPECT_FALSE(rest.stopped);
    EXPECT_EQ(rest.erased, 2u);
    EXPECT_EQ(never.refusals, std::vector<std::string>{"Not last file!"});
}

}  // namespace
}  // namespace retrodisk
