// A target file written with holes: whole blocks of the file system (4 KiB,
// aligned in the file) that hold only zeros are left as holes instead of
// being written, so a card that is mostly empty takes little room on the
// PC's disk. The bytes read back are the same.
//
// Where the file may hold old bytes (below its length when the copy
// started, or below what this copy wrote), a zero block is punched: the
// system frees it and it reads as zeros; where the system cannot punch, the
// zeros are written. Past the end of a file that grows nothing is written,
// and finish() gives the file its full length at the end.
//
// Over a device that keeps no holes (a drive, memory, a compressed stream)
// every byte is written as it comes. The adapter sits right on the file, so
// its offsets are the file's.
#pragma once

#include <cstdint>

#include "disk/block_device.h"

namespace retrodisk {

class SparseTarget final : public BlockDevice {
public:
    // `grows`: a write past the file's end extends it (a new file, a read
    // taken up again). Else the file keeps its length (an image opened as
    // the Device): zeros past its end are written like any bytes, so the
    // file refuses them where it refuses any write.
    SparseTarget(BlockDevice& file, bool grows);

    Result<std::size_t> read_at(std::uint64_t offset, MutableBytes into) override;
    Result<std::size_t> write_at(std::uint64_t offset, Bytes from) override;
    Result<std::uint64_t> size() override;
    // finish(), then the file's own flush.
    Result<void> flush() override;
    bool takes_large_transfers() override { return file_.takes_large_transfers(); }

    // Gives the file its length when the last bytes written were holes
    // past its end. Call once the copy has ended; later writes may follow.
    Result<void> finish();

private:
    // The zeros of [at, at + length): skipped, punched or written.
    Result<void> zeros(std::uint64_t at, std::uint64_t length);
    Result<void> write_zeros(std::uint64_t at, std::uint64_t length);
    Result<void> write_data(std::uint64_t at, Bytes data);

    BlockDevice& file_;
    bool holes_ = false;           // the file keeps holes
    bool grows_;
    std::uint64_t file_end_ = 0;   // the file's length as the system knows it
    std::uint64_t end_ = 0;        // the length it has once finished
};

}  // namespace retrodisk
