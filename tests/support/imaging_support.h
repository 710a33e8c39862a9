// Helpers for the imaging tests: an Observer that records what an operation
// reports, a device that logs its transfers, and patterned sector data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/progress.h"
#include "disk/block_device.h"

namespace retrodisk::testing {

class RecordingObserver final : public Observer {
public:
    // 0 never stops; n stops at the n-th poll.
    explicit RecordingObserver(int stop_at_poll = 0) : stop_at_poll_(stop_at_poll) {}

    void started(std::string_view status) override { statuses.emplace_back(status); }
    void step() override {
        ++steps;
        ++steps_since_advance;
    }
    void advanced(std::uint64_t done, std::uint64_t total, std::uint64_t) override {
        if (steps_since_advance > most_steps_per_advance) most_steps_per_advance = steps_since_advance;
        steps_since_advance = 0;
        last_done = done;
        last_total = total;
        ++advances;
    }
    bool stop_requested() override {
        ++polls;
        done_at_polls.push_back(last_done);
        return stop_at_poll_ != 0 && polls == stop_at_poll_;
    }

    std::vector<std::string> statuses;
    int steps = 0;
    int polls = 0;
    int advances = 0;
    int steps_since_advance = 0;
    int most_steps_per_advance = 0;
    std::uint64_t last_done = 0;
    std::uint64_t last_total = 0;
    std::vector<std::uint64_t> done_at_polls;

private:
    int stop_at_poll_;
};

// A device that passes everything to another and logs each transfer's size
// (and each write's offset). `large`: it answers as a file or a drive does,
// so that copies batch their transfers on it.
class LoggingDevice final : public BlockDevice {
public:
    explicit LoggingDevice(BlockDevice& inner, bool large = false) : inner_(inner), large_(large) {}
    Result<std::size_t> read_at(std::uint64_t offset, MutableBytes into) override {
        reads.push_back(into.size());
        return inner_.read_at(offset, into);
    }
    Result<std::size_t> write_at(std::uint64_t offset, Bytes from) override {
        writes.push_back(from.size());
        write_offsets.push_back(offset);
        return inner_.write_at(offset, from);
    }
    Result<std::uint64_t> size() override { return inner_.size(); }
    bool takes_large_transfers() override { return large_; }

    std::vector<std::size_t> reads;
    std::vector<std::size_t> writes;
    std::vector<std::uint64_t> write_offsets;

private:
    BlockDevice& inner_;
    bool large_;
};

// A device far larger than memory: `head` at its start, zeros after it up
// to `size`, writes taken and forgotten. For counts past 2^32 sectors.
class HugeDevice final : public BlockDevice {
public:
    HugeDevice(std::vector<std::uint8_t> head, std::uint64_t size) : head_(std::move(head)), size_(size) {}
    Result<std::size_t> read_at(std::uint64_t offset, MutableBytes into) override {
        if (offset >= size_) return std::size_t{0};
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(into.size(), size_ - offset));
        for (std::size_t i = 0; i < n; ++i)
            into[i] = offset + i < head_.size() ? head_[static_cast<std::size_t>(offset + i)] : 0;
        return n;
    }
    Result<std::size_t> write_at(std::uint64_t, Bytes from) override { return from.size(); }
    Result<std::uint64_t> size() override { return size_; }

private:
    std::vector<std::uint8_t> head_;
    std::uint64_t size_;
};

// `count` bytes in which no two nearby bytes, words or sectors look alike,
// so any misplaced byte shows.
std::vector<std::uint8_t> patterned_bytes(std::size_t count, std::uint32_t seed = 1);

// What a file's first bytes are: the gzip or zstd magic, else neither (the
// program goes by the name; the tests look at what it made).
enum class MagicOf { Gzip, Zstd, Neither };
MagicOf magic_of(Bytes first);

// Byte i of the result is byte i^1 of `b` (words swapped; an odd last byte stays).
std::vector<std::uint8_t> words_swapped(const std::vector<std::uint8_t>& b);
// The even-offset bytes of `b`.
std::vector<std::uint8_t> even_bytes(const std::vector<std::uint8_t>& b);
// `b` at the even offsets of a twice as long block, zeros between.
std::vector<std::uint8_t> spread_even(const std::vector<std::uint8_t>& b);

std::vector<std::uint8_t> slice(const std::vector<std::uint8_t>& b, std::size_t from, std::size_t count);
std::vector<std::uint8_t> joined(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b);

}  // namespace retrodisk::testing
