// The window's observer: status text, progress bar and the right-click poll.
#include <gtest/gtest.h>

#include "ui/memory_ui.h"
#include "ui/ui_observer.h"

namespace retrodisk::ui {
namespace {

TEST(UiObserver, ShowsTheStatusStepsTheBarAndPolls) {
    // Runs once with a progress bar and once without, so the status text and the stop polling are
    // checked the same way in both cases.
    for (bool bar : {true, false}) {
        MemoryUi ui;
        ui.progress_available = bar;
        // The UI reports the right click at its second poll, so the first stop_requested call
        // answers false and the second true.
        ui.right_click_at_poll = 2;
        UiObserver observer(ui, 1023);
        observer.started("Reading from drive... Right click to abort");
        ProgressMarks marks(observer, 100);
        for (int done = 1; done <= 100; ++done) marks.after_step(static_cast<std::uint64_t>(done), 0);

        EXPECT_EQ(ui.text(1023), "Reading from drive... Right click to abort");
        // With a bar, 100 steps set it once to 0 and step it 49 times; without a bar, neither list
        // is touched.
        EXPECT_EQ(ui.progress_sets, bar ? std::vector<int>{0} : std::vector<int>{});
        EXPECT_EQ(ui.progress_steps, bar ? 49 : 0);
        EXPECT_FALSE(observer.stop_requested());
        EXPECT_TRUE(observer.stop_requested());
        EXPECT_TRUE(observer.stop_requested());  // stays stopped, no further polls
        // Two polls in all, which shows the third stop_requested call never reached the UI.
        EXPECT_EQ(ui.polls, 2);
    }
}

}  // namespace
}  // namespace retrodisk::ui
