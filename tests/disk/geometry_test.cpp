#include "disk/geometry.h"

#include <gtest/gtest.h>

namespace retrodisk {
namespace {

struct DefaultCase {
    std::uint64_t count;
    std::int32_t heads;
    std::int32_t cylinders;
};

// Each head count and the first count that takes the next one; below 1000
// the unsigned difference wraps and gives the most heads (an empty drive
// slot, count 0, gets 32 heads and 0 cylinders). Counts of 2^32 and more
// keep 32 heads and all their cylinders.
const DefaultCase DEFAULT_CASES[] = {
    {0, 32, 0},           {999, 32, 0},         {1000, 2, 15},           {34279, 2, 535},
    {34280, 4, 267},      {67047, 4, 523},      {67048, 8, 261},         {263655, 8, 1029},
    {263656, 16, 514},    {525799, 16, 1026},   {525800, 32, 513},       {3987456, 32, 3894},
    {4294967295u, 32, 4194303}, {4294967301ull, 32, 4194304}, {1ull << 40, 32, 1073741824},
};

TEST(DefaultGeometry, HeadsChangeAtTheBoundariesAndCylindersFollow) {
    for (const auto& c : DEFAULT_CASES) {
        const Geometry g = default_geometry(c.count);
        EXPECT_EQ(c.heads, g.heads) << "count " << c.count;
        EXPECT_EQ(32, g.sectors_per_track) << "count " << c.count;
        EXPECT_EQ(c.cylinders, g.cylinders) << "count " << c.count;
    }
}

TEST(Lba, KeepsTheProductAndTranslatesTo32SectorsAnd8Heads) {
    const LbaResult r = lba_translation(63, 16, 1000);
    EXPECT_EQ(1008000u, r.sector_count);
    EXPECT_EQ((Geometry{3937, 8, 32}), r.geometry);
}

TEST(SizeChs, MultipliesTheFieldsWithoutWrapping) {
    struct Case {
        std::int32_t s, h, c;
        std::uint64_t count;
    };
    const Case cases[] = {
        {32, 8, 1000, 256000},
        {32, 8, 0, 0},                // an empty field reads as 0
        {0, 16, 500, 0},
        {255, 255, 65535, 4261413375u},
        {256, 256, 65536, 4294967296ull},  // 2^32 does not wrap to 0
        {-5, 8, 10, 0},                    // a negative field counts as 0
    };
    for (const auto& c : cases) EXPECT_EQ(c.count, chs_sector_count(c.s, c.h, c.c)) << c.s << "/" << c.h << "/" << c.c;
}

}  // namespace
}  // namespace retrodisk
