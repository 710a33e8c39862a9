// Vardel add, erase and "Perform Init" with a failure at each transfer in
// turn: the failure is reported, nothing outside the operation's own
// sectors changes, and the disk reads back consistent.
#include <gtest/gtest.h>

#include "support/failing_device.h"
#include "vardel/vardel_check.h"
#include "vardel/vardel_layout.h"
#include "vardel/vardel_rig.h"

namespace retrodisk {
namespace {

using namespace testing;
using Vec = std::vector<std::uint8_t>;

// Every rig and volume in this file uses 64 sectors per cylinder.
constexpr std::uint32_t SPC = 64;

// One disk form to sweep: how the rig stores sectors, whether the Vardel table uses big sectors,
// and the name shown in the trace.
struct Form {
    DiskForm form;
    bool big;
    const char* name;
};
constexpr Form FORMS[] = {
    {DiskForm::Raw512, false, "512-byte"},
    {DiskForm::Hdf256File, true, "big sectors, 256-byte file"},
    {DiskForm::Halved256Drive, false, "256-byte drive"},
};

// Fills n bytes with (i * 13 + seed) truncated to 8 bits, so files made with different seeds
// differ; seed 1 gives 1, 14, 27 and so on.
Vec counting(std::size_t n, unsigned seed) {
    Vec v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i * 13 + seed);
    return v;
}

// Byte offset of logical sector s on the rig's device.
std::uint64_t byte_of(const VardelRig& rig, std::uint64_t s) {
    // In the HDF file the 128-byte header comes first and sectors are packed at 256 bytes, so
    // sector 2 starts at 640; the other forms give 2 * 512 = 1024.
    return rig.form == DiskForm::Hdf256File ? 128 + s * 256 : s * 512;
}

// `before` with the bytes of logical sectors [s, s + n) taken from `after`.
void take_sectors(const VardelRig& rig, Vec& before, const Vec& after, std::uint64_t s, std::uint64_t n) {
    // Copying these bytes into `before` hides the operation's own sectors from the later
    // changed_outside check; n sectors span n * 256 bytes in the HDF file form and n * 512
    // otherwise.
    const auto from = static_cast<std::ptrdiff_t>(byte_of(rig, s));
    const auto to = static_cast<std::ptrdiff_t>(byte_of(rig, s + n));
    std::copy(after.begin() + from, after.begin() + to, before.begin() + from);
}

// The rig's disk seen through a device that fails as planned.
struct Faulty {
    // Members are built in declaration order: the failing device wraps the rig's memory device,
    // the logical sectors reuse the rig's layout over it, and the volume reads through those.
    // Reordering the fields would build a member from one not yet constructed.
    Faulty(VardelRig& rig, std::optional<FaultPlan> plan)
        : failing(*rig.device, plan), logical(failing, rig.logical->layout()), volume(logical.sectors(), SPC) {}
    FailingDevice failing;
    LogicalSectors logical;
    VardelVolume volume;
};

// Vardels A, B, C of four cylinders from cylinder 1, three CAT sectors
// each; A holds two files.
std::unique_ptr<VardelRig> two_files(const Form& f) {
    // Fourteen cylinders: cylinder 0 for the table, A, B and C on cylinders 1 to 12, and one
    // spare.
    auto rig = std::make_unique<VardelRig>(f.form, 14 * SPC);
    // Arguments: three Vardels, from cylinder 1, four cylinders each, three CAT sectors each.
    const VardelTable t = simple_table(rig->sector_size(), f.big, SPC, 3, 1, 4, 3);
    EXPECT_TRUE(write_empty_vardels(rig->sectors(), t, SPC).ok());
    VardelVolume volume(rig->sectors(), SPC);
    EXPECT_TRUE(volume.load_table().ok());
    Cat cat;
    // Both files go into A; together they push A's next free unit past its first data unit.
    const Vec one = counting(700, 1), two = counting(2000, 2);
    EXPECT_TRUE(volume.add_file(0, bytes_file("first", 700, one), cat).added());
    EXPECT_TRUE(volume.add_file(0, bytes_file("second", 2000, two), cat).added());
    return rig;
}

// Returns an empty list when A's CAT cannot be read, which then fails any comparison with a real
// list of names.
std::vector<std::string> names_in_a(VardelVolume& volume) {
    std::vector<std::string> names;
    auto cat = volume.read_cat(0);
    if (cat)
        for (const CatEntry& e : cat->files()) names.push_back(name_text(e.name));
    return names;
}

// Each run builds a fresh two-file rig, so nothing one run leaves behind reaches the next. With no
// plan the add must succeed; with a plan it must fail, report an error, and leave A's list of
// names as it was.
TEST(VardelFaults, AddAtEachTransfer) {
    const Vec data = counting(3000, 3);
    for (const Form& f : FORMS) {
        SCOPED_TRACE(f.name);
        const auto runs = sweep_faults(
            [&](std::optional<FaultPlan> plan) {
                auto rig = two_files(f);
                // Reads the rig directly, bypassing the failing device, so it sees what actually
                // reached the disk.
                VardelVolume clean(rig->sectors(), SPC);
                EXPECT_TRUE(clean.load_table().ok());
                const auto old_names = names_in_a(clean);
                const CatHeader old_header = clean.read_cat(0)->header();
                Vec before = rig->device->data();

                Faulty d(*rig, plan);
                Cat cat;
                std::optional<Error> error;
                // A fault on the table read also counts as the operation's error, and the disk
                // must still read back consistent.
                if (auto loaded = d.volume.load_table(); !loaded) error = loaded.error();
                else if (auto out = d.volume.add_file(0, bytes_file("third", 3000, data), cat); !out.added())
                    error = out.error;

                // Checked on every run, whether or not a fault fired.
                EXPECT_EQ(vardel_findings(rig->sectors(), SPC), "");
                if (!plan) {
                    EXPECT_FALSE(error) << error->describe();
                    auto added = clean.read_cat(0)->files().back();
                    EXPECT_EQ(name_text(added.name), name_text(vardel_name("third")));
                    auto back = clean.read_file_data(0, added);
                    // Only the 3000 data bytes are compared, because the read-back data may run on
                    // to the end of the last unit.
                    EXPECT_TRUE(back && std::equal(data.begin(), data.end(), back->begin()));
                    return d.failing.counts();
                }
                EXPECT_TRUE(d.failing.fired());
                EXPECT_TRUE(error && !error->text.empty());
                EXPECT_EQ(names_in_a(clean), old_names);
                // Only the free units the data was headed for may differ.
                const std::uint32_t S = clean.table().sectors_per_unit();
                // A starts at sector SPC. With 512-byte units and no big sectors, A's data begins
                // at unit 3, the two files take 2 and 4 units, so the next free unit is 9. The
                // 3000 bytes need 6 units, so sectors 73 to 78 may differ.
                take_sectors(*rig, before, rig->device->data(), SPC + std::uint64_t{old_header.next_free_unit} * S,
                             std::uint64_t{clean.units_for(3000)} * S);
                // With those units masked, changed_outside must report no difference anywhere on
                // the device.
                EXPECT_EQ(changed_outside(before, rig->device->data(), 0, 0), "");
                return d.failing.counts();
            },
            {Transfer::Read, Transfer::Write});
        // The sweep must cover at least six runs across reads and writes.
        EXPECT_GE(runs, 6u);
    }
}

// Erases file 1 of A, the second and last file. Each run starts from a fresh rig, and every run
// must leave the disk consistent.
TEST(VardelFaults, EraseAtEachTransferLeavesTheFileWhole) {
    for (const Form& f : FORMS) {
        SCOPED_TRACE(f.name);
        const auto runs = sweep_faults(
            [&](std::optional<FaultPlan> plan) {
                auto rig = two_files(f);
                const Vec before = rig->device->data();
                Faulty d(*rig, plan);
                Cat cat;
                std::optional<Error> error;
                if (auto loaded = d.volume.load_table(); !loaded) error = loaded.error();
                else if (auto erased = d.volume.erase_file(0, 1, cat); !erased) error = erased.error();
                else EXPECT_TRUE(*erased);

                EXPECT_EQ(vardel_findings(rig->sectors(), SPC), "");
                if (!plan) {
                    EXPECT_FALSE(error);
                    VardelVolume clean(rig->sectors(), SPC);
                    EXPECT_TRUE(clean.load_table().ok());
                    // After a clean erase, only "first" is left in A.
                    EXPECT_EQ(names_in_a(clean).size(), 1u);
                    return d.failing.counts();
                }
                EXPECT_TRUE(error && !error->text.empty());
                // A failed erase takes back what it wrote: the disk is as it was.
                EXPECT_EQ(changed_outside(before, rig->device->data(), 0, 0), "");
                return d.failing.counts();
            },
            {Transfer::Read, Transfer::Write});
        // At least six runs across reads and writes.
        EXPECT_GE(runs, 6u);
    }
}

TEST(VardelFaults, InitAtEachTransferLeavesTheOldTableOrTheWholeNewDisk) {
    struct Case {
        Form form;
        bool over_vardel_disk;  // the same layout, with a file in A (else a blank disk)
    };
    // A blank 512-byte disk, a 512-byte Vardel disk, and a big-sector Vardel disk in an HDF 256
    // file.
    const Case cases[] = {{FORMS[0], false}, {FORMS[0], true}, {FORMS[1], true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.form.name) + (c.over_vardel_disk ? ", over a Vardel disk" : ", blank"));
        // 40 cylinders of 64 sectors; 120 with big sectors, which become 30 of 256.
        const std::int32_t cylinders = c.form.big ? 120 : 40;
        auto make_layout = [&](std::uint32_t sector_size) {
            // Arguments are sector size, 8 heads, 8 sectors per track and the cylinder count,
            // which is 64 sectors per cylinder before any big-sector change.
            VardelLayout layout(sector_size, 8, 8, cylinders);
            // The big-sector case calls set_big_sectors in place of propose; as the layout tests
            // show, that can change the geometry.
            if (c.form.big) layout.set_big_sectors(true);
            else layout.propose();
            layout.set_slot_sectors(0, 2);  // room in A for a file
            return layout;
        };
        // 64 logical sectors for each of the requested cylinders, so the layout fits the device
        // exactly.
        VardelRig rig(c.form.form, 8 * 8 * static_cast<std::uint64_t>(cylinders));
        const VardelLayout layout = make_layout(rig.sector_size());
        // Read back from the layout after the big-sector change, not the 64 given to the
        // constructor.
        const auto spc = static_cast<std::uint32_t>(layout.sectors_per_cylinder());
        if (c.over_vardel_disk) {
            ASSERT_TRUE(write_vardel_layout(rig.sectors(), layout).ok());
            VardelVolume volume(rig.sectors(), spc);
            ASSERT_TRUE(volume.load_table().ok());
            Cat cat;
            const AddOutcome kept = volume.add_file(0, bytes_file("kept", 1500, counting(1500, 4)), cat);
            ASSERT_TRUE(kept.added()) << kept.error.describe();
        }
        // Every run restores this snapshot first, so every fault plan starts from the same disk.
        const Vec prepared = rig.device->data();
        const auto runs = sweep_faults(
            [&](std::optional<FaultPlan> plan) {
                rig.device->data() = prepared;
                Vec before = prepared;
                // Covers every byte before logical sector 1, which in the HDF file form includes
                // the 128-byte header.
                const Vec old_sector0(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(byte_of(rig, 1)));

                FailingDevice failing(*rig.device, plan);
                LogicalSectors logical(failing, rig.logical->layout());
                auto written = write_vardel_layout(logical.sectors(), layout);

                EXPECT_EQ(vardel_findings(rig.sectors(), spc), "");
                const Vec after = rig.device->data();
                const Vec sector0(after.begin(), after.begin() + static_cast<std::ptrdiff_t>(byte_of(rig, 1)));
                if (!plan) {
                    EXPECT_TRUE(written.ok());
                } else {
                    EXPECT_FALSE(written.ok());
                    // Sector 0 holds the old table or the whole new one.
                    Vec new_sector0 = build_vardel_table(layout.table());
                    // The HDF file's header stays in front of the table, so it is added to the
                    // expected image to cover the same bytes as old_sector0.
                    if (c.form.form == DiskForm::Hdf256File) new_sector0.insert(new_sector0.begin(), before.begin(), before.begin() + 128);
                    // A half-written table fails this check.
                    EXPECT_TRUE(sector0 == old_sector0 || sector0 == new_sector0);
                }
                // Only sectors 0 and 2 and the CATs may change.
                take_sectors(rig, before, after, 0, 1);
                take_sectors(rig, before, after, 2, 1);
                for (const VardelEntry& e : layout.table().entries)
                    if (e.cat_sectors != 0) take_sectors(rig, before, after, std::uint64_t{e.first_cylinder} * spc, e.cat_sectors);
                EXPECT_EQ(changed_outside(before, after, 0, 0), "");
                return failing.counts();
            },
            {Transfer::Read, Transfer::Write, Transfer::Flush});
        EXPECT_GE(runs, 20u);
    }
}

// The program killed at a write: that write fails (or moves half its
// bytes) and no write after it reaches the disk, so nothing is put back.
class KilledAtFault final : public BlockDevice {
public:
    // Reads, size and flush pass straight through; only writes are cut off.
    explicit KilledAtFault(FailingDevice& inner) : inner_(inner) {}
    Result<std::size_t> read_at(std::uint64_t offset, MutableBytes into) override { return inner_.read_at(offset, into); }
    Result<std::size_t> write_at(std::uint64_t offset, Bytes from) override {
        // fired() is checked before the write, so the faulting write itself still reaches the
        // inner device and fails or moves only part of its bytes as planned. Every later write
        // returns "Killed." and never reaches the disk.
        if (inner_.fired()) return Error{"Killed.", "Error", MessageIcon::Error, {}};
        return inner_.write_at(offset, from);
    }
    Result<std::uint64_t> size() override { return inner_.size(); }
    Result<void> flush() override { return inner_.flush(); }

private:
    FailingDevice& inner_;
};

// What a stop or a kill may leave: units allocated to no file, never an
// entry over units the header counts as free or over another file.
std::string unsafe_entries(SectorView& sectors) {
    // Looser than vardel_findings: gaps of units owned by no file are allowed. Only an entry that
    // overlaps the CAT or another file, or lies past the next free unit, is reported.
    VardelVolume volume(sectors, SPC);
    if (!volume.load_table()) return "the table cannot be read";
    // Only A, B and C, the Vardels made by two_files.
    for (int k = 0; k < 3; ++k) {
        auto cat = volume.read_cat(k);
        if (!cat) return "a CAT cannot be read";
        const CatHeader h = cat->header();
        // Starting at the first data unit makes a first file that starts inside the CAT count as
        // an overlap.
        std::uint32_t end = h.first_data_unit;
        for (const CatEntry& f : cat->files()) {
            if (f.first_unit < end) return name_text(f.name) + " lies over the file before it or the CAT";
            end = f.first_unit + f.units;
            if (end > h.next_free_unit) return name_text(f.name) + " lies over free units";
        }
        // Checked after the files, so a header past the Vardel is reported even when A has no
        // files.
        if (h.next_free_unit > h.size_units) return "the header counts units past the Vardel";
    }
    return {};
}

// Only writes are faulted, and every write after the fault is dropped. Each operation's result is
// ignored; only what the disk holds afterwards is checked.
TEST(VardelFaults, AKillAtAnyWriteLeavesNoEntryOverFreeSpace) {
    const Vec data = counting(3000, 5);
    for (const Form& f : FORMS) {
        for (const bool erase : {false, true}) {
            SCOPED_TRACE(std::string(f.name) + (erase ? ", erase" : ", add"));
            const auto runs = sweep_faults(
                [&](std::optional<FaultPlan> plan) {
                    auto rig = two_files(f);
                    VardelVolume clean(rig->sectors(), SPC);
                    EXPECT_TRUE(clean.load_table().ok());
                    // The first file's data is read before the operation, through the device with
                    // no faults.
                    const CatEntry first = clean.read_cat(0)->files().front();
                    const auto first_data = clean.read_file_data(0, first);

                    FailingDevice failing(*rig->device, plan);
                    KilledAtFault killed(failing);
                    LogicalSectors logical(killed, rig->logical->layout());
                    VardelVolume volume(logical.sectors(), SPC);
                    Cat cat;
                    EXPECT_TRUE(volume.load_table().ok());
                    // Results are discarded on purpose: a killed operation may report anything,
                    // and only the disk state is judged.
                    if (erase) (void)volume.erase_file(0, 1, cat);
                    else (void)volume.add_file(0, bytes_file("third", 3000, data), cat);

                    EXPECT_EQ(unsafe_entries(rig->sectors()), "");
                    // The file the operation did not touch is whole.
                    const auto now = clean.read_file_data(0, clean.read_cat(0)->files().front());
                    EXPECT_TRUE(now && first_data && *now == *first_data);
                    // A file still listed has its data.
                    for (const CatEntry& e : clean.read_cat(0)->files())
                        if (name_text(e.name) == name_text(vardel_name("third"))) {
                            auto back = clean.read_file_data(0, e);
                            EXPECT_TRUE(back && std::equal(data.begin(), data.end(), back->begin()));
                        }
                    return failing.counts();
                },
                {Transfer::Write});
            // At least four runs for erase and six for add.
            EXPECT_GE(runs, erase ? 4u : 6u);
        }
    }
}

}  // namespace
}  // namespace retrodisk
