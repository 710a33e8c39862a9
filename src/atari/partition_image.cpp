#include "atari/partition_image.h"

#include <algorithm>
#include <vector>

#include "atari/write_texts.h"

namespace retrodisk {
namespace {

constexpr std::size_t SECTOR = 512;
constexpr std::uint32_t CHUNK = 256;  // 128 KiB a transfer

}  // namespace

void hand_back_partition_span(DeviceState& state, std::uint64_t part_start, std::uint32_t part_size) {
    state.span_start = static_cast<std::int64_t>(part_start);
    state.span_count = part_size;
    state.span_chosen = true;
}

PartitionImageOutcome copy_partition_to_image(BlockDevice& device, std::uint64_t part_start, std::uint32_t part_size,
                                              bool swap_lh, BlockDevice& target, Observer& observer) {
    PartitionImageOutcome out;
    observer.started("Copying partition...");
    ProgressMarks marks(observer, part_size);
    std::vector<std::uint8_t> buffer(std::size_t{CHUNK} * SECTOR);
    while (out.copied < part_size) {
        if (observer.stop_requested()) {
            out.stopped = true;
            break;
        }
        const std::uint32_t n = std::min<std::uint32_t>(CHUNK, part_size - out.copied);
        const MutableBytes chunk(buffer.data(), std::size_t{n} * SECTOR);
        const std::uint64_t sector = part_start + out.copied;
        auto got = read_exact(device, sector * SECTOR, chunk);
        if (!got) {
            // Find the sector that failed, keeping the ones before it.
            std::uint32_t good = 0;
            while (good < n && read_exact(device, (sector + good) * SECTOR, chunk.subspan(good * SECTOR, SECTOR)))
                ++good;
            const MutableBytes before = chunk.first(std::size_t{good} * SECTOR);
            if (swap_lh) swap_words(before);
            if (auto put = write_all(target, std::uint64_t{out.copied} * SECTOR, before); put) out.copied += good;
            out.failure = atari_texts::device_read_failed("sector " + std::to_string(sector + good) + ": " +
                                                          got.error().describe());
            return out;
        }
        if (swap_lh) swap_words(chunk);
        if (auto put = write_all(target, std::uint64_t{out.copied} * SECTOR, chunk); !put) {
            out.failure = atari_texts::save_file_failed(put.error().describe());
            return out;
        }
        out.copied += n;
        marks.after_step(out.copied, std::uint64_t{out.copied} * SECTOR);
    }
    if (auto flushed = target.flush(); !flushed && !out.failure)
        out.failure = atari_texts::save_file_failed(flushed.error().describe());
    return out;
}

}  // namespace retrodisk
