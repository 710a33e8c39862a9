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

}  // namespace

ExportReport export_files(VardelVolume& volume, const ExportRequest& request) {
    ExportReport report;
    std::optional<PcFile> tape;
    bool tape_skipped = false;  // the tape's PC file is there already and stays
    // A tape that could not be written whole is gone: it is no longer one of the written files.
    auto forget_tape = [&] {
        std::erase(report.written, tape->name());
        tape.reset();
    };
    auto fail = [&](Error e) {
        report.error = std::move(e);
        if (tape) {
            // What the tape holds is whole: it stays, and counts, unless closing it fails.
            if (auto c = tape->close(); !c) forget_tape();
            else report.tapes = 1;
        }
        return report;
    };

    for (const FileRef& ref : request.files) {
        if (request.stop_requested && request.stop_requested()) {
            report.stopped = true;
            break;
        }
        ++report.files_looked_at;
        auto cat = volume.read_cat(ref.vardel);
        if (!cat) return fail(cat.error());
        if (ref.entry >= cat->slot_count() || !cat->slot_used(ref.entry)) continue;
        const CatEntry entry = cat->slot(ref.entry);
        const std::string name15 = name_text(entry.name);
        auto data = volume.read_file_data(ref.vardel, entry);
        if (!data) return fail(data.error());
        const Bytes bytes(*data);

        if (request.bin) {
            if (entry.length > bytes.size()) return fail(stored_file_error(name15));
            if (auto w = write_whole(report, request, pc_file_name(entry.name, ".bin"),
                                     {bytes.first(entry.length)});
                !w)
                return fail(w.error());
        } else if (entry.is_snapshot()) {
            if (!frame_inside_image(entry.frame)) return fail(snapshot_frame_error(name15));
            if (bytes.size() < MEMORY_48K) return fail(stored_file_error(name15));
            const Bytes image = bytes.first(MEMORY_48K);
            const auto header = z80_v1_header(image, entry.frame);
            if (auto w = write_whole(report, request, pc_file_name(entry.name, ".z80"), {header, image}); !w)
                return fail(w.error());
        } else {
            if (entry.length > bytes.size()) return fail(stored_file_error(name15));
            if (tape_skipped) continue;
            if (!tape) {
                const std::string tap_name = pc_file_name(entry.name, ".tap");
                auto created = PcFile::create(report, request, tap_name);
                if (!created) return fail(created.error());
                if (!*created) {
                    tape_skipped = true;
                    continue;
                }
                tape = std::move(**created);
                report.written.push_back(tap_name);
            }
            std::vector<std::uint8_t> blocks;
            // The entry's bytes 0..21 as stored carry the header unchanged.
            std::vector<std::uint8_t> slot(CAT_ENTRY_SIZE);
            write_cat_entry(slot, entry);
            const auto header = tape_header_for(slot);
            append_tape_block(blocks, TAPE_FLAG_HEADER, header);
            append_tape_block(blocks, TAPE_FLAG_DATA, bytes.first(entry.length));
            if (auto a = tape->append(blocks); !a) {
                forget_tape();
                return fail(a.error());
            }
        }
    }
    if (tape) {
        if (auto c = tape->close(); !c) {
            forget_tape();
            return fail(c.error());
        }
        tape.reset();
        report.tapes = 1;
    }
    return report;
}

}  // namespace retrodisk::zx
