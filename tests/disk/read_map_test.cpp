// The map of a read that can be taken up again, and the read of chosen runs
// of a span through the copy loop, with a device that fails chosen sectors.
#include <gtest/gtest.h>

#include <set>

#include "disk/read_map.h"
#include "support/fixtures.h"
#include "support/imaging_support.h"

namespace retrodisk::testing {
namespace {

using Data = std::vector<std::uint8_t>;

MapHeader header(std::uint64_t count) { return {"/dev/sdz", HDF, 100, count}; }

TEST(ReadMap, MarksRunsAndReadsItsOwnText) {
    ReadMap map(header(1000));
    map.mark(0, 300, SectorStatus::Read);
    map.mark(300, 200, SectorStatus::Read);  // joins the run before it
    map.mark(120, 2, SectorStatus::Failed);
    map.mark(999, 5, SectorStatus::Failed);  // cut at the span's end
    map.mark(121, 1, SectorStatus::Read);
    const std::string text = map.text();
    EXPECT_EQ(text,
              "# retrodisk read map\nsource: /dev/sdz\nformat: hdf\nstart: 100\ncount: 1000\n"
              "100 120 read\n220 1 failed\n221 379 read\n600 499 missing\n1099 1 failed\n");
    EXPECT_EQ(map.to_read(), (std::vector<SectorRange>{{120, 1}, {500, 500}}));
    EXPECT_EQ(map.sectors(SectorStatus::Read), 499u);
    EXPECT_EQ(map.sectors(SectorStatus::Failed), 2u);
    EXPECT_EQ(map.sectors(SectorStatus::Missing), 499u);

    const auto again = ReadMap::parse(text, "m.map");
    ASSERT_TRUE(again.ok()) << again.error().describe();
    EXPECT_EQ(again->header(), map.header());
    EXPECT_EQ(again->text(), text);
}

TEST(ReadMap, RefusesATextThatIsNoWholeMap) {
    const std::string head = "# retrodisk read map\nsource: a b.img\nformat: raw\nstart: 0\ncount: 10\n";
    const struct {
        std::string text;
        const char* says;
    } cases[] = {
        {"hello\n", "m.map: not a map of a read"},
        {"# retrodisk read map\nsource: x\nformat: fat\nstart: 0\ncount: 10\n0 10 read\n", "line 5: a header value"},
        {"# retrodisk read map\nsource: x\nstart: 0\n", "line 3: no \"format: \" line"},
        {head + "0 4 read\n5 5 read\n", "line 7: the runs must follow"},
        {head + "0 4 read\n4 7 missing\n", "line 7: the runs must follow"},
        {head + "0 4 read\n4 6 lost\n", "line 7: not FIRST COUNT STATUS"},
        {head + "0 4 read\n", "the runs end at sector 4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto map = ReadMap::parse(c.text, "m.map");
        ASSERT_FALSE(map.ok());
        EXPECT_EQ(map.error().text, "Read map unusable.");
        EXPECT_NE(map.error().detail.find(c.says), std::string::npos) << map.error().detail;
    }
    EXPECT_TRUE(ReadMap::parse(head + "0 4 read\n4 6 failed\n", "m.map").ok());
}

// A card whose chosen sectors fail, and which notes every sector it was
// asked for.
class BadSectorsDevice final : public BlockDevice {
public:
    explicit BadSectorsDevice(Data bytes) : inner_(std::move(bytes)) {}
    Result<std::size_t> read_at(std::uint64_t offset, MutableBytes into) override {
        for (std::uint64_t s = offset / 512; s < (offset + into.size() + 511) / 512; ++s) asked.insert(s);
        const auto bad = bad_sectors.lower_bound(offset / 512);
        if (bad != bad_sectors.end() && *bad < (offset + into.size() + 511) / 512)
            return Error{"Read failed.", "Error", MessageIcon::Error, "bad sector"};
        return inner_.read_at(offset, into);
    }
    Result<std::size_t> write_at(std::uint64_t offset, Bytes from) override { return inner_.write_at(offset, from); }
    Result<std::uint64_t> size() override { return inner_.size(); }
    bool takes_large_transfers() override { return true; }

    std::set<std::uint64_t> bad_sectors;
    std::set<std::uint64_t> asked;

private:
    MemoryDevice inner_;
};

// A read stopped part way leaves a map whose second run reads only what is
// missing or failed; once the card gives the failed sectors, a third run
// reads those alone and the image is whole.
TEST(ReadOfChosenRuns, TakesUpOnlyTheMissingAndFailedSectors) {
    constexpr std::uint64_t SECTORS = 5000;
    const Data card = patterned_bytes(SECTORS * 512);
    BadSectorsDevice source(card);
    source.bad_sectors = {10, 11, 2000, 4990};
    MemoryDevice target;
    ReadMap map({"card", RAW, 0, SECTORS});

    ReadRequest request{RAW, false, 0, SECTORS, {}};
    request.log = &map;
    RecordingObserver stops(1);  // before the 5th chunk: sectors 0 to 1023 are done
    const ImagingOutcome first = read_to_image(source, target, request, stops);
    EXPECT_TRUE(first.stopped);
    ASSERT_GT(map.sectors(SectorStatus::Missing), 0u);
    EXPECT_EQ(map.sectors(SectorStatus::Failed), 2u);  // 10 and 11: the stop came before 2000
    EXPECT_EQ(map.sectors(SectorStatus::Read) + 2, first.done);

    const auto check_asked_only = [&](const std::vector<SectorRange>& runs) {
        for (const std::uint64_t s : source.asked) {
            bool inside = false;
            for (const SectorRange& r : runs) inside = inside || (s >= r.first && s < r.first + r.count);
            EXPECT_TRUE(inside) << "sector " << s << " was read again";
        }
    };
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "second run" : "third run, the card mended");
        if (run == 1) source.bad_sectors.clear();
        const std::vector<SectorRange> runs = map.to_read();
        source.asked.clear();
        request.only = runs;
        RecordingObserver quiet;
        const ImagingOutcome again = read_to_image(source, target, request, quiet);
        EXPECT_FALSE(again.stopped);
        EXPECT_FALSE(again.failure.has_value());
        check_asked_only(runs);
        for (const SectorRange& r : runs)
            for (std::uint64_t s = r.first; s < r.first + r.count; ++s) EXPECT_TRUE(source.asked.count(s)) << s;
        EXPECT_EQ(map.sectors(SectorStatus::Missing), 0u);
        EXPECT_EQ(map.sectors(SectorStatus::Failed), run == 0 ? 4u : 0u);
    }
    EXPECT_BYTES_EQ(card, target.data());
}

}  // namespace
}  // namespace retrodisk::testing
