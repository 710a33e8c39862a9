// The hashes an imaging operation computes as its bytes pass, on a thread
// beside the copy: the same digests as one hash of the whole, however the
// copy hands its bytes over.
#include "disk/hashing_tap.h"

#include <gtest/gtest.h>

#include <vector>

namespace retrodisk {
namespace {

std::vector<std::uint8_t> pattern(std::size_t n) {
    std::vector<std::uint8_t> bytes(n);
    std::uint32_t x = 2024;
    for (auto& b : bytes) b = static_cast<std::uint8_t>((x = x * 1103515245 + 12345) >> 16);
    return bytes;
}

Sha256Digest whole_hash(Bytes front, Bytes data) {
    Sha256 hash;
    hash.update(front);
    hash.update(data);
    return hash.finish();
}

// Copies shorter than one piece (hashed on the caller's thread), exactly
// whole pieces, and many more than the pieces in hand, in transfers that
// straddle the pieces' edges; with the file's hash and an HDF header too.
TEST(HashingTap, GivesTheDigestsOfTheWholeHowEverTheBytesCome) {
    const struct {
        std::size_t bytes;
        std::size_t transfer;
    } cases[] = {{0, 1}, {700 * 512, 128 * 1024}, {4u << 20, 1u << 20}, {(13u << 20) + 333, 131072 + 17},
                 {(9u << 20) + 5, 3u << 20}};
    const auto header = pattern(128);
    for (const auto& c : cases) {
        const auto data = pattern(c.bytes);
        for (const bool with_file : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.bytes << " bytes in transfers of " << c.transfer
                                            << (with_file ? ", with the file's hash" : ""));
            HashingTap tap;
            if (with_file) tap.hash_file_too(header);
            for (std::size_t at = 0; at < data.size(); at += c.transfer)
                tap.passed(Bytes(data.data() + at, std::min(c.transfer, data.size() - at)));
            ImagingOutcome out;
            tap.finish(out);
            ASSERT_TRUE(out.data_sha256);
            EXPECT_EQ(*out.data_sha256, whole_hash({}, data));
            EXPECT_EQ(out.file_sha256.has_value(), with_file);
            if (with_file) {
                EXPECT_EQ(*out.file_sha256, whole_hash(header, data));
            }
        }
    }
}

// A copy that ends early (a failure, a stop) drops its tap without asking
// for the hashes; the thread it started ends with it.
TEST(HashingTap, EndsItsThreadWhenDroppedUnfinished) {
    const auto data = pattern(6u << 20);
    HashingTap tap;
    tap.passed(data);
}

}  // namespace
}  // namespace retrodisk
