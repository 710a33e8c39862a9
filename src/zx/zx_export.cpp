#include "zx/zx_export.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "platform/file_device.h"
#include "platform/file_names.h"
#include "zx/snapshot.h"
#include "zx/tape.h"
#include "zx/zx_names.h"
#include "zx/zx_texts.h"

namespace retrodisk::zx {

std::string ExportReport::summary() const {
    return saved_summary(tapes, others) + (skipped.empty() ? "" : " " + skipped_summary(static_cast<int>(skipped.size())));
}

namespace {

std::string joined(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return utf8_of(path_of(folder) / path_of(name));
}

std::string detail_of(const Error& e) { return e.detail.empty() ? e.text : e.detail; }

// A PC file being written, every write checked. One that cannot be written
// whole (the PC disk is full) is removed: part of a snapshot or of a tape
// block is of no use.
class PcFile {
public:
    // Nothing when the file was skipped (it is then in report.skipped).
    static Result<std::optional<PcFile>> create(ExportReport& report, const ExportRequest& request,
                                                const std::string& name) {
        const std::string path = joined(request.folder, name);
        auto made = create_pc_file(request.create_file, request.replace_existing, path);
        if (!made) return pc_file_error(name, made.error().detail);
        if (!made->device) {
            report.skipped.push_back({name, made->skipped_because});
            return std::optional<PcFile>();
        }
        PcFile f;
        f.name_ = name;
        f.path_ = path;
        f.device_ = std::move(made->device);
        return std::optional<PcFile>(std::move(f));
    }
    Result<void> append(Bytes bytes) {
        if (auto w = write_all(*device_, at_, bytes); !w) return removed(w.error());
        at_ += bytes.size();
        return {};
    }
    // Every write was checked; the file is closed as the other PC files
    // and the image files are, without waiting for the disk.
    Result<void> close() {
        device_.reset();
        return {};
    }
    const std::string& name() const { return name_; }

private:
    Error removed(const Error& why) {
        device_.reset();
        std::error_code ignored;
        std::filesystem::remove(path_of(path_), ignored);
        return pc_file_error(name_, "it could not be written whole, so it was removed: " + detail_of(why));
    }

    std::string name_, path_;
    std::unique_ptr<BlockDevice> device_;
    std::uint64_t at_ = 0;
};

Result<void> write_whole(ExportReport& report, const ExportRequest& request, const std::string& name,
                         std::initializer_list<Bytes> parts) {
    auto file = PcFile::create(report, request, name);
    if (!file) return file.error();
    if (!*file) return {};
    for (Bytes part : parts)
        if (auto a = (*file)->append(part); !a) return a;
    if (auto c = (*file)->close(); !c) return c;
    report.written.push_back(name);
    ++report.others;
    return {};
}

// One "Save sel.": the report it fills, and the one tape that every file
// which is neither a snapshot nor saved as binary goes into.
class Export {
public:
    Export(VardelVolume& volume, const ExportRequest& request) : volume_(volume), request_(request) {}

    ExportReport run() {
        for (const FileRef& ref : request_.files) {
            if (request_.stop_requested && request_.stop_requested()) {
                report_.stopped = true;
                break;
            }
            ++report_.files_looked_at;
            if (auto saved = save(ref); !saved) return failed(saved.error());
            if (request_.file_saved) request_.file_saved(report_.files_looked_at - 1);
        }
        if (auto closed = close_tape(); !closed) return failed(closed.error());
        return report_;
    }

private:
    // One picked file; a slot that holds none is passed over.
    Result<void> save(const FileRef& ref) {
        auto cat = volume_.read_cat(ref.vardel);
        if (!cat) return cat.error();
        if (ref.entry >= cat->slot_count() || !cat->slot_used(ref.entry)) return {};
        const CatEntry entry = cat->slot(ref.entry);
        auto data = volume_.read_file_data(ref.vardel, entry);
        if (!data) return data.error();
        const Bytes bytes(*data);
        if (request_.bin) return save_binary(entry, bytes);
        if (entry.is_snapshot()) return save_snapshot(entry, bytes);
        return add_to_tape(entry, bytes);
    }

    Result<void> save_binary(const CatEntry& entry, Bytes bytes) {
        if (entry.length > bytes.size()) return stored_file_error(name_text(entry.name));
        return write_whole(report_, request_, pc_file_name(entry.name, ".bin"), {bytes.first(entry.length)});
    }

    Result<void> save_snapshot(const CatEntry& entry, Bytes bytes) {
        if (!frame_inside_image(entry.frame)) return snapshot_frame_error(name_text(entry.name));
        if (bytes.size() < MEMORY_48K) return stored_file_error(name_text(entry.name));
        const Bytes image = bytes.first(MEMORY_48K);
        const auto header = z80_v1_header(image, entry.frame);
        return write_whole(report_, request_, pc_file_name(entry.name, ".z80"), {header, image});
    }

    // A header block and a data block onto the tape, which is made (named
    // after this first file) when none is yet; a tape that is there already
    // and stays takes nothing.
    Result<void> add_to_tape(const CatEntry& entry, Bytes bytes) {
        if (entry.length > bytes.size()) return stored_file_error(name_text(entry.name));
        if (tape_skipped_) return {};
        if (!tape_) {
            const std::string tap_name = pc_file_name(entry.name, ".tap");
            auto created = PcFile::create(report_, request_, tap_name);
            if (!created) return created.error();
            if (!*created) {
                tape_skipped_ = true;
                return {};
            }
            tape_ = std::move(**created);
            report_.written.push_back(tap_name);
        }
        std::vector<std::uint8_t> blocks;
        // The entry's bytes 0..21 as stored carry the header unchanged.
        std::vector<std::uint8_t> slot(CAT_ENTRY_SIZE);
        write_cat_entry(slot, entry);
        const auto header = tape_header_for(slot);
        append_tape_block(blocks, TAPE_FLAG_HEADER, header);
        append_tape_block(blocks, TAPE_FLAG_DATA, bytes.first(entry.length));
        if (auto appended = tape_->append(blocks); !appended) {
            forget_tape();
            return appended;
        }
        return {};
    }

    // The tape, if one was made, closed and counted.
    Result<void> close_tape() {
        if (!tape_) return {};
        if (auto closed = tape_->close(); !closed) {
            forget_tape();
            return closed;
        }
        tape_.reset();
        report_.tapes = 1;
        return {};
    }

    // A tape that could not be written whole is gone: it is no longer one
    // of the written files.
    void forget_tape() {
        std::erase(report_.written, tape_->name());
        tape_.reset();
    }

    // The export ends with `error`. What the tape holds is whole: it stays,
    // and counts, unless closing it fails.
    ExportReport failed(Error error) {
        report_.error = std::move(error);
        (void)close_tape();
        return report_;
    }

    VardelVolume& volume_;
    const ExportRequest& request_;
    ExportReport report_;
    std::optional<PcFile> tape_;
    bool tape_skipped_ = false;  // the tape's PC file is there already and stays
};

}  // namespace

ExportReport export_files(VardelVolume& volume, const ExportRequest& request) { return Export(volume, request).run(); }

}  // namespace retrodisk::zx
