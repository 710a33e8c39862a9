#include "disk/sector_copy.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "disk/device_wrappers.h"
#include "disk/disk_texts.h"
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
                MutableBytes into, std::uint32_t sector_size, bool retry, ZeroFilledSectors* zero_filled) {
    const std::uint64_t wanted = into.size() / sector_size;
    const auto whole = source.read_at(offset, into);
    if (complete(whole, into.size())) return {wanted, 0, false, std::nullopt};
    if (!retry) {
        if (!whole) return {0, 0, true, whole.error()};
        // Short of the source's size, a short read failed to deliver: it is
        // not the end of the source.
        if (!ends_data(source_size, offset + *whole))
            return {0, 0, true, disk_texts::read_failed(shortfall(whole, into.size(), offset, "read"))};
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
            if (zero_filled) zero_filled->zero_filled(at / sector_size);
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

// One copy from start to end: the loop takes a step at a time, as a batch
// of transfers where both devices take large ones, else as one transfer
// through the chunk buffer.
//
// Between two image files the system copies a batch of transfers at a
// time; between other devices that take large transfers the batch goes
// through one buffer, read once and written once. Their polls first, then
// the batch, then their progress, so that what the observer sees and where
// a stop lands are those of the transfers one by one. A batch that fails
// goes again transfer by transfer, and so does the rest. Where the bytes
// would not lie alike in the pages of the two files (an HDF header on one
// side only), the system's copy fills every page of the target in pieces,
// at up to twice the cost: the buffered batches are faster there.
class SectorCopy {
public:
    SectorCopy(BlockDevice& source, BlockDevice& target, const CopyPlan& plan, Observer& observer,
               ImagingOutcome& out, std::uint64_t* refused_at);
    void run();

private:
    // The next transfer: its sectors, and whether the chunk poll comes first.
    struct Step {
        std::uint64_t sectors = 0;
        bool polled = false;
    };

    Step next_step() const;
    bool batch_fits(const Step& step) const;
    bool copy_batch(const Step& step);
    std::uint64_t gather_batch(const Step& step, bool& stop_after);
    bool move_batch(std::uint64_t from, std::size_t bytes);
    void count_batch(std::uint64_t batch, std::uint64_t step);
    bool redo_transfer_by_transfer(std::uint64_t batch, std::uint64_t step);
    bool copy_transfer(std::uint64_t step, bool polled);
    bool count_written(std::size_t taken, std::uint64_t n, std::size_t offered);
    bool settle();
    void refused(std::string detail);
    void pass(Bytes data) {
        if (plan_.tap) plan_.tap->passed(data);
    }
    std::uint64_t sectors_held_from(std::uint64_t from) const {
        return source_size_ && *source_size_ > from ? (*source_size_ - from) / ss_ : 0;
    }
    std::uint64_t batch_limit(std::uint64_t bytes) const {
        return std::max<std::uint64_t>(bytes / ss_ / per_chunk_, 1) * per_chunk_;
    }

    BlockDevice& source_;
    BlockDevice& target_;
    const CopyPlan& plan_;
    Observer& observer_;
    ImagingOutcome& out_;
    std::uint64_t* refused_at_;

    const std::uint32_t ss_;
    const bool chunked_;             // the Chunks pacing
    const bool polls_every_sector_;  // the EverySector pacing
    const std::uint64_t per_chunk_;
    std::optional<std::uint64_t> source_size_;
    std::vector<std::uint8_t> chunk_;
    ProgressMarks marks_;
    ChunkPoll poll_;

    bool in_system_ = false;  // batches copied inside the system
    bool batching_ = false;   // batches at all
    ScratchBuffer batch_buffer_;
    PageFillingWriter filler_;
};

SectorCopy::SectorCopy(BlockDevice& source, BlockDevice& target, const CopyPlan& plan, Observer& observer,
                       ImagingOutcome& out, std::uint64_t* refused_at)
    : source_(source),
      target_(target),
      plan_(plan),
      observer_(observer),
      out_(out),
      refused_at_(refused_at),
      ss_(plan.sector_size),
      chunked_(plan.pacing == CopyPacing::Chunks),
      polls_every_sector_(plan.pacing == CopyPacing::EverySector),
      per_chunk_(chunked_ ? CHUNK_SECTORS : std::max(1u, plan.chunk_sectors)),
      chunk_(static_cast<std::size_t>(per_chunk_) * ss_),
      marks_(observer, plan.count),
      poll_(observer),
      filler_(target) {
    if (auto size = source.size()) source_size_ = *size;
    const bool pages_line_up =
        source.placement().start % FILE_PAGE_BYTES == target.placement().start % FILE_PAGE_BYTES;
    in_system_ = pages_line_up && !plan.tap && copy_between(source, 0, target, 0, 0).has_value();
    batching_ = in_system_ || (source.takes_large_transfers() && target.takes_large_transfers());
}

void SectorCopy::run() {
    while (out_.done < plan_.count) {
        const Step step = next_step();
        if (step.polled && poll_.stop_before_chunk()) {
            out_.stopped = true;
            break;
        }
        const bool going = batch_fits(step) ? copy_batch(step) : settle() && copy_transfer(step.sectors, false);
        if (!going) break;
    }
    if (!out_.failure) settle();
}

SectorCopy::Step SectorCopy::next_step() const {
    const std::uint64_t left = plan_.count - out_.done;
    Step step{std::min<std::uint64_t>(per_chunk_, left), false};
    // The chunked pacing moves the last sectors of a span one by one, unpolled.
    if (chunked_ && left < CHUNK_SECTORS) step.sectors = 1;
    step.polled = chunked_ && step.sectors == CHUNK_SECTORS;
    return step;
}

bool SectorCopy::batch_fits(const Step& step) const {
    return batching_ && sectors_held_from(out_.done * ss_) >= step.sectors;
}

// A batch of transfers from the copy's position; false when the copy ends
// with it.
bool SectorCopy::copy_batch(const Step& step) {
    const std::uint64_t from = out_.done * ss_;
    bool stop_after = false;
    const std::uint64_t batch = gather_batch(step, stop_after);
    if (batch == 0) {
        out_.stopped = true;
        return false;
    }
    if (move_batch(from, static_cast<std::size_t>(batch) * ss_))
        count_batch(batch, step.sectors);
    else if (!redo_transfer_by_transfer(batch, step.sectors))
        return false;
    if (stop_after) out_.stopped = true;
    return !stop_after;
}

// How many sectors the batch takes: as many transfers as fit, each with
// the poll it would have had on its own. `stop_after`: a poll asked to stop
// after the batch.
std::uint64_t SectorCopy::gather_batch(const Step& step, bool& stop_after) {
    const std::uint64_t most = batch_limit(in_system_ ? IN_SYSTEM_BATCH_BYTES : BUFFERED_BATCH_BYTES);
    const std::uint64_t room =
        std::min({plan_.count - out_.done, sectors_held_from(out_.done * ss_), most});
    if (step.polled) {
        std::uint64_t batch = step.sectors;
        while (batch + CHUNK_SECTORS <= room) {
            if (poll_.stop_before_chunk()) {
                stop_after = true;
                break;
            }
            batch += CHUNK_SECTORS;
        }
        return batch;
    }
    // The last sectors of the chunked pacing go unpolled; the other pacings
    // count sectors, not transfers.
    if (!polls_every_sector_) return room;
    const std::uint64_t let_through = polled_sectors(observer_, room);
    stop_after = let_through < room;
    return let_through;
}

bool SectorCopy::move_batch(std::uint64_t from, std::size_t bytes) {
    if (in_system_) {
        const auto copied = copy_between(source_, from, target_, from, bytes);
        return copied && complete(*copied, bytes);
    }
    const MutableBytes buffer = batch_buffer_.take(PageFillingWriter::FRONT + bytes);
    const MutableBytes data = buffer.subspan(PageFillingWriter::FRONT, bytes);
    if (!complete(source_.read_at(from, data), bytes)) return false;
    const bool written = filler_.needed() ? static_cast<bool>(filler_.write(buffer, from, bytes))
                                          : complete(target_.write_at(from, data), bytes);
    if (written) pass(data);
    return written;
}

// Counts a batch that went whole as the transfers (or sectors) it stands for.
void SectorCopy::count_batch(std::uint64_t batch, std::uint64_t step) {
    const std::uint64_t unit = chunked_ ? step : batch;
    for (std::uint64_t k = 0; k < batch / unit; ++k) count_written(unit * ss_, unit, unit * ss_);
}

// A failure or a short transfer: the batch again chunk by chunk, which
// tells which side failed and retries sector by sector; its polls are made.
// Batching ends for the rest of the copy.
bool SectorCopy::redo_transfer_by_transfer(std::uint64_t batch, std::uint64_t step) {
    in_system_ = batching_ = false;
    bool going = settle();
    for (std::uint64_t done = 0; going && done < batch;) {
        const std::uint64_t n = std::min(step, batch - done);
        going = copy_transfer(n, true);
        done += n;
    }
    return going;
}

// One transfer of `step` sectors at the copy's position through the chunk
// buffer; `polled`: its every-sector polls were made before. False when the
// copy ends with it.
bool SectorCopy::copy_transfer(std::uint64_t step, bool polled) {
    const std::uint64_t from = out_.done * ss_;
    const MutableBytes buffer(chunk_.data(), static_cast<std::size_t>(step) * ss_);
    const Delivered got = fetch(source_, source_size_, from, buffer, ss_, plan_.retry_unreadable, plan_.zero_filled);
    if (got.failure) {
        out_.source_failed = true;
        out_.failure = plan_.source_failed ? plan_.source_failed(reason(*got.failure)) : *got.failure;
        return false;
    }
    out_.unreadable += got.unreadable;
    std::uint64_t n = got.sectors;
    if (polls_every_sector_ && !polled) {
        n = polled_sectors(observer_, n);
        out_.stopped = n < got.sectors;
    }
    if (n > 0) {
        const Bytes data = buffer.first(static_cast<std::size_t>(n) * ss_);
        const auto put = target_.write_at(from, data);
        if (!count_written(moved_bytes(put), n, data.size())) {
            refused(shortfall(put, data.size(), from, "written"));
            return false;
        }
        pass(data);
    }
    return !(out_.stopped || got.at_end || got.sectors < step);
}

// Counts `taken` bytes of an `offered`-byte transfer of `n` sectors as
// written, with the progress of its pacing; false when the target refused
// part of it.
bool SectorCopy::count_written(std::size_t taken, std::uint64_t n, std::size_t offered) {
    const std::uint64_t scale = plan_.counted_bytes_per_byte;
    if (chunked_) {
        out_.bytes += taken * scale;
        out_.done += taken == offered ? n : taken / ss_;
        if (taken == offered) marks_.after_step(out_.done, out_.bytes);
    } else {
        for (std::uint64_t i = 0; i < taken / ss_; ++i) {
            out_.bytes += std::uint64_t{ss_} * scale;
            ++out_.done;
            marks_.after_step(out_.done, out_.bytes);
        }
        out_.bytes += (taken % ss_) * scale;
    }
    return taken == offered;
}

// The bytes the page-filling writer keeps back go out before any other
// transfer and at the end. Counted as written with their batch, they are
// taken back from the count when they cannot be written.
bool SectorCopy::settle() {
    auto written = filler_.settle();
    if (written) return true;
    const std::uint64_t whole = filler_.waiting_at();
    const std::uint64_t lost = out_.done * ss_ > whole ? out_.done * ss_ - whole : 0;
    out_.bytes -= std::min(out_.bytes, lost * plan_.counted_bytes_per_byte);
    out_.done = whole / ss_;
    refused(reason(written.error()));
    return false;
}

void SectorCopy::refused(std::string detail) {
    out_.target_refused = true;
    if (refused_at_) *refused_at_ = out_.done;
    out_.failure = plan_.target_failed(std::move(detail));
}

}  // namespace

void copy_sectors(BlockDevice& source, BlockDevice& target, const CopyPlan& plan, Observer& observer,
                  ImagingOutcome& out, std::uint64_t* refused_at) {
    SectorCopy(source, target, plan, observer, out, refused_at).run();
}

}  // namespace retrodisk
