// gzip images. Writing: the bytes go in blocks of 4 MiB, each compressed
// on a worker thread into a gzip member of its own (pieces that look
// random stored, see looks_incompressible), and the members are
// written in order: a valid gzip file of several members (gzip, gunzip and
// zcat read it whole). The members share no history, which costs a few
// bytes per 4 MiB against one long stream. Memory: at most one block per
// worker and one filling, each with its compressed copy (about 8 MiB per
// worker), whatever the image's size.
// Reading: any number of members one after another (gzip, pigz, files put
// together with cat); each member's CRC-32 and length are checked.
#include <zlib.h>

#include <array>
#include <cmath>
#include <deque>
#include <future>
#include <memory>
#include <system_error>

#include "disk/compressed_stream.h"
#include "disk/disk_texts.h"

namespace retrodisk::compressed_stream {
namespace {

constexpr std::size_t MEMBER_BYTES = 4u << 20;
// zlib's window bits for a gzip wrapper on writing (15 + 16), and for
// reading a gzip or zlib header, found by its look (15 + 32).
constexpr int GZIP_WRITE_BITS = 15 + 16;
constexpr int GZIP_READ_BITS = 15 + 32;
constexpr int MEMORY_LEVEL = 8;
constexpr std::uint8_t GZIP_MAGIC_FIRST = 0x1F;

// A block's bytes, and the member they are compressed into; both kept for
// the next block, so their pages are not mapped afresh for every member.
struct Slot {
    std::vector<std::uint8_t> data;
    std::vector<std::uint8_t> member;
};

// Bytes whose order-0 entropy is above this many bits per byte: Huffman
// coding can gain under 0.6 % on them, and random-looking data has no
// matches to find, so deflate's search is spent for nothing (data already
// compressed or encrypted: archives, pictures, a card's random free space).
// They go into stored blocks, of the size deflate would have chosen for
// them anyway, at the cost of a copy.
constexpr double INCOMPRESSIBLE_BITS = 7.95;
constexpr std::size_t ENTROPY_PIECE = 64 * 1024;

bool looks_incompressible(Bytes piece) {
    // Four tables, so that runs of one byte value do not wait on the same
    // counter.
    std::array<std::array<std::uint32_t, 256>, 4> counts{};
    std::size_t i = 0;
    for (; i + 4 <= piece.size(); i += 4) {
        ++counts[0][piece[i]];
        ++counts[1][piece[i + 1]];
        ++counts[2][piece[i + 2]];
        ++counts[3][piece[i + 3]];
    }
    for (; i < piece.size(); ++i) ++counts[0][piece[i]];
    const double n = static_cast<double>(piece.size());
    double sum = 0;  // of count * log2(count)
    for (std::size_t v = 0; v < 256; ++v) {
        const std::uint32_t c = counts[0][v] + counts[1][v] + counts[2][v] + counts[3][v];
        if (c > 0) sum += c * std::log2(static_cast<double>(c));
    }
    return std::log2(n) - sum / n > INCOMPRESSIBLE_BITS;
}

// One gzip member holding the slot's data, into the slot's member; false
// when zlib failed.
bool deflate_member(Slot& slot, int level) {
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, GZIP_WRITE_BITS, MEMORY_LEVEL, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    const std::size_t pieces = slot.data.size() / ENTROPY_PIECE + 1;
    // Each change between stored and compressed pieces ends a block: a few
    // bytes more than deflate's bound for one stream.
    slot.member.resize(deflateBound(&z, static_cast<uLong>(slot.data.size())) + pieces * 16);
    z.next_out = slot.member.data();
    z.avail_out = static_cast<uInt>(slot.member.size());
    bool fine = true;
    int current = level;
    for (std::size_t at = 0; fine && at < slot.data.size(); at += ENTROPY_PIECE) {
        const Bytes piece(slot.data.data() + at, std::min(ENTROPY_PIECE, slot.data.size() - at));
        const int wanted = level > 0 && looks_incompressible(piece) ? 0 : level;
        if (wanted != current) {
            fine = deflateParams(&z, wanted, Z_DEFAULT_STRATEGY) == Z_OK;
            current = wanted;
        }
        z.next_in = const_cast<Bytef*>(piece.data());
        z.avail_in = static_cast<uInt>(piece.size());
        fine = fine && deflate(&z, Z_NO_FLUSH) == Z_OK && z.avail_in == 0;
    }
    fine = fine && deflate(&z, Z_FINISH) == Z_STREAM_END;
    slot.member.resize(z.total_out);
    deflateEnd(&z);
    return fine;
}

class GzipTarget final : public StreamTarget {
public:
    GzipTarget(std::unique_ptr<BlockDevice> file, std::string name, int level)
        : StreamTarget(std::move(file), std::move(name)),
          level_(level),
          workers_(compression_workers()),
          slots_(workers_ + 1) {}
    ~GzipTarget() override {
        // Members still under way use the slots.
        for (auto& m : members_) m.done.wait();
    }
    GzipTarget(const GzipTarget&) = delete;
    GzipTarget& operator=(const GzipTarget&) = delete;

private:
    Slot& filling() { return slots_[next_slot_]; }

    Result<void> compress(Bytes data) override {
        while (!data.empty()) {
            std::vector<std::uint8_t>& block = filling().data;
            if (block.capacity() < MEMBER_BYTES) block.reserve(MEMBER_BYTES);
            const std::size_t n = std::min(data.size(), MEMBER_BYTES - block.size());
            block.insert(block.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(n));
            data = data.subspan(n);
            if (block.size() == MEMBER_BYTES) {
                if (auto sent = send_block(); !sent) return sent;
            }
        }
        return {};
    }

    Result<void> end_stream() override {
        // An empty image is still one (empty) member.
        if (!filling().data.empty() || !any_member_) {
            if (auto sent = send_block(); !sent) return sent;
        }
        while (!members_.empty()) {
            if (auto put = write_first(); !put) return put;
        }
        return {};
    }

    // The filled block to a worker; the oldest member out when as many are
    // under way as there are workers, which frees the next slot to fill.
    Result<void> send_block() {
        any_member_ = true;
        Slot& slot = filling();
        auto job = [&slot, level = level_] { return deflate_member(slot, level); };
        try {
            members_.push_back({&slot, std::async(std::launch::async, job)});
        } catch (const std::system_error&) {
            // No thread to be had: this block is compressed here.
            std::promise<bool> here;
            here.set_value(job());
            members_.push_back({&slot, here.get_future()});
        }
        next_slot_ = (next_slot_ + 1) % slots_.size();
        while (members_.size() > workers_) {
            if (auto put = write_first(); !put) return put;
        }
        return {};
    }

    Result<void> write_first() {
        UnderWay first = std::move(members_.front());
        members_.pop_front();
        const bool compressed = first.done.get();
        first.slot->data.clear();
        if (!compressed)
            return disk_texts::write_failed_plain(disk_texts::compressed_codec_failed(name(), "deflate failed"));
        return emit(first.slot->member);
    }

    // A block given to a worker: its slot, and whether zlib compressed it.
    struct UnderWay {
        Slot* slot;
        std::future<bool> done;
    };

    int level_;
    std::size_t workers_;
    std::vector<Slot> slots_;
    std::size_t next_slot_ = 0;
    std::deque<UnderWay> members_;
    bool any_member_ = false;
};

class GzipSource final : public StreamSource {
public:
    GzipSource(std::unique_ptr<BlockDevice> file, std::string name) : StreamSource(std::move(file), std::move(name)) {}
    ~GzipSource() override {
        if (started_) inflateEnd(&z_);
    }
    GzipSource(const GzipSource&) = delete;
    GzipSource& operator=(const GzipSource&) = delete;

    Result<void> start() {
        if (inflateInit2(&z_, GZIP_READ_BITS) != Z_OK)
            return disk_texts::file_open_failed(disk_texts::compressed_codec_failed(name(), "zlib did not start"));
        started_ = true;
        return {};
    }

private:
    Result<std::size_t> decode(MutableBytes into) override {
        z_.next_out = into.data();
        z_.avail_out = static_cast<uInt>(std::min<std::size_t>(into.size(), UINT32_MAX));
        const uInt room = z_.avail_out;
        while (z_.avail_out == room) {
            auto input = pending_input();
            if (!input) return input.error();
            if (between_members_) {
                if (input->empty()) {
                    if (!any_member_) return disk_texts::read_failed(disk_texts::compressed_data_truncated(name()));
                    return std::size_t{0};
                }
                if ((*input)[0] != GZIP_MAGIC_FIRST)
                    return disk_texts::read_failed(
                        disk_texts::compressed_data_broken(name(), "bytes after the last member are not gzip data"));
                inflateReset(&z_);
                between_members_ = false;
                any_member_ = true;
            }
            if (input->empty()) return disk_texts::read_failed(disk_texts::compressed_data_truncated(name()));
            z_.next_in = const_cast<Bytef*>(input->data());
            z_.avail_in = static_cast<uInt>(input->size());
            const int status = inflate(&z_, Z_NO_FLUSH);
            consume(input->size() - z_.avail_in);
            if (status == Z_STREAM_END) {
                between_members_ = true;
                if (z_.avail_out != room) break;
                continue;
            }
            if (status == Z_BUF_ERROR && z_.avail_in == 0) continue;
            if (status != Z_OK)
                return disk_texts::read_failed(
                    disk_texts::compressed_data_broken(name(), z_.msg ? z_.msg : "inflate failed"));
        }
        return static_cast<std::size_t>(room - z_.avail_out);
    }

    void restart_decoder() override {
        inflateReset(&z_);
        between_members_ = true;
        any_member_ = false;
    }

    z_stream z_{};
    bool started_ = false;
    bool between_members_ = true;
    bool any_member_ = false;
};

}  // namespace

Result<std::unique_ptr<CompressingTarget>> gzip_target(std::unique_ptr<BlockDevice> file, std::string name, int level) {
    return std::unique_ptr<CompressingTarget>(std::make_unique<GzipTarget>(std::move(file), std::move(name), level));
}

Result<std::unique_ptr<DecompressingSource>> gzip_source(std::unique_ptr<BlockDevice> file, std::string name) {
    auto source = std::make_unique<GzipSource>(std::move(file), std::move(name));
    if (auto started = source->start(); !started) return started.error();
    return std::unique_ptr<DecompressingSource>(std::move(source));
}

}  // namespace retrodisk::compressed_stream
