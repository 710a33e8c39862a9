/*
 * Wraps a BlockDevice so that one chosen transfer fails, and sweeps that failure over every
 * transfer an operation makes. It also provides a folder with limited room and a byte comparison
 * that ignores a range. FailingDevice counts reads, writes and flushes separately from 1, and
 * strikes checks the current count against its plan. A strike sets fired and either returns an
 * injected error or passes on half the buffer. FullFolder's creator wraps each new file in a
 * RoomDevice, and all of them share one counter of remaining bytes.
 */
#include "support/failing_device.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace retrodisk::testing {
namespace {

Error injected(const char* what) {
    return Error{std::string(what) + " failed.", "Error", MessageIcon::Error, "injected fault"};
}

const char* name(Transfer t) { return t == Transfer::Read ? "read" : t == Transfer::Write ? "write" : "flush"; }

std::string ordinal(std::uint64_t n) {
    // 11 to 13 are checked on n % 100 first, so 11, 12 and 113 get "th" while 21 and 102 get "st"
    // and "nd".
    const char* suffix = (n % 100 >= 11 && n % 100 <= 13) ? "th"
                         : n % 10 == 1                      ? "st"
                         : n % 10 == 2                      ? "nd"
                         : n % 10 == 3                      ? "rd"
                                                            : "th";
    return std::to_string(n) + suffix;
}

}  // namespace

std::string describe(const FaultPlan& plan) {
    return "the " + ordinal(plan.nth) + " " + name(plan.transfer) +
           (plan.fault == Fault::Error ? " fails" : " fails short");
}

bool FailingDevice::strikes(Transfer t, std::uint64_t count) {
    // Only an exact count match strikes, and the counts only grow, so a plan fires at most once
    // per device.
    if (!plan_ || plan_->transfer != t || plan_->nth != count) return false;
    fired_ = true;
    return true;
}

Result<std::size_t> FailingDevice::read_at(std::uint64_t offset, MutableBytes into) {
    // The count is raised before the check, so the first read is count 1 and matches nth = 1.
    if (!strikes(Transfer::Read, ++counts_.reads)) return inner_.read_at(offset, into);
    if (plan_->fault == Fault::Error) return injected("Read");
    // A short read passes on the first half of the buffer: 4096 bytes asked become 2048, and a
    // 1-byte request becomes 0. Whatever the inner device returns is passed through.
    return inner_.read_at(offset, into.first(into.size() / 2));
}

Result<std::size_t> FailingDevice::write_at(std::uint64_t offset, Bytes from) {
    if (!strikes(Transfer::Write, ++counts_.writes)) return inner_.write_at(offset, from);
    if (plan_->fault == Fault::Error) return injected("Write");
    return inner_.write_at(offset, from.first(from.size() / 2));
}

Result<void> FailingDevice::flush() {
    if (!strikes(Transfer::Flush, ++counts_.flushes)) return inner_.flush();
    // A flush has no short form, so any strike returns the error whatever the plan's fault is.
    return injected("Flush");
}

std::size_t sweep_faults(const std::function<TransferCounts(std::optional<FaultPlan>)>& operation,
                         const std::vector<Transfer>& transfers, const std::vector<Fault>& faults) {
    TransferCounts clean;
    {
        SCOPED_TRACE("no fault");
        clean = operation(std::nullopt);
    }
    std::size_t runs = 0;
    for (Transfer t : transfers) {
        // n runs from 1 to the clean run's count, so a transfer kind the clean run never made gets
        // no faulty runs.
        for (std::uint64_t n = 1; n <= clean.of(t); ++n) {
            for (Fault f : faults) {
                if (t == Transfer::Flush && f == Fault::Short) continue;  // a flush has no length
                const FaultPlan plan{t, n, f};
                SCOPED_TRACE(describe(plan));
                operation(plan);
                ++runs;
            }
        }
    }
    return runs;
}

namespace {

// A file of a FullFolder: takes from the room the folder has left.
class RoomDevice final : public BlockDevice {
public:
    RoomDevice(std::unique_ptr<BlockDevice> inner, std::shared_ptr<std::uint64_t> left)
        : inner_(std::move(inner)), left_(std::move(left)) {}
    Result<std::size_t> read_at(std::uint64_t offset, MutableBytes into) override { return inner_->read_at(offset, into); }
    Result<std::size_t> write_at(std::uint64_t offset, Bytes from) override {
        // With no room left, a non-empty write fails; an empty write still reaches the inner file.
        if (*left_ == 0 && !from.empty())
            return Error{"Write failed.", "Error", MessageIcon::Error, "No space left on device"};
        // Writes are clipped to the room left: with 1000 bytes left, a 4096-byte write moves 1000
        // bytes, leaves 0, and the next write fails.
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(from.size(), *left_));
        auto written = inner_->write_at(offset, from.first(n));
        // Only bytes actually written are deducted; a failed inner write leaves the room as it
        // was.
        if (written) *left_ -= *written;
        return written;
    }
    Result<std::uint64_t> size() override { return inner_->size(); }
    Result<void> flush() override { return inner_->flush(); }

private:
    std::unique_ptr<BlockDevice> inner_;
    std::shared_ptr<std::uint64_t> left_;
};

}  // namespace

PcFileCreator FullFolder::creator() const {
    // The lambda copies the shared counter, so every file made by any creator of this folder draws
    // on the same room, and used() sees all of it.
    return [left = left_](const std::string& path) -> Result<std::unique_ptr<BlockDevice>> {
        auto opened = open_device(path, OpenMode::CreateNew);
        if (!opened) return opened.error();
        return std::unique_ptr<BlockDevice>(std::make_unique<RoomDevice>(std::move(*opened), left));
    };
}

std::string changed_outside(const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& after,
                            std::uint64_t from, std::uint64_t to) {
    const std::size_t common = std::min(before.size(), after.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (i >= from && i < to) continue;
        if (before[i] != after[i]) return "offset " + std::to_string(i);
    }
    const std::size_t longer = std::max(before.size(), after.size());
    // Extra bytes past the shorter length count only when some lie outside [from, to). Take 100
    // bytes before and 120 after: the range [100, 200) reports nothing, while [100, 110) reports
    // the size change.
    if (common < longer && (common < from || longer > to))
        return "the size changed from " + std::to_string(before.size()) + " to " + std::to_string(after.size());
    return {};
}

}  // namespace retrodisk::testing
