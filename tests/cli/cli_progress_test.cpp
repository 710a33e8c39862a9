// The terminal progress bar: its figures, its throttle, its stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "cli/progress_bar.h"

namespace retrodisk::cli {
namespace {

// Each case traces one result. {50, 100, 10 MiB, 2 s} gives 50%, 10 MiB / 2 s = 5.0 MB/s, and the
// other half at that pace takes 0:02. {1, 3, 1 MiB, 65 s} gives 33% and 65 s per unit, so 2 units
// left is 130 s, shown as 2:10. {1, 2, 0, 4000 s} passes an hour, so 1:06:40 appears. With nothing
// done there is no pace and the time shows "--:--". A total of 0 counts as 100%.
TEST(CliProgress, Figures) {
    const struct {
        std::uint64_t done, total, bytes;
        double seconds;
        std::string text;
    } cases[] = {
        {0, 100, 0, 0.0, "  0%  0.0 MB/s  --:-- left"},
        {50, 100, 10u << 20, 2.0, " 50%  5.0 MB/s  0:02 left"},
        {1, 3, 1u << 20, 65.0, " 33%  0.0 MB/s  2:10 left"},
        {1, 2, 0, 4000.0, " 50%  0.0 MB/s  1:06:40 left"},
        {100, 100, 100u << 20, 10.0, "100%  10.0 MB/s  0:00 left"},
        {0, 0, 0, 1.0, "100%  0.0 MB/s  --:-- left"},
    };
    for (const auto& c : cases) EXPECT_EQ(progress_figures(c.done, c.total, c.bytes, c.seconds), c.text);
}

// Only the trailing "Right click to abort" phrase and the space after it are cut. A status without
// the phrase passes unchanged.
TEST(CliProgress, StatusWithoutTheRightClick) {
    EXPECT_EQ(terminal_status("Reading from drive... Right click to abort"), "Reading from drive...");
    EXPECT_EQ(terminal_status("Writing to file... Right click to abort "), "Writing to file...");
    EXPECT_EQ(terminal_status("Creating image file..."), "Creating image file...");
}

TEST(CliProgress, RedrawsAreThrottledAndTheLastOneShown) {
    std::ostringstream err;
    {
        ProgressBar bar(err, true, nullptr);
        bar.started("Reading from drive... Right click to abort");
        // This makes 999 small steps before the last one, so the '\r' count below shows whether
        // redraws are throttled.
        for (std::uint64_t done = 1; done < 1000; ++done) bar.advanced(done, 1000, done * 512);
        bar.advanced(1000, 1000, 512000);
        EXPECT_FALSE(bar.stop_requested());
    }
    // The text is read only after the bar's scope has closed, so the closing newline written at
    // the end is included.
    const std::string text = err.str();
    EXPECT_LE(std::count(text.begin(), text.end(), '\r'), 3) << text;  // not one per step
    EXPECT_NE(text.find("Reading from drive... [#########################] 100%"), std::string::npos) << text;
    EXPECT_EQ(text.find("Right click"), std::string::npos);
    EXPECT_EQ(text.back(), '\n');

    std::ostringstream quiet;
    int asked = 0;
    // The bar is hidden, so nothing may reach `quiet`. The callback answers yes from its second
    // call on. The first stop_requested must see false, so advanced must not consult the callback.
    ProgressBar hidden(quiet, false, [&] { return ++asked >= 2; });
    hidden.advanced(1, 2, 512);
    EXPECT_FALSE(hidden.stop_requested());
    EXPECT_TRUE(hidden.stop_requested());
    EXPECT_TRUE(hidden.stopped());
    hidden.finish();
    EXPECT_EQ(quiet.str(), "");
}

}  // namespace
}  // namespace retrodisk::cli
