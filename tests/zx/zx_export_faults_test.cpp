// "Save sel." into a PC folder that fills up after each number of bytes in
// turn: the failure is reported in the system's words, no PC file is left
// half written, and the Vardel disk is only read.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "core/bytes.h"
#include "support/failing_device.h"
#include "support/fixtures.h"
#include "support/zx_fixtures.h"
#include "vardel/vardel_layout.h"
#include "vardel/vardel_rig.h"
#include "zx/tape.h"
#include "zx/zx_export.h"
#include "zx/zx_import.h"
#include "zx/zx_texts.h"

namespace retrodisk::zx {
namespace {

using namespace testing;
using Vec = std::vector<std::uint8_t>;

constexpr std::uint32_t SPC = 128;  // 64 KiB Vardels: room for a snapshot

Vec counting(std::size_t n, unsigned seed) {
    Vec v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i * 13 + seed);
    return v;
}

std::map<std::string, Vec> folder_of(const std::filesystem::path& folder) {
    std::map<std::string, Vec> files;
    for (const auto& item : std::filesystem::directory_iterator(folder))
        files[item.path().filename().string()] = read_file(item.path().string());
    return files;
}

TEST(ZxExportFaults, AFolderThatFillsUpAfterEachNumberOfBytes) {
    // A Vardel disk with a tape's two blocks and a snapshot, put there by "PC > Var.".
    VardelRig rig(DiskForm::Raw512, 37 * SPC);
    ASSERT_TRUE(write_empty_vardels(rig.sectors(), simple_table(512, false, SPC, 36, 1, 1, 2), SPC).ok());
    {
        TempDir pc;
        Vec tape;
        append_tape_block(tape, TAPE_FLAG_DATA, counting(3000, 1));
        append_tape_block(tape, TAPE_FLAG_DATA, counting(500, 2));
        write_file(pc.file("game.tap"), tape);
        write_file(pc.file("jet.sna"), sna_file(Registers{}, sample_memory(3)));
        VardelVolume volume(rig.sectors(), SPC);
        ASSERT_TRUE(volume.load_table().ok());
        ImportNaming naming;
        struct Refusals : ImportListener {
            std::string texts;
            void refused(const Error& e) override { texts += e.describe() + "; "; }
        } refusals;
        Cat cat;
        ASSERT_EQ(import_files(volume, {pc.file("game.tap"), pc.file("jet.sna")}, naming, refusals, cat).entries, 3)
            << refusals.texts;
    }
    const Vec disk_bytes = rig.device->data();
    VardelVolume volume(rig.sectors(), SPC);
    ASSERT_TRUE(volume.load_table().ok());
    ExportRequest request;
    for (int k = 0; k < VARDEL_COUNT; ++k)
        for (std::uint32_t e = 0; e < volume.read_cat(k)->files().size(); ++e) request.files.push_back({k, e});
    ASSERT_EQ(request.files.size(), 3u);

    auto save = [&](std::uint64_t room, std::map<std::string, Vec>& files) {
        TempDir out;
        FullFolder folder(room);
        ExportRequest r = request;
        r.folder = out.path().string();
        r.create_file = folder.creator();
        ExportReport report = export_files(volume, r);
        EXPECT_EQ(rig.device->data(), disk_bytes);  // only read
        files = folder_of(out.path());
        for (const std::string& name : report.written) EXPECT_TRUE(files.count(name)) << name;
        EXPECT_EQ(files.size(), report.written.size());
        return std::pair{report, folder.used()};
    };

    std::map<std::string, Vec> clean_files;
    const auto [clean, total] = save(UINT64_MAX, clean_files);
    ASSERT_FALSE(clean.error) << clean.error->describe();
    ASSERT_EQ(clean.summary(), "1 TAP, 1 Z80/bin file saved.");

    const std::string full_text = pc_file_error("X", "").text;
    for (std::uint64_t room = 0; room < total; room += room < 10 ? 1 : 523) {
        SCOPED_TRACE("room for " + std::to_string(room) + " bytes");
        std::map<std::string, Vec> files;
        const auto [report, used] = save(room, files);
        ASSERT_TRUE(report.error);
        EXPECT_EQ(report.error->text, full_text);
        // What is there is whole: a snapshot as the clean run writes it, a
        // tape the clean one's blocks up to the one that did not fit.
        EXPECT_NE(files, clean_files);
        for (const auto& [name, data] : files) {
            const Vec& whole = clean_files.at(name);
            if (!name.ends_with(".tap")) {
                EXPECT_EQ(data, whole) << name;
                continue;
            }
            ASSERT_LE(data.size(), whole.size());
            EXPECT_TRUE(std::equal(data.begin(), data.end(), whole.begin())) << name;
            std::size_t end = 0;
            while (end < data.size()) end += 2 + le16(whole, end);
            EXPECT_EQ(end, data.size()) << name << " ends inside a block";
        }
    }
}

}  // namespace
}  // namespace retrodisk
