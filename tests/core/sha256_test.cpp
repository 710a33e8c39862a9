/*
 * Checks Sha256 against the published digests and against the sha256sum tool. Each text is fed
 * whole, byte by byte, and in 63- and 65-byte pieces, both with the processor's hash instructions
 * requested and without. hash_of drives update piece by piece, then formats finish with
 * hex_digest. The file test writes generated data and a digest line, then lets sha256sum -c judge
 * the match by its exit code.
 */
#include "core/sha256.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fixtures.h"

namespace retrodisk {
namespace {

// Feeds text in pieces of piece bytes, the last one shorter when the size is not a multiple; a
// piece of 1000000 sends every text here in one update.
std::string hash_of(const std::string& text, std::size_t piece, bool instructions) {
    Sha256 hash(instructions);
    hash.update(Bytes{});  // an empty span without a pointer, as a copy of nothing passes it
    for (std::size_t at = 0; at < text.size(); at += piece) {
        const std::string part = text.substr(at, piece);
        hash.update(Bytes(reinterpret_cast<const std::uint8_t*>(part.data()), part.size()));
    }
    return hex_digest(hash.finish());
}

// The published test vectors, fed whole and in pieces that straddle blocks,
// through the processor's instructions (where it has them) and without.
TEST(Sha256, GivesThePublishedDigests) {
    const struct {
        std::string text;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) {
        for (const std::size_t piece : {std::size_t{1000000}, std::size_t{1}, std::size_t{63}, std::size_t{65}}) {
            // One-byte pieces are used only for the short texts, not for the million-byte one.
            if (piece == 1 && c.text.size() > 1000) continue;
            for (const bool instructions : {true, false})
                EXPECT_EQ(c.digest, hash_of(c.text, piece, instructions))
                    << c.text.size() << " bytes in pieces of " << piece << (instructions ? "" : ", portable");
        }
    }
}

TEST(Sha256, AgreesWithSha256sumOnAFile) {
    if (!testing::have_tool("sha256sum")) GTEST_SKIP() << "sha256sum not installed";
    testing::TempDir dir;
    // 300001 bytes is not a multiple of 64, so the last block is a partial one.
    std::vector<std::uint8_t> bytes(300001);
    std::uint32_t x = 12345;
    // A fixed linear congruential sequence; each byte is taken from the state shifted right by 16,
    // so the data is the same on every run.
    for (auto& b : bytes) b = static_cast<std::uint8_t>((x = x * 1103515245 + 12345) >> 16);
    testing::write_file(dir.file("data"), bytes);
    Sha256 hash;
    hash.update(bytes);
    // The line sha256sum -c reads: the digest, two spaces, then the path. With --status, the tool
    // answers only through its exit code, which is 0 when every listed file matches.
    const std::string line = hex_digest(hash.finish()) + "  " + dir.file("data") + "\n";
    testing::write_file(dir.file("data.sha256"), std::vector<std::uint8_t>(line.begin(), line.end()));
    EXPECT_EQ(0, testing::run("sha256sum -c --status " + dir.file("data.sha256")));
}

}  // namespace
}  // namespace retrodisk
