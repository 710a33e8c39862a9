#include "disk/sector_copy.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "disk/device_wrappers.h"
#include "disk/imaging_steps.h"
#include "disk/page_filling_writer.h"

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

// The every-sector polls of a transfer of `n` sectors: how many of them
// the observer lets through before it asks to stop.
std::uint64_t polled_sectors(Observer& observer, std::uint64_t n) {
    std::uint64_t polled = 0;
    while (polled < n && !observer.stop_requested()) ++polled;
    return polled;
}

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
    const bool polls_every_sector = plan.pacing == CopyPacing::EverySector;

    // Counts `taken` bytes of an `offered`-byte transfer of `n` sectors as
    // written; false when the target refused part of it.
    const auto count_written = [&](std::size_t taken, std::uint64_t n, std::size_t offered) {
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
            out.done += taken == offered ? n : taken / ss;
        }
        if (taken == offered && !per_sector) marks.after_step(out.done, out.bytes);
        return taken == offered;
    };

    // One transfer of `step` sectors at the copy's position through the
    // buffer; `polled`: its every-sector polls were made before. False when
    // the copy ends with it.
    const auto through_buffer = [&](std::uint64_t step, bool polled) {
        const std::uint64_t from = out.done * ss;
        const MutableBytes buffer(chunk.data(), static_cast<std::size_t>(step) * ss);
        const Delivered got = fetch(source, source_size, from, buffer, ss, plan.retry_unreadable);
        if (got.failure) {
            out.source_failed = true;
            out.failure = plan.source_failed ? plan.source_failed(reason(*got.failure)) : *got.failure;
            return false;
        }
        out.unreadable += got.unreadable;
        std::uint64_t n = got.sectors;
        if (polls_every_sector && !polled) {
            n = polled_sectors(observer, n);
            out.stopped = n < got.sectors;
        }
        if (n > 0) {
            const Bytes data = buffer.first(static_cast<std::size_t>(n) * ss);
            const auto put = target.write_at(from, data);
            if (!count_written(moved_bytes(put), n, data.size())) {
                out.target_refused = true;
                if (refused_at) *refused_at = out.done;
                out.failure = plan.target_failed(shortfall(put, data.size(), from, "written"));
                return false;
            }
        }
        return !(out.stopped || got.at_end || got.sectors < step);
    };

    // Between two image files the system copies a batch of transfers at a
    // time; between other devices that take large transfers the batch goes
    // through one buffer, read once and written once. Their polls first,
    // then the batch, then their progress, so that what the observer sees
    // and where a stop lands are those of the transfers one by one. A batch
    // that fails goes again transfer by transfer, and so does the rest.
    // Where the bytes would not lie alike in the pages of the two files (an
    // HDF header on one side only), the system's copy fills every page of
    // the target in pieces, at up to twice the cost: the buffered batches
    // are faster there.
    const bool pages_line_up =
        source.placement().start % FILE_PAGE_BYTES == target.placement().start % FILE_PAGE_BYTES;
    bool in_system = pages_line_up && copy_between(source, 0, target, 0, 0).has_value();
    bool batching = in_system || (source.takes_large_transfers() && target.takes_large_transfers());
    const auto most_sectors = [&](std::uint64_t bytes) {
        return std::max<std::uint64_t>(bytes / ss / per_chunk, 1) * per_chunk;
    };
    const std::uint64_t in_system_most = most_sectors(IN_SYSTEM_BATCH_BYTES);
    const std::uint64_t buffered_most = most_sectors(BUFFERED_BATCH_BYTES);
    ScratchBuffer batch_buffer;
    PageFillingWriter filler(target);
    const auto move_batch = [&](std::uint64_t from, std::size_t bytes) {
        if (in_system) {
            const auto copied = copy_between(source, from, target, from, bytes);
            return copied && complete(*copied, bytes);
        }
        const MutableBytes buffer = batch_buffer.take(PageFillingWriter::FRONT + bytes);
        const MutableBytes data = buffer.subspan(PageFillingWriter::FRONT, bytes);
        if (!complete(source.read_at(from, data), bytes)) return false;
        if (filler.needed()) return static_cast<bool>(filler.write(buffer, from, bytes));
        return complete(target.write_at(from, data), bytes);
    };
    // The bytes the page-filling writer keeps back go out before any other
    // transfer and at the end. Counted as written with their batch, they are
    // taken back from the count when they cannot be written.
    const auto settled = [&]() {
        auto written = filler.settle();
        if (written) return true;
        const std::uint64_t whole = filler.waiting_at();
        const std::uint64_t lost = out.done * ss > whole ? out.done * ss - whole : 0;
        out.bytes -= std::min(out.bytes, lost * plan.counted_bytes_per_byte);
        out.done = whole / ss;
        out.target_refused = true;
        if (refused_at) *refused_at = out.done;
        out.failure = plan.target_failed(reason(written.error()));
        return false;
    };

    while (out.done < plan.count) {
        const std::uint64_t left = plan.count - out.done;
        std::uint64_t step = std::min<std::uint64_t>(per_chunk, left);
        if (plan.pacing == CopyPacing::Chunks && left < CHUNK_SECTORS) step = 1;
        const bool polled_chunk = plan.pacing == CopyPacing::Chunks && step == CHUNK_SECTORS;
        if (polled_chunk && poll.stop_before_chunk()) {
            out.stopped = true;
            break;
        }
        const std::uint64_t from = out.done * ss;
        const std::uint64_t held = source_size && *source_size > from ? (*source_size - from) / ss : 0;
        if (!batching || held < step) {
            if (!settled() || !through_buffer(step, false)) break;
            continue;
        }

        const std::uint64_t room = std::min({left, held, in_system ? in_system_most : buffered_most});
        std::uint64_t batch = step;
        bool stop_after = false;
        if (polled_chunk) {
            while (batch + CHUNK_SECTORS <= room) {
                if (poll.stop_before_chunk()) {
                    stop_after = true;
                    break;
                }
                batch += CHUNK_SECTORS;
            }
        } else {
            // The last sectors of the chunked pacing go unpolled; the other
            // pacings count sectors, not transfers.
            batch = room;
            if (polls_every_sector) {
                const std::uint64_t let_through = polled_sectors(observer, batch);
                stop_after = let_through < batch;
                batch = let_through;
            }
        }
        if (batch == 0) {
            out.stopped = true;
            break;
        }
        if (move_batch(from, static_cast<std::size_t>(batch) * ss)) {
            const std::uint64_t unit = per_sector ? batch : step;
            for (std::uint64_t k = 0; k < batch / unit; ++k) count_written(unit * ss, unit, unit * ss);
        } else {
            // A failure or a short transfer: the batch again chunk by chunk,
            // which tells which side failed and retries sector by sector;
            // its polls are made.
            in_system = batching = false;
            bool going = settled();
            for (std::uint64_t done = 0; going && done < batch;) {
                const std::uint64_t n = std::min(step, batch - done);
                going = through_buffer(n, true);
                done += n;
            }
            if (!going) break;
        }
        if (stop_after) {
            out.stopped = true;
            break;
        }
    }
    if (!out.failure) settled();
}

}  // namespace retrodisk
