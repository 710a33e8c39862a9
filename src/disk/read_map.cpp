/*
 * Records the status of every sector of a span as a map from run starts to statuses, each run
 * lasting up to the next key or the span's count, and turns it to and from a line-based text. mark
 * overwrites a range, keeps the status of what follows, and joins equal neighbours. to_read
 * gathers every run not yet read into ranges, and parse checks the header and requires runs that
 * tile the span in order, rebuilding the map through mark.
 */
#include "disk/read_map.h"

#include <charconv>
#include <iterator>

#include "disk/disk_texts.h"

namespace retrodisk {
namespace {

constexpr std::string_view MAGIC = "# retrodisk read map";

const char* status_word(SectorStatus s) {
    return s == SectorStatus::Read ? "read" : s == SectorStatus::Failed ? "failed" : "missing";
}

std::optional<SectorStatus> status_of(std::string_view word) {
    if (word == "read") return SectorStatus::Read;
    if (word == "failed") return SectorStatus::Failed;
    if (word == "missing") return SectorStatus::Missing;
    return std::nullopt;
}

std::optional<std::uint64_t> number(std::string_view text) {
    std::uint64_t n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // Rejects signs, trailing text and values too large for 64 bits, as well as empty text.
    if (ec != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return n;
}

std::optional<ImageFormat> format_of(std::string_view word) {
    for (const ImageFormat f : {RAW, HDF, HDF256})
        if (word == image_format_name(f)) return f;
    return std::nullopt;
}

// The text's lines, one at a time.
class Lines {
public:
    explicit Lines(std::string_view text) : text_(text) {}
    // A final newline ends the text without an empty line after it, but blank lines in the middle
    // or at the end come out as empty lines.
    bool next(std::string_view& line) {
        if (text_.empty()) return false;
        const std::size_t end = text_.find('\n');
        line = text_.substr(0, end);
        text_ = end == std::string_view::npos ? std::string_view{} : text_.substr(end + 1);
        ++number_;
        return true;
    }
    int number() const { return number_; }

private:
    std::string_view text_;
    int number_ = 0;
};

}  // namespace

ReadMap::ReadMap(MapHeader header) : header_(std::move(header)) {
    // A span of zero sectors has no runs; any other starts as one Missing run covering all of it.
    if (header_.count > 0) runs_[0] = SectorStatus::Missing;
}

std::uint64_t ReadMap::end_of(std::map<std::uint64_t, SectorStatus>::const_iterator run) const {
    const auto next = std::next(run);
    return next == runs_.end() ? header_.count : next->first;
}

void ReadMap::mark(std::uint64_t first, std::uint64_t count, SectorStatus status) {
    if (first >= header_.count || count == 0) return;
    // The count is capped at what remains before it is added, so first + count cannot overflow:
    // with count 100, mark(90, 50) ends at 100.
    const std::uint64_t end = std::min(header_.count, first + std::min(count, header_.count - first));
    // What follows the marked sectors keeps its status.
    if (end < header_.count) {
        // Done before the erase, which removes the key of the run that holds end; with count above
        // 0 there is always a key at 0 at or before end.
        const auto holding = std::prev(runs_.upper_bound(end));
        runs_[end] = holding->second;
    }
    runs_.erase(runs_.lower_bound(first), runs_.lower_bound(end));
    runs_[first] = status;
    // Neighbours of one status are one run.
    if (const auto after = runs_.find(end); after != runs_.end() && after->second == status) runs_.erase(after);
    // After this no two neighbouring runs share a status, so the map holds the fewest runs.
    if (const auto at = runs_.find(first); at != runs_.begin() && std::prev(at)->second == status) runs_.erase(at);
}

std::vector<SectorRange> ReadMap::to_read() const {
    std::vector<SectorRange> ranges;
    for (auto run = runs_.begin(); run != runs_.end(); ++run) {
        if (run->second == SectorStatus::Read) continue;
        const std::uint64_t end = end_of(run);
        // Failed and Missing runs that touch are joined into one range to read.
        if (!ranges.empty() && ranges.back().first + ranges.back().count == run->first)
            ranges.back().count += end - run->first;
        else
            ranges.push_back({run->first, end - run->first});
    }
    return ranges;
}

std::uint64_t ReadMap::sectors(SectorStatus status) const {
    std::uint64_t n = 0;
    for (auto run = runs_.begin(); run != runs_.end(); ++run)
        if (run->second == status) n += end_of(run) - run->first;
    return n;
}

std::string ReadMap::text() const {
    // Runs are written with absolute sector numbers, start plus the run's offset, and their
    // lengths.
    std::string t = std::string(MAGIC) + "\nsource: " + header_.source + "\nformat: " +
                    image_format_name(header_.format) + "\nstart: " + std::to_string(header_.start) +
                    "\ncount: " + std::to_string(header_.count) + "\n";
    for (auto run = runs_.begin(); run != runs_.end(); ++run)
        t += std::to_string(header_.start + run->first) + " " + std::to_string(end_of(run) - run->first) + " " +
             status_word(run->second) + "\n";
    return t;
}

Result<ReadMap> ReadMap::parse(std::string_view text, const std::string& name) {
    Lines lines(text);
    std::string_view line;
    auto broken = [&](const std::string& why) {
        return disk_texts::map_unusable(name + ", line " + std::to_string(lines.number()) + ": " + why);
    };
    if (!lines.next(line) || line != MAGIC) return disk_texts::map_unusable(name + ": not a map of a read");
    MapHeader h;
    std::string_view values[4];
    const char* const keys[4] = {"source: ", "format: ", "start: ", "count: "};
    for (int k = 0; k < 4; ++k) {
        if (!lines.next(line) || line.substr(0, std::string_view(keys[k]).size()) != keys[k])
            return broken(std::string("no \"") + keys[k] + "\" line");
        values[k] = line.substr(std::string_view(keys[k]).size());
    }
    h.source = std::string(values[0]);
    const auto format = format_of(values[1]);
    const auto start = number(values[2]);
    const auto count = number(values[3]);
    // Refusing start + count past the 64-bit range keeps every absolute number that text() and the
    // checks below compute in range.
    if (!format || !start || !count || *count > UINT64_MAX - *start) return broken("a header value is wrong");
    h.format = *format, h.start = *start, h.count = *count;

    ReadMap map(h);
    std::uint64_t at = 0;  // the next run's first sector, from the span's start
    while (lines.next(line)) {
        // Empty lines are let through only once the runs have covered the span, which allows
        // trailing blank lines.
        if (line.empty() && at == h.count) continue;
        // The status is the rest of the line after the second space, so any extra space makes
        // status_of refuse it.
        const std::size_t a = line.find(' '), b = line.find(' ', a == std::string_view::npos ? a : a + 1);
        if (a == std::string_view::npos || b == std::string_view::npos) return broken("not FIRST COUNT STATUS");
        const auto first = number(line.substr(0, a));
        const auto n = number(line.substr(a + 1, b - a - 1));
        const auto status = status_of(line.substr(b + 1));
        if (!first || !n || !status || *n == 0) return broken("not FIRST COUNT STATUS");
        // Each run must start where the last ended; comparing with count - at rather than adding
        // avoids overflow.
        if (*first != h.start + at || *n > h.count - at)
            return broken("the runs must follow each other inside the span");
        // mark joins equal neighbours, so the map may hold fewer runs than the text had lines.
        map.mark(at, *n, *status);
        at += *n;
    }
    // An empty text after the header fails here unless the span's count is 0.
    if (at != h.count) return broken("the runs end at sector " + std::to_string(h.start + at) + ", before the span's end");
    return map;
}

}  // namespace retrodisk
