#include "disk/geometry.h"

#include <gtest/gtest.h>

namespace retrodisk {
namespace {

struct DefaultCase {
    std::uint32_t count;
    std::int32_t heads;
};

// Each head count and the first count that takes the next one; below 1000
// the unsigned difference wraps and gives the most heads (an empty drive
// slot, count 0, gets 32 heads and 0 cylinders).
const DefaultCase DEFAULT_CASES[] = {
    {0, 32},       {999, 32},      {1000, 2},      {34279, 2},      {34280, 4},          {67047, 4},
    {67048, 8},    {263655, 8},    {263656, 16},   {525799, 16},    {525800, 32},        {3987456, 32},
    {4294967295u, 32},
};

TEST(DefaultGeometry, HeadsChangeAtTheBoundariesAndCylindersFollow) {
    for (const auto& c : DEFAULT_CASES) {
        const Geometry g = default_geometry(c.count);
        EXPECT_EQ(c.heads, g.heads) << "count " << c.count;
        EXPECT_EQ(32, g.sectors_per_track) << "count " << c.count;
        EXPECT_EQ(static_cast<std::int32_t>(c.count / (static_cast<std::uint32_t>(c.heads) * 32u)), g.cylinders)
            << "count " << c.count;
    }
}

TEST(Lba, KeepsTheProductAndTranslatesTo32SectorsAnd8Heads) {
    const LbaResult r = lba_translation(63, 16, 1000);
    EXPECT_EQ(1008000u, r.sector_count);
    EXPECT_EQ((Geometry{3937, 8, 32}), r.geometry);
}

TEST(SizeChs, MultipliesTheFieldsIn32Bits) {
    struct Case {
        std::int32_t s, h, c;
        std::uint32_t count;
    };
    const Case cases[] = {
        {32, 8, 1000, 256000},
        {32, 8, 0, 0},                // an empty field reads as 0
        {0, 16, 500, 0},
        {255, 255, 65535, 4261413375u},
        {256, 256, 65536, 0},         // 2^32 wraps
    };
    for (const auto& c : cases) EXPECT_EQ(c.count, chs_sector_count(c.s, c.h, c.c)) << c.s << "/" << c.h << "/" << c.c;
}

}  // namespace
}  // namespace retrodisk
