// Extraction into a PC folder that fills up after each number of bytes in
// turn: the failure is reported in the system's words, no PC file is left
// half written, and the disk is only read.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "atari/atari_texts.h"
#include "atari/extract.h"
#include "support/atari_disks.h"
#include "support/failing_device.h"
#include "support/gemdos_disks.h"

namespace retrodisk {
namespace {

using namespace testing;
using Vec = std::vector<std::uint8_t>;

Vec patterned(std::size_t n, unsigned seed) {
    Vec b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>((i * 31 + seed * 7 + i / 251) & 0xFF);
    return b;
}

struct Failures final : ExtractListener {
    void entry_failed(const Error& error, bool) override { texts.push_back(error.text); }
    std::vector<std::string> texts;
};

// Every regular file below `folder`, by its path relative to it.
std::map<std::string, Vec> tree_of(const std::filesystem::path& folder) {
    std::map<std::string, Vec> files;
    for (const auto& item : std::filesystem::recursive_directory_iterator(folder))
        if (item.is_regular_file())
            files[std::filesystem::relative(item.path(), folder).generic_string()] = read_file(item.path().string());
    return files;
}

TEST(ExtractFaults, AFolderThatFillsUpAfterEachNumberOfBytes) {
    if (!have_fat_tools()) GTEST_SKIP() << "mkfs.fat or mtools missing";
    TempDir dir;
    const std::string disk = dir.file("disk.img");
    const std::map<std::string, Vec> source = {
        {"A.PRG", patterned(3000, 1)}, {"GAMES/B.DAT", patterned(1200, 2)}, {"GAMES/C.TXT", patterned(10, 3)}};
    make_blank_disk(disk, 8192);
    ASSERT_EQ(make_fat16(disk, 0, 8192, "-s 1"), 0);
    must_run("MTOOLS_SKIP_CHECK=1 mmd -i '" + disk + "' ::GAMES");
    for (const auto& [name, data] : source) {
        write_file(dir.file("src"), data);
        must_run("MTOOLS_SKIP_CHECK=1 mcopy -i '" + disk + "' '" + dir.file("src") + "' ::" + name);
    }
    const Vec disk_bytes = read_file(disk);

    // One extraction of the whole root into a fresh folder with `room` bytes.
    auto extract = [&](std::uint64_t room, std::map<std::string, Vec>& tree, Failures& failures) {
        MemoryDevice memory(disk_bytes);
        auto volume = FatVolume::open(memory, 0, 8192, false);
        EXPECT_TRUE(volume);
        Directory root;
        EXPECT_TRUE(root.load_root(**volume));
        TempDir out;
        FullFolder folder(room);
        ExtractOptions options;
        options.create_file = folder.creator();
        const auto positions = root.listed_positions();
        const ExtractSummary summary = extract_entries(**volume, root, {}, positions, out.path(), options, failures);
        EXPECT_EQ(memory.data(), disk_bytes);  // only read
        tree = tree_of(out.path());
        return std::pair{summary, folder.used()};
    };

    std::map<std::string, Vec> tree;
    Failures clean_failures;
    const auto [clean, total] = extract(UINT64_MAX, tree, clean_failures);
    ASSERT_EQ(clean.files, 3u);
    ASSERT_EQ(tree, source);
    ASSERT_EQ(total, 4210u);

    const std::string full_text = atari_texts::file_open_error("X").text;
    for (std::uint64_t room = 0; room < total; room += room < 10 ? 1 : 97) {
        SCOPED_TRACE("room for " + std::to_string(room) + " bytes");
        Failures failures;
        const auto [summary, used] = extract(room, tree, failures);
        EXPECT_GE(summary.failed, 1u);
        EXPECT_LT(summary.files, 3u);
        ASSERT_FALSE(failures.texts.empty());
        for (const std::string& text : failures.texts) EXPECT_EQ(text, full_text);
        // What is there is whole; what is not whole is not there.
        EXPECT_EQ(tree.size(), summary.files);
        for (const auto& [name, data] : tree) EXPECT_EQ(data, source.at(name)) << name;
    }
}

}  // namespace
}  // namespace retrodisk
