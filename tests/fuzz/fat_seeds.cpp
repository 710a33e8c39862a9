/*
 * Builds the seed volumes in memory: fat_seed_volume writes the boot-sector fields at their FAT
 * offsets, fills both FAT copies and copies in the root and cluster 2; fat_seed_entry builds one
 * directory entry; word_swapped exchanges byte pairs. Every multi-byte field is stored
 * little-endian.
 */
#include "fuzz/fat_seeds.h"

#include <algorithm>

namespace retrodisk::fuzz {

namespace {
// Low byte first: 512 becomes 00 02.
void put_le16(Seed& s, std::size_t at, std::uint16_t v) {
    s[at] = static_cast<std::uint8_t>(v);
    s[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
}  // namespace

Seed fat_seed_volume(const std::vector<std::pair<std::uint16_t, std::uint16_t>>& links, const Seed& root,
                     const Seed& cluster2) {
    Seed v(SEED_VOLUME_SECTORS * 512, 0);
    put_le16(v, 0x0B, 512);
    v[0x0D] = 1;
    put_le16(v, 0x0E, 1);
    v[0x10] = 2;
    put_le16(v, 0x11, 16);
    put_le16(v, 0x13, SEED_VOLUME_SECTORS);
    v[0x15] = 0xF8;
    put_le16(v, 0x16, 1);
    // One reserved sector, then the two one-sector FATs at bytes 512 and 1024.
    for (std::size_t fat : {512u, 1024u}) {
        v[fat] = 0xF8;
        v[fat + 1] = 0xFF;
        v[fat + 2] = 0xFF;
        v[fat + 3] = 0xFF;
        // Cluster c's entry sits at fat + 2c, so cluster 3 is at byte 518 in the first FAT.
        for (auto [c, next] : links) put_le16(v, fat + 2 * c, next);
    }
    std::copy(root.begin(), root.end(), v.begin() + 1536);
    std::copy(cluster2.begin(), cluster2.end(), v.begin() + 2048);
    return v;
}

Seed fat_seed_entry(const char* name11, std::uint8_t attributes, std::uint16_t cluster, std::uint32_t size) {
    Seed e(32, 0);
    for (int i = 0; i < 11; ++i) e[i] = static_cast<std::uint8_t>(name11[i]);
    e[11] = attributes;
    put_le16(e, 26, cluster);
    for (int i = 0; i < 4; ++i) e[28 + i] = static_cast<std::uint8_t>(size >> (8 * i));
    return e;
}

Seed word_swapped(Seed bytes) {
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
    return bytes;
}

}  // namespace retrodisk::fuzz
