/*
 * Implements the helpers every fuzz target shares: writing a target's seeds when a "-seeds="
 * argument is given, a cursor that takes little-endian values off the fuzz input and yields zeros
 * once the input runs out, an in-memory device whose reported size may exceed the bytes it holds,
 * seed-building helpers, and a per-run temporary folder. In the targets, Input reads the header
 * values and then hands rest() to SparseDevice, which serves reads from memory and zero-fills the
 * rest.
 */
#include "fuzz/fuzz_support.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace retrodisk::fuzz {

// Only the first "-seeds=" argument is acted on, because the program exits right after handling
// it. Seeds are written in list order as seed-0, seed-1 and so on.
void write_seeds_if_asked(int argc, char** argv, SeedList (*make_seeds)()) {
    constexpr std::string_view flag = "-seeds=";
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.substr(0, flag.size()) != flag) continue;
        const std::filesystem::path dir(arg.substr(flag.size()));
        std::filesystem::create_directories(dir);
        const SeedList seeds = make_seeds();
        for (std::size_t n = 0; n < seeds.size(); ++n) {
            std::ofstream out(dir / ("seed-" + std::to_string(n)), std::ios::binary);
            out.write(reinterpret_cast<const char*>(seeds[n].data()), static_cast<std::streamsize>(seeds[n].size()));
            // If the file could not be opened, the stream is already failed, so that case is
            // caught here as well as a failed write.
            if (!out) {
                std::fprintf(stderr, "cannot write the seeds into %s\n", dir.c_str());
                std::exit(1);
            }
        }
        std::printf("%zu seeds written to %s\n", seeds.size(), dir.c_str());
        std::exit(0);
    }
}

// Past the end it returns 0 without advancing, so at_ never exceeds size_ and left() cannot wrap.
std::uint8_t Input::u8() { return at_ < size_ ? data_[at_++] : 0; }

std::uint16_t Input::u16() { return static_cast<std::uint16_t>(u64(2)); }

std::uint64_t Input::u64(int bytes) {
    std::uint64_t v = 0;
    // The bytes are little-endian: {0x34, 0x12} with bytes 2 gives 0x1234, and missing bytes count
    // as zero.
    for (int i = 0; i < bytes; ++i) v |= std::uint64_t{u8()} << (8 * i);
    return v;
}

std::vector<std::uint8_t> Input::rest() {
    // This is empty when everything has been consumed, and it leaves the cursor at the end.
    std::vector<std::uint8_t> out(data_ + at_, data_ + size_);
    at_ = size_;
    return out;
}

SparseDevice::SparseDevice(std::vector<std::uint8_t> data, std::uint64_t claimed, std::size_t write_limit)
    : data_(std::move(data)), claimed_(std::max<std::uint64_t>(claimed, data_.size())), write_limit_(write_limit) {}

Result<std::size_t> SparseDevice::read_at(std::uint64_t offset, MutableBytes into) {
    if (offset >= claimed_) return std::size_t{0};
    // Reads are clamped to the claimed size: with offset 1000, claimed 1024 and a 512-byte buffer,
    // n is 24.
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(into.size(), claimed_ - offset));
    // The buffer is zeroed first, so the part past the held data reads as zeros.
    std::fill_n(into.begin(), n, std::uint8_t{0});
    if (offset < data_.size()) {
        const auto held = static_cast<std::size_t>(std::min<std::uint64_t>(n, data_.size() - offset));
        std::memcpy(into.data(), data_.data() + offset, held);
    }
    return n;
}

Result<std::size_t> SparseDevice::write_at(std::uint64_t offset, Bytes from) {
    // The check is ordered so that write_limit_ - offset never wraps, because offset is known to
    // be within the limit before the subtraction.
    if (offset > write_limit_ || from.size() > write_limit_ - offset)
        return Error{"Write failed.", "Error", MessageIcon::Error, "past the fuzzing device's write limit"};
    const std::size_t end = static_cast<std::size_t>(offset) + from.size();
    if (end > data_.size()) data_.resize(end);
    std::copy(from.begin(), from.end(), data_.begin() + static_cast<std::ptrdiff_t>(offset));
    // Writing past the claimed size grows it, so size() keeps covering the written bytes.
    claimed_ = std::max<std::uint64_t>(claimed_, end);
    return from.size();
}

Seed joined(std::initializer_list<Seed> parts) {
    Seed out;
    for (const Seed& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Seed le_bytes(std::uint64_t value, int bytes) {
    Seed out;
    // Emits the lowest byte first: le_bytes(0x1234, 2) gives {0x34, 0x12}.
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    return out;
}

const std::filesystem::path& scratch_folder() {
    // Built once on the first call. The atexit handler calls back into this function and gets the
    // already-built path.
    static const std::filesystem::path base = [] {
        char pattern[] = "/tmp/retrodisk-fuzz-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made) std::abort();
        std::atexit([] { std::filesystem::remove_all(scratch_folder()); });
        return std::filesystem::path(made);
    }();
    return base;
}

}  // namespace retrodisk::fuzz
