// Pieces every fuzz target shares.
//
// A target is one <name>_fuzz.cpp with LLVMFuzzerTestOneInput and a seed
// list, tied together by RETRODISK_FUZZ_SEEDS(function): run with -seeds=DIR
// it writes the seeds into DIR (one file each) and ends, so the corpus is
// built by the same code that reads it. Invariants that the sanitizers
// cannot see (a count that wrapped, a span past the device) are checked with
// FUZZ_CHECK, which aborts with the condition's text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "disk/block_device.h"

namespace retrodisk::fuzz {

using Seed = std::vector<std::uint8_t>;
using SeedList = std::vector<Seed>;

// Writes the seeds into the folder named by a "-seeds=DIR" argument, if
// there is one, and ends the program; returns otherwise.
void write_seeds_if_asked(int argc, char** argv, SeedList (*make_seeds)());

// Takes values off the front of the input; past its end they read as zero.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t u8();
    std::uint16_t u16();
    std::uint64_t u64(int bytes);
    // What is left, taken whole.
    std::vector<std::uint8_t> rest();
    std::size_t left() const { return size_ - at_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// A device over bytes that claims `claimed` bytes (at least the data it
// holds): what lies past the data reads as zeros, as a sparse file or a
// fake drive of any size does. Writes land in memory up to a limit and are
// refused past it, so a writer cannot make the fuzzer run out of memory.
class SparseDevice final : public BlockDevice {
public:
    SparseDevice(std::vector<std::uint8_t> data, std::uint64_t claimed, std::size_t write_limit = 1u << 24);
    Result<std::size_t> read_at(std::uint64_t offset, MutableBytes into) override;
    Result<std::size_t> write_at(std::uint64_t offset, Bytes from) override;
    Result<std::uint64_t> size() override { return claimed_; }
    const std::vector<std::uint8_t>& data() const { return data_; }

private:
    std::vector<std::uint8_t> data_;
    std::uint64_t claimed_;
    std::size_t write_limit_;
};

// Seed helpers: a seed from parts, a little-endian value as bytes.
Seed joined(std::initializer_list<Seed> parts);
Seed le_bytes(std::uint64_t value, int bytes);

// A temporary folder of this run, made at the first call and removed when
// the target ends.
const std::filesystem::path& scratch_folder();

}  // namespace retrodisk::fuzz

#define FUZZ_CHECK(condition)                                                                         \
    do {                                                                                              \
        if (!(condition)) {                                                                           \
            std::fprintf(stderr, "%s:%d: invariant failed: %s\n", __FILE__, __LINE__, #condition);   \
            std::abort();                                                                             \
        }                                                                                             \
    } while (0)

// Ties a target's seed list to its program.
#define RETRODISK_FUZZ_SEEDS(make_seeds)                                                  \
    extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {                        \
        ::retrodisk::fuzz::write_seeds_if_asked(*argc, *argv, make_seeds);                \
        return 0;                                                                         \
    }
