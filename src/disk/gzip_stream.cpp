// gzip images. Writing: the bytes go in blocks of 4 MiB, each compressed
// on a worker thread into a gzip member of its own, and the members are
// written in order: a valid gzip file of several members (gzip, gunzip and
// zcat read it whole). The members share no history, which costs a few
// bytes per 4 MiB against one long stream. Memory: at most one block per
// worker and one filling, each with its compressed copy (about 8 MiB per
// worker), whatever the image's size.
// Reading: any number of members one after another (gzip, pigz, files put
// together with cat); each member's CRC-32 and length are checked.
#include <zlib.h>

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

// A compressed member; empty when zlib failed (a member is never empty).
using Member = std::vector<std::uint8_t>;

// One gzip member holding `data`.
Member deflate_member(const std::vector<std::uint8_t>& data, int level) {
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, GZIP_WRITE_BITS, MEMORY_LEVEL, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    std::vector<std::uint8_t> out(deflateBound(&z, static_cast<uLong>(data.size())));
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int ended = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    if (ended != Z_STREAM_END) return {};
    return out;
}

class GzipTarget final : public StreamTarget {
public:
    GzipTarget(std::unique_ptr<BlockDevice> file, std::string name, int level)
        : StreamTarget(std::move(file), std::move(name)), level_(level), workers_(compression_workers()) {}

private:
    Result<void> compress(Bytes data) override {
        while (!data.empty()) {
            if (block_.capacity() < MEMBER_BYTES) block_.reserve(MEMBER_BYTES);
            const std::size_t n = std::min(data.size(), MEMBER_BYTES - block_.size());
            block_.insert(block_.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(n));
            data = data.subspan(n);
            if (block_.size() == MEMBER_BYTES) {
                if (auto sent = send_block(); !sent) return sent;
            }
        }
        return {};
    }

    Result<void> end_stream() override {
        // An empty image is still one (empty) member.
        if (!block_.empty() || !any_member_) {
            if (auto sent = send_block(); !sent) return sent;
        }
        while (!members_.empty()) {
            if (auto put = write_first(); !put) return put;
        }
        return {};
    }

    // The filled block to a worker; the oldest member out when as many are
    // under way as there are workers.
    Result<void> send_block() {
        any_member_ = true;
        auto data = std::make_shared<const std::vector<std::uint8_t>>(std::move(block_));
        block_ = {};
        auto job = [data, level = level_] { return deflate_member(*data, level); };
        try {
            members_.push_back(std::async(std::launch::async, job));
        } catch (const std::system_error&) {
            // No thread to be had: this block is compressed here.
            std::promise<Member> here;
            here.set_value(job());
            members_.push_back(here.get_future());
        }
        while (members_.size() > workers_) {
            if (auto put = write_first(); !put) return put;
        }
        return {};
    }

    Result<void> write_first() {
        Member member = members_.front().get();
        members_.pop_front();
        if (member.empty())
            return disk_texts::write_failed_plain(disk_texts::compressed_codec_failed(name(), "deflate failed"));
        return emit(member);
    }

    int level_;
    std::size_t workers_;
    std::vector<std::uint8_t> block_;
    std::deque<std::future<Member>> members_;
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
