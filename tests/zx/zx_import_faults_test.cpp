// "PC > Var." with a failure at each transfer of the Vardel disk in turn:
// the failure is reported, the table and every file that reads back are
// what a clean import gives, and the disk reads back consistent.
#include <gtest/gtest.h>

#include <map>

#include "core/bytes.h"
#include "support/failing_device.h"
#include "support/fixtures.h"
#include "vardel/vardel_check.h"
#include "vardel/vardel_layout.h"
#include "vardel/vardel_rig.h"
#include "zx/tape.h"
#include "zx/zx_import.h"

namespace retrodisk::zx {
namespace {

using namespace testing;
using Vec = std::vector<std::uint8_t>;

constexpr std::uint32_t SPC = 32;

Vec counting(std::size_t n, unsigned seed) {
    Vec v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i * 13 + seed);
    return v;
}

// A tape: a program "Manic" with its data, then a headerless block.
Vec tape() {
    Vec header(17, ' ');
    header[0] = 0;
    const std::string name = "Manic";
    std::copy(name.begin(), name.end(), header.begin() + 1);
    put_le16(header, 11, 100), put_le16(header, 13, 10), put_le16(header, 15, 100);
    Vec out;
    append_tape_block(out, TAPE_FLAG_HEADER, header);
    append_tape_block(out, TAPE_FLAG_DATA, counting(100, 1));
    append_tape_block(out, TAPE_FLAG_DATA, counting(2000, 2));
    return out;
}

struct Refusals : ImportListener {
    std::vector<Error> errors;
    void refused(const Error& e) override { errors.push_back(e); }
};

// Every file of every Vardel, "L:name" to its data.
std::map<std::string, Vec> files_of(SectorView& sectors) {
    std::map<std::string, Vec> files;
    VardelVolume volume(sectors, SPC);
    if (!volume.load_table()) return files;
    for (int k = 0; k < VARDEL_COUNT; ++k) {
        auto cat = volume.read_cat(k);
        if (!cat) continue;
        for (const CatEntry& e : cat->files()) {
            auto data = volume.read_file_data(k, e);
            files[std::string(1, vardel_letter(k)) + ":" + name_text(e.name)] = data ? *data : Vec{};
        }
    }
    return files;
}

TEST(ZxImportFaults, EveryTransferOfTheVardelDisk) {
    const DiskForm forms[] = {DiskForm::Raw512, DiskForm::Hdf256File};
    TempDir pc;
    write_file(pc.file("game.tap"), tape());
    write_file(pc.file("pic.scr"), counting(6912, 3));
    write_file(pc.file("code.bin"), counting(1200, 4));
    const std::vector<std::string> paths = {pc.file("game.tap"), pc.file("pic.scr"), pc.file("code.bin")};

    for (DiskForm form : forms) {
        SCOPED_TRACE(form_name(form));
        std::map<std::string, Vec> clean_files;
        const auto runs = sweep_faults(
            [&](std::optional<FaultPlan> plan) {
                // 36 Vardels of one cylinder from cylinder 1, 2 CAT sectors each.
                VardelRig rig(form, 37 * SPC);
                const VardelTable t = simple_table(rig.sector_size(), false, SPC, 36, 1, 1, 2);
                EXPECT_TRUE(write_empty_vardels(rig.sectors(), t, SPC).ok());
                const Vec before = rig.device->data();

                FailingDevice failing(*rig.device, plan);
                LogicalSectors logical(failing, rig.logical->layout());
                VardelVolume volume(logical.sectors(), SPC);
                Refusals listener;
                ImportReport report;
                if (auto loaded = volume.load_table(); !loaded) {
                    listener.errors.push_back(loaded.error());
                } else {
                    ImportNaming naming;
                    Cat cat;
                    report = import_files(volume, paths, naming, listener, cat);
                }

                EXPECT_EQ(vardel_findings(rig.sectors(), SPC), "");
                const auto files = files_of(rig.sectors());
                if (!plan) {
                    EXPECT_TRUE(listener.errors.empty());
                    EXPECT_EQ(report.files_taken, 3);
                    EXPECT_EQ(files.size(), 4u);
                    clean_files = files;
                    return failing.counts();
                }
                EXPECT_FALSE(listener.errors.empty());
                EXPECT_LT(report.files_taken, 3);
                // Each file that is there is whole: the clean import's.
                for (const auto& [name, data] : files) {
                    auto clean = clean_files.find(name);
                    EXPECT_TRUE(clean != clean_files.end() && clean->second == data) << name;
                }
                EXPECT_LT(files.size(), 4u);
                // The first cylinder, with the table, stays as it was.
                const std::uint64_t vardels_at = form == DiskForm::Hdf256File ? 128 + SPC * 256 : SPC * 512;
                EXPECT_EQ(changed_outside(before, rig.device->data(), vardels_at, before.size()), "");
                return failing.counts();
            },
            {Transfer::Read, Transfer::Write});
        EXPECT_GE(runs, 20u);
    }
}

}  // namespace
}  // namespace retrodisk::zx
