// A device that fails on purpose, and the sweep that fails every transfer
// of an operation in turn.
//
// FailingDevice passes everything to the device it wraps and counts the
// transfers: reads, writes and flushes, each from 1. The one transfer its
// plan names fails: with an error, or short (half of what was asked moves,
// as a drive that gives up mid-transfer or a disk that fills up does).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "disk/block_device.h"
#include "platform/file_device.h"

namespace retrodisk::testing {

enum class Transfer { Read, Write, Flush };
enum class Fault { Error, Short };

struct FaultPlan {
    Transfer transfer = Transfer::Write;
    std::uint64_t nth = 1;  // counted from 1
    Fault fault = Fault::Error;
};

// "the 3rd write fails short", for test messages.
std::string describe(const FaultPlan& plan);

struct TransferCounts {
    std::uint64_t reads = 0;
    std::uint64_t writes = 0;
    std::uint64_t flushes = 0;
    std::uint64_t of(Transfer t) const {
        return t == Transfer::Read ? reads : t == Transfer::Write ? writes : flushes;
    }
};

class FailingDevice final : public BlockDevice {
public:
    explicit FailingDevice(BlockDevice& inner, std::optional<FaultPlan> plan = std::nullopt)
        : inner_(inner), plan_(plan) {}

    Result<std::size_t> read_at(std::uint64_t offset, MutableBytes into) override;
    Result<std::size_t> write_at(std::uint64_t offset, Bytes from) override;
    Result<std::uint64_t> size() override { return inner_.size(); }
    Result<void> flush() override;
    // Answers for an image file or a drive, so that copies batch their
    // transfers on it, or for memory.
    bool takes_large_transfers() override { return large_transfers_; }
    void take_large_transfers(bool yes) { large_transfers_ = yes; }

    const TransferCounts& counts() const { return counts_; }
    // True once the planned fault has happened.
    bool fired() const { return fired_; }

private:
    bool strikes(Transfer t, std::uint64_t count);
    BlockDevice& inner_;
    std::optional<FaultPlan> plan_;
    TransferCounts counts_;
    bool fired_ = false;
    bool large_transfers_ = false;
};

// Runs `operation` once with no fault to learn how many transfers of each
// kind in `transfers` it makes on the device it fails (it returns that
// device's counts), then once more for each of those transfers with each
// fault in `faults`. `operation` sets up fresh devices every time and makes
// its own checks; the plan is in SCOPED_TRACE for their messages. Returns
// how many faulty runs there were (so a test can see the sweep was not empty).
std::size_t sweep_faults(const std::function<TransferCounts(std::optional<FaultPlan>)>& operation,
                         const std::vector<Transfer>& transfers,
                         const std::vector<Fault>& faults = {Fault::Error, Fault::Short});

// A PC folder that fills up, for the extractions: the files its creator
// makes (real files, on disk) take at most `room` bytes between them. A
// write past that moves what still fits and the next one fails, as on a
// full disk. `used` is what the files took: run once with all the room
// there is to learn how much a clean run needs.
class FullFolder {
public:
    explicit FullFolder(std::uint64_t room) : left_(std::make_shared<std::uint64_t>(room)), room_(room) {}
    PcFileCreator creator() const;
    std::uint64_t used() const { return room_ - *left_; }

private:
    std::shared_ptr<std::uint64_t> left_;
    std::uint64_t room_;
};

// The bytes of `after` that differ from `before` outside [from, to), as
// "offset N" of the first one (empty when none do, and when the sizes differ
// only inside the range).
std::string changed_outside(const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& after,
                            std::uint64_t from, std::uint64_t to);

}  // namespace retrodisk::testing
