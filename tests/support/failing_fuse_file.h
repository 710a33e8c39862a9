// A file served through FUSE by the test process itself, for the real
// binary to read as a failing card: one file, "disk.img", with the bytes of
// a source, whose chosen 512-byte sectors answer EIO, and which logs every
// read the kernel passes on (direct I/O: each read of the program is one).
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace retrodisk::testing {

struct FuseRead {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

class FailingFuseFile {
public:
    // Mounts at `mount_point` (an empty folder); mounted() says whether it
    // worked (why_no_mounts() says why it cannot here).
    FailingFuseFile(const std::string& mount_point, std::vector<std::uint8_t> bytes);
    ~FailingFuseFile();
    FailingFuseFile(const FailingFuseFile&) = delete;
    FailingFuseFile& operator=(const FailingFuseFile&) = delete;

    bool mounted() const;
    std::string path() const;  // of disk.img

    // Reads that touch these sectors fail with EIO from now on (none: all good).
    void fail_sectors(std::set<std::uint64_t> sectors);
    // Each read waits this long first, so that a signal finds the reader busy.
    void slow_down(unsigned milliseconds);
    // The reads so far, and forgetting them.
    std::vector<FuseRead> reads() const;
    void forget_reads();

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace retrodisk::testing
