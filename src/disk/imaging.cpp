// The result lines and the shared steps of the imaging loops.
#include "disk/imaging.h"

#include <limits>

#include "disk/disk_texts.h"
#include "disk/imaging_steps.h"

namespace retrodisk {

namespace {

constexpr std::uint64_t MBYTE = 1048576;

// A result line must never read like a success when the target refused data.
std::string file_fault_suffix(const ImagingOutcome& o) {
    // A refused write takes precedence, so a failed read is not named when both flags are set.
    if (o.target_refused) return " Writing the file failed.";
    if (o.source_failed) return " Reading the file failed.";
    return {};
}

}  // namespace

std::string read_result_line(const ImagingOutcome& o) {
    std::string line = std::to_string(o.done) + " sectors copied from drive into file of ";
    // Above the limit only data bytes are shown, truncated to whole MBytes: 5,000,000,000 bytes
    // gives 4768. Below it, the header is included in the byte count.
    if (o.bytes >= BYTE_COUNT_LIMIT)
        line += std::to_string(o.bytes / MBYTE) + " MBytes.";
    else
        line += std::to_string(o.header_bytes + o.bytes) + " bytes.";
    if (o.unreadable > 0)
        line += " " + std::to_string(o.unreadable) + " sectors could not be read and were written as zeros.";
    return line + file_fault_suffix(o);
}

std::string write_result_line(const ImagingOutcome& o, bool to_drive) {
    // Only data bytes are counted here, without any header.
    std::string line = o.bytes >= BYTE_COUNT_LIMIT ? std::to_string(o.bytes / MBYTE) + " MBytes ("
                                                   : std::to_string(o.bytes) + " bytes (";
    line += std::to_string(o.done) + (to_drive ? " sectors ) written to drive." : " sectors ) written to file.");
    if (o.target_refused) {
        // refused_sector stays -1 when no single device sector was identified.
        if (o.refused_sector >= 0)
            line += " Writing stopped: the device refused sector " + std::to_string(o.refused_sector) + ".";
        else
            line += " Writing to the device failed.";
    } else if (o.source_failed) {
        line += " Reading the file failed.";
    }
    return line;
}

std::string create_result_line(const ImagingOutcome& o) {
    return "Image file of " + std::to_string(o.header_bytes + o.bytes) + " bytes created." + file_fault_suffix(o);
}

std::string convert_result_line(const ImagingOutcome& o) {
    return std::to_string(o.done) + " sectors copied from img. file into file of " +
           std::to_string(o.header_bytes + o.bytes) + " bytes." + file_fault_suffix(o);
}

// A swap writes no header, so bytes alone is the file size.
std::string swap_result_line(const ImagingOutcome& o) {
    return std::to_string(o.done) + " sectors swapped L-H into file of " + std::to_string(o.bytes) + " bytes." +
           file_fault_suffix(o);
}

namespace imaging_steps {

std::optional<std::uint64_t> start_offset(std::int64_t start_sector) {
    // For any start up to furthest, the start offset plus up to 2^32-1 further 512-byte sectors
    // still fits in 64 bits.
    constexpr std::uint64_t furthest =
        std::numeric_limits<std::uint64_t>::max() / PHYSICAL_SECTOR - std::numeric_limits<std::uint32_t>::max();
    // Negative starts and starts beyond furthest give nullopt, which swap_image reports with
    // start_sector_complaint.
    if (start_sector < 0 || static_cast<std::uint64_t>(start_sector) > furthest) return std::nullopt;
    return static_cast<std::uint64_t>(start_sector) * PHYSICAL_SECTOR;
}

std::string start_sector_complaint(std::int64_t start_sector) {
    return "start sector " + std::to_string(start_sector) + " is outside the device";
}

// A failed call reports the error's detail, or its text when the detail is empty. A short one is
// described as, for example, "only 100 of 128 bytes written at offset 0".
std::string shortfall(const Result<std::size_t>& moved, std::size_t wanted, std::uint64_t offset, const char* verb) {
    if (!moved) {
        const Error& e = moved.error();
        return e.detail.empty() ? e.text : e.detail;
    }
    return "only " + std::to_string(*moved) + " of " + std::to_string(wanted) + " bytes " + verb + " at offset " +
           std::to_string(offset);
}

void finish_holes(SparseTarget& holes, ImagingOutcome& out, Error (*failed)(std::string detail)) {
    // An earlier failure is kept as the reported one, and the holes are not finished then.
    if (out.failure) return;
    if (auto finished = holes.finish(); !finished) {
        // A failed finish counts as the target refusing data, so the result line reports a write
        // failure.
        out.target_refused = true;
        out.failure = failed(finished.error().detail.empty() ? finished.error().text : finished.error().detail);
    }
}

// Wraps the disk_texts builder in the Error(*)(std::string) form that finish_holes takes.
Error save_failed(std::string detail) { return disk_texts::save_file_failed(std::move(detail)); }

Error write_failed(std::string detail) { return disk_texts::write_to_drive_failed(std::move(detail)); }

}  // namespace imaging_steps
}  // namespace retrodisk
