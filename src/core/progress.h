// Progress and cancel for long operations.
//
// Long operations take an Observer. They report progress in the house
// convention (a bar of 50 cells, one step per 2 percent, see ProgressMarks),
// report raw counts for displays that show speed and time left, and ask
// `stop_requested()` at their poll points (the right-click abort in the
// windows, Ctrl-C on the command line, a chosen step in tests).
#pragma once

#include <cstdint>
#include <string_view>

namespace retrodisk {

class Observer {
public:
    virtual ~Observer() = default;
    // A long operation starts: the status text while it runs, the bar at 0.
    virtual void started(std::string_view /*status*/) {}
    // One cell of the 50-cell bar.
    virtual void step() {}
    // Units done of total and bytes moved so far, after each loop step.
    virtual void advanced(std::uint64_t /*done*/, std::uint64_t /*total*/, std::uint64_t /*bytes*/) {}
    // The poll: true stops the operation after the current step.
    virtual bool stop_requested() { return false; }
};

// An Observer that sees nothing and never stops.
inline Observer& quiet_observer() {
    static Observer quiet;
    return quiet;
}

// The progress convention: the next mark starts at 2; after a loop step,
// when done * 100 / total exceeds the mark, the bar steps once and the mark
// grows by 2. So the bar moves at most once per step, one cell per 2 percent.
class ProgressMarks {
public:
    ProgressMarks(Observer& observer, std::uint64_t total) : observer_(observer), total_(total) { aim(); }

    void after_step(std::uint64_t done, std::uint64_t bytes) {
        if (total_ != 0 && done >= next_) {  // done * 100 / total > mark, without a division per step
            observer_.step();
            mark_ += 2;
            aim();
        }
        observer_.advanced(done, total_, bytes);
    }

private:
    // The least `done` for which done * 100 / total exceeds the mark.
    void aim() { next_ = ((mark_ + 1) * total_ + 99) / 100; }

    Observer& observer_;
    std::uint64_t total_;
    std::uint64_t mark_ = 2;
    std::uint64_t next_ = 0;
};

}  // namespace retrodisk
