// "Read from sel'd": a span of raw sectors into a new RAW, HDF or HDF 256 file.
#include <algorithm>
#include <optional>
#include <vector>

#include "disk/device_wrappers.h"
#include "disk/hashing_tap.h"
#include "disk/hdf.h"
#include "disk/page_filling_writer.h"
#include "disk/imaging.h"
#include "disk/imaging_steps.h"
#include "disk/sector_access.h"
#include "disk/sector_copy.h"
#include "disk/sparse_target.h"

namespace retrodisk {

using namespace imaging_steps;

namespace {

// The progress of a read of chosen runs of its span: each run goes through
// the copy loop on its own, and this tells the observer the progress of the
// whole and the log where each sector went.
class RunsProgress final : public Observer, public ZeroFilledSectors {
public:
    RunsProgress(Observer& outer, std::uint64_t total, ReadLog* log) : outer_(outer), total_(total), log_(log) {}

    void begin_run(std::uint64_t first) {
        first_ = first;
        logged_ = 0;
        zeros_.clear();
    }
    void end_run(const ImagingOutcome& run) {
        log_up_to(run.done);
        done_ += run.done;
        bytes_ += run.bytes;
    }

    void started(std::string_view status) override { outer_.started(status); }
    void step() override { outer_.step(); }
    void advanced(std::uint64_t done, std::uint64_t, std::uint64_t bytes) override {
        // The copy may keep back the bytes of its last page until it ends
        // (see page_filling_writer.h): their sectors are logged then.
        log_up_to(done > held_back_ ? done - held_back_ : 0);
        outer_.advanced(done_ + done, total_, bytes_ + bytes);
    }
    bool stop_requested() override { return outer_.stop_requested(); }
    void zero_filled(std::uint64_t sector) override { zeros_.push_back(sector); }
    void hold_back(std::uint64_t sectors) { held_back_ = sectors; }

private:
    void log_up_to(std::uint64_t done) {
        if (!log_ || done <= logged_) return;
        log_->copied(first_ + logged_, done - logged_);
        // The zeros among them, which were written too.
        for (const std::uint64_t sector : zeros_)
            if (sector >= logged_ && sector < done) log_->zero_filled(first_ + sector);
        logged_ = done;
    }

    Observer& outer_;
    std::uint64_t total_;
    ReadLog* log_;
    std::uint64_t first_ = 0, logged_ = 0, held_back_ = 0;
    std::uint64_t done_ = 0, bytes_ = 0;
    std::vector<std::uint64_t> zeros_;
};

// The runs of request.only (all of the span when none are chosen), each a
// copy through windows of both devices at its first sector.
void copy_runs(BlockDevice& drive, BlockDevice& file, CopyPlan plan, const ReadRequest& request, Observer& observer,
               ImagingOutcome& out) {
    std::vector<SectorRange> runs = request.only;
    if (runs.empty()) runs.push_back({0, request.sector_count});
    std::uint64_t total = 0;
    for (const SectorRange& r : runs) total += r.count;
    RunsProgress progress(observer, total, request.log);
    progress.hold_back(PageFillingWriter::FRONT / plan.sector_size);
    plan.zero_filled = &progress;
    for (const SectorRange& r : runs) {
        if (r.first >= request.sector_count) break;
        const std::uint64_t at = r.first * plan.sector_size;
        OffsetDevice from(drive, at);
        OffsetDevice into(file, at);
        plan.count = std::min(r.count, request.sector_count - r.first);
        ImagingOutcome run;
        progress.begin_run(r.first);
        copy_sectors(from, into, plan, progress, run);
        progress.end_run(run);
        out.done += run.done;
        out.bytes += run.bytes;
        out.unreadable += run.unreadable;
        out.stopped = run.stopped;
        out.failure = run.failure;
        out.target_refused = run.target_refused;
        out.source_failed = run.source_failed;
        // A stop, a failure or the end of the source ends the read.
        if (run.stopped || run.failure || run.done < plan.count) break;
    }
}

}  // namespace

ImagingOutcome read_to_image(BlockDevice& source, BlockDevice& target, const ReadRequest& request,
                             Observer& observer) {
    ImagingOutcome out;
    observer.started(STATUS_READING);
    const auto origin = start_offset(request.start_sector);
    if (!origin) {
        out.failure = save_failed(start_sector_complaint(request.start_sector));
        return out;
    }
    const bool half = request.format == HDF256;
    HashingTap hashes;
    if (request.hash_file) hashes.hash_file_too({});
    if (request.format == HDF || half) {
        const Geometry& g = request.geometry;
        const HdfHeader header = make_hdf_header(half, g.cylinders, g.heads, g.sectors_per_track);
        const auto put = target.write_at(0, header);
        out.header_bytes = moved_bytes(put);
        if (!complete(put, header.size())) {
            out.target_refused = true;
            out.failure = save_failed(shortfall(put, header.size(), 0, "written"));
            return out;
        }
        if (request.hash_file) hashes.hash_file_too(header);
    }

    // The drive from the span's first sector, halved for HDF 256 (where the
    // swap has no effect); the file after its header.
    LogicalLayout from;
    from.sector_size = half ? HALF_SECTOR : PHYSICAL_SECTOR;
    from.data_offset = *origin;
    from.halved = half;
    from.swapped = request.swap_bytes_on_copy && !half;
    LogicalLayout into;
    into.sector_size = from.sector_size;
    into.data_offset = out.header_bytes;
    ComposedDevice drive(source, from);
    std::optional<SparseTarget> holes;
    if (request.sparse) holes.emplace(target, true);
    ComposedDevice file(holes ? static_cast<BlockDevice&>(*holes) : target, into);

    CopyPlan plan;
    plan.sector_size = from.sector_size;
    plan.count = request.sector_count;
    plan.pacing = CopyPacing::Chunks;
    plan.retry_unreadable = true;
    plan.target_failed = save_failed;
    plan.tap = &hashes;
    if (request.only.empty() && !request.log) copy_sectors(drive, file, plan, observer, out);
    else copy_runs(drive, file, plan, request, observer, out);
    hashes.finish(out);
    if (holes) finish_holes(*holes, out, save_failed);
    return out;
}

Result<void> hash_image_file(BlockDevice& file, std::uint64_t header_bytes, std::uint64_t data_bytes, bool hash_file,
                             ImagingOutcome& out) {
    HashingTap hashes;
    std::vector<std::uint8_t> piece(static_cast<std::size_t>(std::min<std::uint64_t>(header_bytes, 1u << 20)));
    if (hash_file) {
        if (auto got = read_exact(file, 0, piece); !got) return got;
        hashes.hash_file_too(piece);
    }
    piece.resize(BUFFERED_BATCH_BYTES);
    for (std::uint64_t done = 0; done < data_bytes;) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), data_bytes - done));
        const MutableBytes part(piece.data(), n);
        if (auto got = read_exact(file, header_bytes + done, part); !got) return got;
        hashes.passed(part);
        done += n;
    }
    hashes.finish(out);
    return {};
}

}  // namespace retrodisk
