#include "disk/sector_copy.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "disk/imaging_steps.h"

namespace retrodisk {
namespace {

using namespace imaging_steps;

// What one source transfer delivered into its buffer.
struct Delivered {
    std::uint64_t sectors = 0;     // whole sectors in the buffer, read or zero-filled
    std::uint64_t unreadable = 0;  // of them, the ones the source failed to deliver
    bool at_end = false;           // the source's data ended inside the transfer
    std::optional<Error> failure;  // the source failed (without retries)
};

// A short read is the end of the data when it stops at the source's size,
// or when the source cannot tell its size.
bool ends_data(const std::optional<std::uint64_t>& source_size, std::uint64_t position) {
    return !source_size || position >= *source_size;
}

Delivered fetch(BlockDevice& source, const std::optional<std::uint64_t>& source_size, std::uint64_t offset,
                MutableBytes into, std::uint32_t sector_size, bool retry) {
    const std::uint64_t wanted = into.size() / sector_size;
    const auto whole = source.read_at(offset, into);
    if (complete(whole, into.size())) return {wanted, 0, false, std::nullopt};
    if (!retry) {
        if (!whole) return {0, 0, true, whole.error()};
        // Short of the source's size, a short read failed to deliver: it is
        // not the end of the source.
        if (!ends_data(source_size, offset + *whole))
            return {0, 0, true,
                    Error{"Read failed.", "Error", MessageIcon::Error,
                          "only " + std::to_string(*whole) + " of " + std::to_string(into.size()) +
                              " bytes read at offset " + std::to_string(offset)}};
        return {*whole / sector_size, 0, true, std::nullopt};
    }
    if (whole && ends_data(source_size, offset + *whole)) return {*whole / sector_size, 0, true, std::nullopt};

    Delivered d;
    for (std::uint64_t i = 0; i < wanted; ++i) {
        const std::uint64_t at = offset + i * sector_size;
        const MutableBytes sector = into.subspan(static_cast<std::size_t>(i) * sector_size, sector_size);
        const auto one = source.read_at(at, sector);
        if (!complete(one, sector.size()) && one && ends_data(source_size, at + *one)) {
            d.at_end = true;
            break;
        }
        if (!complete(one, sector.size())) {
            std::fill(sector.begin(), sector.end(), std::uint8_t{0});
            ++d.unreadable;
        }
        ++d.sectors;
    }
    return d;
}

std::string reason(const Error& e) { return e.detail.empty() ? e.text : e.detail; }

}  // namespace

void copy_sectors(BlockDevice& source, BlockDevice& target, const CopyPlan& plan, Observer& observer,
                  ImagingOutcome& out, std::uint64_t* refused_at) {
    const std::uint32_t ss = plan.sector_size;
    std::optional<std::uint64_t> source_size;
    if (auto size = source.size()) source_size = *size;
    const std::uint64_t per_chunk = plan.pacing == CopyPacing::Chunks ? CHUNK_SECTORS : std::max(1u, plan.chunk_sectors);
    std::vector<std::uint8_t> chunk(static_cast<std::size_t>(per_chunk) * ss);
    ProgressMarks marks(observer, plan.count);
    ChunkPoll poll(observer);
    const bool per_sector = plan.pacing != CopyPacing::Chunks;

    while (out.done < plan.count) {
        const std::uint64_t left = plan.count - out.done;
        std::uint64_t step = std::min<std::uint64_t>(per_chunk, left);
        if (plan.pacing == CopyPacing::Chunks && left < CHUNK_SECTORS) step = 1;
        if (plan.pacing == CopyPacing::Chunks && step == CHUNK_SECTORS && poll.stop_before_chunk()) {
            out.stopped = true;
            break;
        }
        const MutableBytes buffer(chunk.data(), static_cast<std::size_t>(step) * ss);
        const std::uint64_t from = out.done * ss;
        Delivered got = fetch(source, source_size, from, buffer, ss, plan.retry_unreadable);
        if (got.failure) {
            out.source_failed = true;
            out.failure = plan.source_failed ? plan.source_failed(reason(*got.failure)) : *got.failure;
            break;
        }
        out.unreadable += got.unreadable;

        std::uint64_t n = got.sectors;
        if (plan.pacing == CopyPacing::EverySector) {
            std::uint64_t polled = 0;
            while (polled < n && !observer.stop_requested()) ++polled;
            out.stopped = polled < n;
            n = polled;
        }
        if (n > 0) {
            const Bytes data = buffer.first(static_cast<std::size_t>(n) * ss);
            const auto put = target.write_at(from, data);
            const std::size_t taken = moved_bytes(put);
            const std::uint64_t scale = plan.counted_bytes_per_byte;
            if (per_sector) {
                for (std::uint64_t i = 0; i < taken / ss; ++i) {
                    out.bytes += std::uint64_t{ss} * scale;
                    ++out.done;
                    marks.after_step(out.done, out.bytes);
                }
                out.bytes += (taken % ss) * scale;
            } else {
                out.bytes += taken * scale;
                out.done += complete(put, data.size()) ? n : taken / ss;
            }
            if (!complete(put, data.size())) {
                out.target_refused = true;
                if (refused_at) *refused_at = out.done;
                out.failure = plan.target_failed(shortfall(put, data.size(), from, "written"));
                break;
            }
            if (!per_sector) marks.after_step(out.done, out.bytes);
        }
        if (out.stopped || got.at_end || got.sectors < step) break;
    }
}

}  // namespace retrodisk
