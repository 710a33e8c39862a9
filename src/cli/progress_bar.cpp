/*
 * Draws a one-line progress bar on stderr and redraws it in place with a carriage return: the
 * status text, a 25-cell bar, the percent done, MB/s and the time left. started sets the status
 * and the clock; advanced draws at most once per 100 ms, except the first drawing and the one at
 * completion. finish ends the line with a newline, and clear_line blanks it. stop_requested polls
 * the stop function given at construction and keeps a yes once it has one. Nothing is drawn unless
 * the bar was made with `draw` true.
 */
#include "cli/progress_bar.h"

#include <cstdio>

namespace retrodisk::cli {
namespace {

constexpr auto REDRAW_INTERVAL = std::chrono::milliseconds(100);
constexpr int BAR_CELLS = 25;

std::string clock_text(std::uint64_t seconds) {
    char text[32];
    // An hour or more shows as H:MM:SS, less as M:SS: 3725 s gives "1:02:05", 125 s gives "2:05".
    if (seconds >= 3600)
        std::snprintf(text, sizeof text, "%u:%02u:%02u", static_cast<unsigned>(seconds / 3600),
                      static_cast<unsigned>(seconds / 60 % 60), static_cast<unsigned>(seconds % 60));
    else
        std::snprintf(text, sizeof text, "%u:%02u", static_cast<unsigned>(seconds / 60),
                      static_cast<unsigned>(seconds % 60));
    return text;
}

}  // namespace

std::string terminal_status(std::string_view status) {
    // The window's abort hint and everything after it are cut from the status.
    const std::size_t at = status.find(" Right click to abort");
    if (at != std::string_view::npos) status = status.substr(0, at);
    return std::string(status);
}

std::string progress_figures(std::uint64_t done, std::uint64_t total, std::uint64_t bytes, double seconds) {
    // A total of 0 counts as 100%, done past the total is capped at 100%, and otherwise the
    // percent is rounded down: 1 of 3 gives 33.
    const unsigned percent = total == 0 ? 100u : static_cast<unsigned>(done >= total ? 100 : done * 100 / total);
    char text[96];
    // The rate is in MiB per second of elapsed time, and 0 before any time has passed.
    const double rate = seconds > 0 ? static_cast<double>(bytes) / 1048576.0 / seconds : 0.0;
    std::string left = "--:--";
    // The time left scales the elapsed time by what remains: 25 of 100 done in 10 s gives 10 * 75
    // / 25 = 30 s, "0:30". With nothing done, done past the total, or no time passed, it stays
    // "--:--".
    if (done > 0 && done <= total && seconds > 0)
        left = clock_text(static_cast<std::uint64_t>(seconds * static_cast<double>(total - done) /
                                                     static_cast<double>(done)));
    std::snprintf(text, sizeof text, "%3u%%  %.1f MB/s  %s left", percent, rate, left.c_str());
    return text;
}

ProgressBar::ProgressBar(std::ostream& err, bool draw, std::function<bool()> stop)
    : err_(err), draw_(draw), stop_(std::move(stop)) {
    // When the stop function wraps a plain function pointer, that pointer is kept and called
    // directly.
    if (auto* const* plain = stop_.target<bool (*)()>()) plain_stop_ = *plain;
}

void ProgressBar::started(std::string_view status) {
    status_ = terminal_status(status);
    // last_draw_ is reset with the clock, so the first advance after a start is drawn.
    start_ = Clock::now();
    last_draw_ = {};
}

void ProgressBar::advanced(std::uint64_t done, std::uint64_t total, std::uint64_t bytes) {
    if (!draw_) return;
    const auto now = Clock::now();
    // Redraws closer than 100 ms apart are skipped, except while nothing is drawn yet or once done
    // reaches the total, so the final state is always shown.
    if (drawn_ && done < total && now - last_draw_ < REDRAW_INTERVAL) return;
    last_draw_ = now;
    draw(done, total, bytes);
}

void ProgressBar::draw(std::uint64_t done, std::uint64_t total, std::uint64_t bytes) {
    const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
    // The cells filled scale done to 25, rounded down: 50 of 200 fills 50 * 25 / 200 = 6 cells; a
    // total of 0 fills all of them.
    const int filled = total == 0 ? BAR_CELLS : static_cast<int>((done >= total ? total : done) * BAR_CELLS / total);
    std::string bar = "[" + std::string(static_cast<std::size_t>(filled), '#') +
                      std::string(static_cast<std::size_t>(BAR_CELLS - filled), '.') + "]";
    std::string line = status_ + " " + bar + " " + progress_figures(done, total, bytes, seconds);
    const std::size_t length = line.size();
    if (length < drawn_length_) line.append(drawn_length_ - length, ' ');  // cover a longer previous line
    // The length recorded is the unpadded one, so the next line is padded only as far as this text
    // reached.
    drawn_length_ = length;
    err_ << "\r" << line << std::flush;
    drawn_ = true;
}

bool ProgressBar::stop_requested() {
    // Once a stop is seen it is kept, and the stop function is not called again.
    if (!stopped_ && (plain_stop_ ? plain_stop_() : stop_ && stop_())) stopped_ = true;
    return stopped_;
}

void ProgressBar::clear_line() {
    if (!drawn_) return;
    // The line is overwritten with spaces and the cursor returned to its start, so the next output
    // begins there.
    err_ << "\r" << std::string(drawn_length_, ' ') << "\r" << std::flush;
    drawn_ = false;
    drawn_length_ = 0;
}

void ProgressBar::finish() {
    // The newline is written only when a bar is on screen, so the last bar stays visible and the
    // next output starts below it.
    if (drawn_) err_ << "\n" << std::flush;
    drawn_ = false;
    drawn_length_ = 0;
}

}  // namespace retrodisk::cli
