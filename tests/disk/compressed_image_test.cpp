// Compressed images through the one copy loop: round trips through gzip and
// zstd with RAW, HDF and HDF 256 inside, checked by the field's own tools;
// our reader on files those tools made; broken and cut files.
#include <gtest/gtest.h>

#include <filesystem>

#include "disk/compressed_image.h"
#include "disk/hdf.h"
#include "platform/file_device.h"
#include "support/fixtures.h"
#include "support/imaging_support.h"

namespace retrodisk::testing {
namespace {

using Data = std::vector<std::uint8_t>;

// A disk of a few MiB that compresses as cards do: patterned data, then a
// long run of zeros, then more data.
Data card_bytes() {
    Data disk = patterned_bytes(1200 * 512, 7);
    disk.resize(6000 * 512, 0);
    const Data tail = patterned_bytes(800 * 512, 9);
    disk.insert(disk.end(), tail.begin(), tail.end());
    return disk;
}

std::unique_ptr<CompressingTarget> compressing_file(const std::string& path, Compression kind,
                                                    std::optional<std::uint64_t> expected = std::nullopt) {
    auto file = open_device(path, OpenMode::Create);
    EXPECT_TRUE(file.ok());
    auto target = compressing_target(std::move(*file), path, kind, std::nullopt, expected);
    EXPECT_TRUE(target.ok());
    return std::move(*target);
}

std::unique_ptr<DecompressingSource> decompressing_file(const std::string& path) {
    auto file = open_device(path, OpenMode::Read);
    EXPECT_TRUE(file.ok()) << path;
    auto source = decompressing_source(std::move(*file), path, compression_of_name(path));
    EXPECT_TRUE(source.ok());
    return std::move(*source);
}

// Everything a decompressing source gives, read in pieces of `piece` bytes.
Result<Data> read_all(DecompressingSource& source, std::size_t piece = 1 << 16) {
    Data all, buffer(piece);
    for (;;) {
        auto got = source.read_at(all.size(), buffer);
        if (!got) return got.error();
        if (*got == 0) return all;
        all.insert(all.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(*got));
    }
}

struct Codec {
    Compression kind;
    const char* extension;
    const char* test_command;  // the tool's own integrity check
    const char* decompress;    // to stdout
};
const Codec CODECS[] = {
    {Compression::Gzip, ".gz", "gzip -t", "gzip -dc"},
    {Compression::Zstd, ".zst", "zstd -q -t", "zstd -q -dc"},
};

const char* tool_of(const Codec& codec) { return codec.kind == Compression::Gzip ? "gzip" : "zstd"; }

// A read into each compressed form and a write back from it give the disk's
// bytes; the tool reads the image as we would write it plain.
TEST(CompressedImage, RoundTripsThroughEveryFormAndTheToolsAgree) {
    const Data disk = card_bytes();
    const std::uint64_t sectors = disk.size() / 512;
    const ImageFormat formats[] = {RAW, HDF, HDF256};
    for (const Codec& codec : CODECS) {
        if (!have_tool(tool_of(codec))) GTEST_SKIP() << tool_of(codec) << " not installed";
        for (ImageFormat format : formats) {
            SCOPED_TRACE(std::string(codec.extension) + " format " + std::to_string(format));
            TempDir dir;
            const std::string plain = dir.file("card.img");
            const std::string packed = plain + codec.extension;
            ReadRequest request;
            request.format = format;
            request.sector_count = sectors;
            request.geometry = Geometry{100, 4, 32};
            {
                MemoryDevice drive(disk);
                auto file = open_device(plain, OpenMode::Create);
                ASSERT_TRUE(file.ok());
                ASSERT_FALSE(read_to_image(drive, **file, request, quiet_observer()).failure);
            }
            MemoryDevice drive(disk);
            auto target = compressing_file(packed, codec.kind, expected_image_bytes(drive, request));
            ImagingOutcome read = read_to_image(drive, *target, request, quiet_observer());
            finish_compressed(*target, read);
            ASSERT_FALSE(read.failure) << read.failure->describe();
            EXPECT_EQ(read.done, sectors);

            EXPECT_EQ(0, run(std::string(codec.test_command) + " " + packed));
            EXPECT_EQ(0, run(std::string(codec.decompress) + " " + packed + " | cmp - " + plain));

            auto source = decompressing_file(packed);
            MemoryDevice back(disk.size());
            back.set_fixed_size(true);
            WriteRequest write;
            write.format = format;
            write.sector_count = UINT64_MAX;
            const ImagingOutcome wrote = write_from_image(*source, back, write, quiet_observer());
            ASSERT_FALSE(wrote.failure) << wrote.failure->describe();
            const Data expected = format == HDF256 ? spread_even(even_bytes(disk)) : disk;
            EXPECT_BYTES_EQ(expected, back.data());
            EXPECT_EQ(wrote.data_sha256, read.data_sha256);
            // The written span read back through the same source, from its start again.
            EXPECT_TRUE(verify_written(*source, back, write, wrote.done, quiet_observer()).ok());
        }
    }
}

// Text-like bytes that deflate shrinks: words from a small vocabulary.
Data wordy_bytes(std::size_t count, std::uint32_t seed) {
    static const char* const WORDS[] = {"sector ", "cluster ", "PARTITION ", "root ", "0x1F ", "\r\n", "FAT16 "};
    const Data picks = patterned_bytes(count, seed);
    Data bytes;
    for (std::size_t i = 0; bytes.size() < count; ++i) {
        const std::string word = WORDS[picks[i % picks.size()] % 7];
        bytes.insert(bytes.end(), word.begin(), word.end());
    }
    bytes.resize(count);
    return bytes;
}

// What looks random is stored rather than searched: the file stays within
// 2 % of what gzip -6 makes of the same bytes, whatever mix of random,
// compressible and zero bytes, in pieces that do not line up with ours or
// with a member's 4 MiB; gzip reads it whole.
TEST(CompressedImage, GzipStoresWhatDoesNotCompressAndStaysAsSmallAsGzip) {
    if (!have_tool("gzip")) GTEST_SKIP() << "gzip not installed";
    const Data random = patterned_bytes(3u << 20, 3);
    const Data wordy = wordy_bytes(3u << 20, 4);
    Data mixed;
    for (std::size_t at = 0, k = 0; at < random.size(); at += 100001, ++k) {
        const std::size_t n = std::min<std::size_t>(100001, random.size() - at);
        const Data& from = k % 3 == 0 ? random : wordy;
        mixed.insert(mixed.end(), from.begin() + static_cast<std::ptrdiff_t>(at),
                     from.begin() + static_cast<std::ptrdiff_t>(at + n));
        if (k % 5 == 4) mixed.resize(mixed.size() + 70000, 0);
    }
    const struct {
        const char* name;
        const Data& bytes;
    } cases[] = {{"random", random}, {"wordy", wordy}, {"mixed", mixed}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        write_file(dir.file("a.img"), c.bytes);
        const std::string packed = dir.file("a.img.gz");
        {
            auto target = compressing_file(packed, Compression::Gzip);
            for (std::size_t at = 0; at < c.bytes.size(); at += 65536 + 512) {
                const std::size_t n = std::min<std::size_t>(65536 + 512, c.bytes.size() - at);
                ASSERT_TRUE(target->write_at(at, Bytes(c.bytes.data() + at, n)).ok());
            }
            ASSERT_TRUE(target->finish().ok());
        }
        EXPECT_EQ(0, run("gzip -t " + packed));
        EXPECT_EQ(0, run("gzip -dc " + packed + " | cmp - " + dir.file("a.img")));
        ASSERT_EQ(0, run("gzip -6 -c " + dir.file("a.img") + " > " + dir.file("theirs.gz")));
        const double ours = static_cast<double>(std::filesystem::file_size(packed));
        const double theirs = static_cast<double>(std::filesystem::file_size(dir.file("theirs.gz")));
        EXPECT_LE(ours / theirs, 1.02) << ours << " bytes against gzip's " << theirs;
    }
}

// A zstd stream that ends short of the size its frame header announced (a
// read stopped, a source that ended early) gets the size it holds in the
// header, in whichever width the header gave it: zstd and our reader take
// the file whole, and the file's own hash is that of the corrected file.
TEST(CompressedImage, ZstdFrameEndedShortOfItsAnnouncedSizeIsCorrected) {
    if (!have_tool("zstd") || !have_tool("sha256sum")) GTEST_SKIP() << "zstd or sha256sum not installed";
    const struct {
        std::uint64_t announced;
        std::size_t given;
    } cases[] = {{3u << 20, 1u << 20}, {100000, 5000}, {60000, 300}, {200, 100}, {5u << 20, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.given << " of " << c.announced << " bytes");
        TempDir dir;
        const std::string packed = dir.file("short.img.zst");
        const Data data = patterned_bytes(c.given, 5);
        {
            auto target = compressing_file(packed, Compression::Zstd, c.announced);
            target->hash_the_file();
            if (c.given > 0) {
                ASSERT_TRUE(target->write_at(0, data).ok());
            }
            const auto ended = target->finish();
            ASSERT_TRUE(ended.ok()) << ended.error().describe();
            ASSERT_TRUE(target->file_sha256());
            EXPECT_EQ(0, run("cd " + dir.path().string() + " && echo '" + hex_digest(*target->file_sha256()) +
                             "  short.img.zst' | sha256sum -c --status"));
        }
        EXPECT_EQ(0, run("zstd -q -t " + packed));
        auto source = decompressing_file(packed);
        EXPECT_TRUE(source->size_in_headers());
        const auto size = source->size();
        ASSERT_TRUE(size.ok());
        EXPECT_EQ(*size, c.given);
        const auto all = read_all(*source);
        ASSERT_TRUE(all.ok()) << all.error().describe();
        EXPECT_BYTES_EQ(data, *all);
    }
}

// Files made by the tools: one stream, several members or frames (pigz,
// zstd -T0 on a large input, files put together with cat), and frames
// without their content size, which are measured by decoding.
TEST(CompressedImage, ReadsWhatTheToolsMake) {
    const Data disk = card_bytes();
    const Data twice = joined(disk, disk);
    const struct {
        const char* tool;
        const char* name;
        const char* command;  // makes NAME from a.img (and twice: b.img)
        bool doubled;
        bool size_in_headers;
    } cases[] = {
        {"gzip", "g.gz", "gzip -c a.img > g.gz", false, false},
        {"gzip", "gg.gz", "gzip -c a.img > x.gz && gzip -1 -c a.img > y.gz && cat x.gz y.gz > gg.gz", true, false},
        {"pigz", "p.gz", "pigz -p 2 -b 128 -c a.img > p.gz", false, false},
        {"zstd", "z.zst", "zstd -q -T0 -c a.img > z.zst", false, true},
        {"zstd", "zz.zst", "zstd -q -c a.img > x.zst && zstd -q -19 -c a.img > y.zst && cat x.zst y.zst > zz.zst", true,
         true},
        {"zstd", "n.zst", "cat a.img | zstd -q --no-content-size -c > n.zst", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!have_tool(c.tool)) continue;
        TempDir dir;
        write_file(dir.file("a.img"), disk);
        ASSERT_EQ(0, run("cd " + dir.path().string() + " && " + c.command));
        auto source = decompressing_file(dir.file(c.name));
        EXPECT_EQ(source->size_in_headers(), c.size_in_headers);
        const auto size = source->size();
        ASSERT_TRUE(size.ok()) << size.error().describe();
        EXPECT_EQ(*size, (c.doubled ? twice : disk).size());
        const auto all = read_all(*source, 4096 * 3 + 512);
        ASSERT_TRUE(all.ok()) << all.error().describe();
        EXPECT_BYTES_EQ(c.doubled ? twice : disk, *all);
    }
}

// A cut or damaged file is an error that names it, never data taken for
// the image's; a write from it fails.
TEST(CompressedImage, BrokenOrCutFilesAreErrorsNamingTheFile) {
    const Data disk = card_bytes();
    for (const Codec& codec : CODECS) {
        if (!have_tool(tool_of(codec))) continue;
        TempDir dir;
        write_file(dir.file("a.img"), disk);
        const std::string whole = dir.file(std::string("a.img") + codec.extension);
        ASSERT_EQ(0, run(std::string(tool_of(codec)) + " -q -c " + dir.file("a.img") + " > " + whole));
        const Data packed = read_file(whole);
        Data damaged = packed;
        damaged[damaged.size() / 2] ^= 0x55;
        const struct {
            const char* name;
            Data bytes;
        } cases[] = {
            {"cut", Data(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(packed.size() * 2 / 3))},
            {"end-cut", Data(packed.begin(), packed.end() - 3)},
            {"damaged", damaged},
            {"empty", Data{}},
            {"trailing", joined(packed, Data(100, 0x41))},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(codec.extension) + " " + c.name);
            const std::string path = dir.file(std::string(c.name) + codec.extension);
            write_file(path, c.bytes);
            auto source = decompressing_file(path);
            const auto all = read_all(*source);
            ASSERT_FALSE(all.ok());
            EXPECT_NE(all.error().detail.find(path), std::string::npos) << all.error().detail;

            auto again = decompressing_file(path);
            MemoryDevice back(disk.size());
            WriteRequest write;
            write.sector_count = disk.size() / 512;
            const ImagingOutcome wrote = write_from_image(*again, back, write, quiet_observer());
            EXPECT_TRUE(wrote.failure.has_value());
            EXPECT_LT(wrote.done, disk.size() / 512);
        }
    }
}

// A compressed target takes its bytes in order only, and nothing after its end.
TEST(CompressedImage, TargetTakesBytesInOrderOnly) {
    for (const Codec& codec : CODECS) {
        SCOPED_TRACE(codec.extension);
        TempDir dir;
        const std::string path = dir.file(std::string("t.img") + codec.extension);
        auto target = compressing_file(path, codec.kind);
        const Data bytes = patterned_bytes(1024);
        ASSERT_TRUE(target->write_at(0, bytes).ok());
        const auto skipped = target->write_at(2048, bytes);
        ASSERT_FALSE(skipped.ok());
        EXPECT_NE(skipped.error().detail.find("in order only"), std::string::npos) << skipped.error().detail;
        EXPECT_FALSE(target->write_at(0, bytes).ok());
        ASSERT_TRUE(target->write_at(1024, bytes).ok());
        ASSERT_TRUE(target->finish().ok());
        EXPECT_FALSE(target->write_at(2048, bytes).ok());
        auto source = decompressing_file(path);
        const auto all = read_all(*source);
        ASSERT_TRUE(all.ok());
        EXPECT_BYTES_EQ(joined(bytes, bytes), *all);
    }
}

TEST(CompressedImage, NamesAndMagic) {
    EXPECT_EQ(compression_of_name("card.IMG.GZ"), Compression::Gzip);
    EXPECT_EQ(compression_of_name("/x/card.hdf.Zst"), Compression::Zstd);
    EXPECT_EQ(compression_of_name("card.gzip"), Compression::None);
    EXPECT_EQ(compression_of_name("zst"), Compression::None);
    const Data gz = {0x1F, 0x8B, 8, 0};
    const Data zst = {0x28, 0xB5, 0x2F, 0xFD};
    EXPECT_EQ(magic_of(gz), MagicOf::Gzip);
    EXPECT_EQ(magic_of(zst), MagicOf::Zstd);
    EXPECT_EQ(magic_of(Data{'R', 'S', '-', 'I'}), MagicOf::Neither);
}

}  // namespace
}  // namespace retrodisk::testing
