#include "zx/zx_export.h"

#include <memory>

#include "platform/file_device.h"
#include "platform/file_names.h"
#include "zx/snapshot.h"
#include "zx/tape.h"
#include "zx/zx_names.h"
#include "zx/zx_texts.h"

namespace retrodisk::zx {

std::string ExportReport::summary() const { return saved_summary(tapes, others); }

namespace {

std::string joined(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    const auto u8 = (path_of(folder) / path_of(name)).u8string();
    return std::string(u8.begin(), u8.end());
}

// A PC file being written, every write checked.
class PcFile {
public:
    static Result<PcFile> create(const std::string& folder, const std::string& name) {
        auto device = open_device(joined(folder, name), OpenMode::Create);
        if (!device) return pc_file_error(name, device.error().detail);
        PcFile f;
        f.name_ = name;
        f.device_ = std::move(*device);
        return f;
    }
    Result<void> append(Bytes bytes) {
        if (auto w = write_all(*device_, at_, bytes); !w) return pc_file_error(name_, w.error().detail);
        at_ += bytes.size();
        return {};
    }
    // Every write was checked; the file is closed as the other PC files
    // and the image files are, without waiting for the disk.
    Result<void> close() {
        device_.reset();
        return {};
    }

private:
    std::string name_;
    std::unique_ptr<BlockDevice> device_;
    std::uint64_t at_ = 0;
};

Result<void> write_whole(ExportReport& report, const std::string& folder, const std::string& name,
                         std::initializer_list<Bytes> parts) {
    auto file = PcFile::create(folder, name);
    if (!file) return file.error();
    for (Bytes part : parts)
        if (auto a = file->append(part); !a) return a;
    if (auto c = file->close(); !c) return c;
    report.written.push_back(name);
    ++report.others;
    return {};
}

}  // namespace

ExportReport export_files(VardelVolume& volume, const ExportRequest& request) {
    ExportReport report;
    std::optional<PcFile> tape;
    auto fail = [&](Error e) {
        report.error = std::move(e);
        if (tape) (void)tape->close();
        return report;
    };

    for (const FileRef& ref : request.files) {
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
            if (auto w = write_whole(report, request.folder, pc_file_name(entry.name, ".bin"),
                                     {bytes.first(entry.length)});
                !w)
                return fail(w.error());
        } else if (entry.is_snapshot()) {
            if (!frame_inside_image(entry.frame)) return fail(snapshot_frame_error(name15));
            if (bytes.size() < MEMORY_48K) return fail(stored_file_error(name15));
            const Bytes image = bytes.first(MEMORY_48K);
            const auto header = z80_v1_header(image, entry.frame);
            if (auto w = write_whole(report, request.folder, pc_file_name(entry.name, ".z80"), {header, image}); !w)
                return fail(w.error());
        } else {
            if (entry.length > bytes.size()) return fail(stored_file_error(name15));
            if (!tape) {
                const std::string tap_name = pc_file_name(entry.name, ".tap");
                auto created = PcFile::create(request.folder, tap_name);
                if (!created) return fail(created.error());
                tape = std::move(*created);
                report.written.push_back(tap_name);
            }
            std::vector<std::uint8_t> blocks;
            // The entry's bytes 0..21 as stored carry the header unchanged.
            std::vector<std::uint8_t> slot(CAT_ENTRY_SIZE);
            write_cat_entry(slot, entry);
            const auto header = tape_header_for(slot);
            append_tape_block(blocks, TAPE_FLAG_HEADER, header);
            append_tape_block(blocks, TAPE_FLAG_DATA, bytes.first(entry.length));
            if (auto a = tape->append(blocks); !a) return fail(a.error());
        }
    }
    if (tape) {
        auto c = tape->close();
        tape.reset();
        if (!c) return fail(c.error());
        report.tapes = 1;
    }
    return report;
}

}  // namespace retrodisk::zx
