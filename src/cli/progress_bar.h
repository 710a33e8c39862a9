// The command line's Observer: a progress bar on stderr (percentage, MB/s,
// time left, redrawn at most ten times a second) when stderr is a
// terminal, and the stop that Ctrl-C or a test asks for.
#pragma once

#include <chrono>
#include <functional>
#include <ostream>
#include <string>

#include "core/progress.h"

namespace retrodisk::cli {

class ProgressBar final : public Observer {
public:
    ProgressBar(std::ostream& err, bool draw, std::function<bool()> stop);
    ~ProgressBar() override { finish(); }
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    void started(std::string_view status) override;
    void advanced(std::uint64_t done, std::uint64_t total, std::uint64_t bytes) override;
    bool stop_requested() override;

    // Ends the bar's line, if one was drawn.
    void finish();
    // Takes the bar off its line, so that a line of output can go there;
    // the next advance draws it again.
    void clear_line();
    // True once a poll has answered "stop".
    bool stopped() const { return stopped_; }

private:
    using Clock = std::chrono::steady_clock;
    void draw(std::uint64_t done, std::uint64_t total, std::uint64_t bytes);

    std::ostream& err_;
    bool draw_;
    std::function<bool()> stop_;
    // The same stop when it is a plain function (Ctrl-C's flag): conversions
    // poll it before every sector, millions of times.
    bool (*plain_stop_)() = nullptr;
    std::string status_;
    Clock::time_point start_{};
    Clock::time_point last_draw_{};
    bool drawn_ = false;
    std::size_t drawn_length_ = 0;
    bool stopped_ = false;
};

// "Reading from drive..." from "Reading from drive... Right click to abort":
// a terminal has no right click.
std::string terminal_status(std::string_view status);

// " 42%  12.3 MB/s  1:05 left", the figures of one redraw.
std::string progress_figures(std::uint64_t done, std::uint64_t total, std::uint64_t bytes, double seconds);

}  // namespace retrodisk::cli
