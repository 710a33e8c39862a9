/*
 * Shows a Vardel volume as a two-level tree. The root holds one folder per Vardel that has a
 * catalog, named by its letter. Each folder holds that Vardel's files as the ZX export would write
 * them as PC files, caught in memory instead. files_of fills a per-Vardel cache on first use;
 * find, stat, list and open serve from it, and open handles point into it. A new file lives in
 * new_files_ until flush or release hands its bytes to the PC-to-Vardel import. An import clears
 * the whole cache and unlink clears its Vardel's, so the next look-up exports again.
 */
#include "mount/vardel_mount.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <set>

#include "platform/file_device.h"
#include "vardel/vardel_texts.h"
#include "zx/zx_export.h"

namespace retrodisk::mount {
namespace {

// A PC file of the export, caught in `bytes`.
class CaughtFile final : public BlockDevice {
public:
    // Stands in for a PC file the exporter writes: bytes_ is the caller's vector, which has to
    // outlive this device, and reads and writes go straight to it.
    explicit CaughtFile(std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
    Result<std::size_t> read_at(std::uint64_t offset, MutableBytes into) override {
        if (offset >= bytes_.size()) return std::size_t{0};
        // A read gives as many bytes as both the buffer and the rest of the vector hold: with 100
        // bytes, offset 90 and a 4096-byte buffer, that is 10; a read at or past the end gives 0.
        const auto n = std::min<std::size_t>(into.size(), bytes_.size() - static_cast<std::size_t>(offset));
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), n, into.begin());
        return n;
    }
    Result<std::size_t> write_at(std::uint64_t offset, Bytes from) override {
        const auto at = static_cast<std::size_t>(offset);
        // Writing past the end grows the vector and zero-fills any gap; no write is refused.
        if (bytes_.size() < at + from.size()) bytes_.resize(at + from.size());
        std::copy(from.begin(), from.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(at));
        return from.size();
    }
    Result<std::uint64_t> size() override { return std::uint64_t{bytes_.size()}; }

private:
    std::vector<std::uint8_t>& bytes_;
};

}  // namespace

// The volume is held by reference and has to outlive the tree; writable gates create, truncate and
// unlink, and is what stat reports for every node.
VardelMountTree::VardelMountTree(VardelVolume& volume, bool writable, MountLog log)
    : volume_(volume), writable_(writable), log_(std::move(log)) {}

VardelMountTree::~VardelMountTree() = default;

// A Vardel is shown only where its table entry gives it catalog sectors, in table order; its
// folder is named by vardel_letter.
std::vector<int> VardelMountTree::shown_vardels() const {
    std::vector<int> shown;
    for (int i = 0; i < VARDEL_COUNT; ++i)
        if (volume_.table().entries[static_cast<std::size_t>(i)].cat_sectors > 0) shown.push_back(i);
    return shown;
}

// Exports each catalog file k on its own, caught in memory, and keeps the list until an import or
// unlink drops it. A catalog that can't be read is logged and gives EIO with nothing kept, so the
// next call tries again.
Outcome<const std::vector<VardelMountTree::Exported>*> VardelMountTree::files_of(int vardel) {
    if (auto kept = files_.find(vardel); kept != files_.end()) return &kept->second;
    const std::string letter(1, vardel_letter(vardel));
    auto cat = volume_.read_cat(vardel);
    if (!cat) {
        log_(letter + ": " + cat.error().describe());
        return Outcome<const std::vector<Exported>*>::failure(EIO);
    }
    std::vector<Exported> files;
    std::set<std::string> names;
    const std::size_t count = cat->files().size();
    for (std::size_t k = 0; k < count; ++k) {
        std::vector<std::uint8_t> caught;
        zx::ExportRequest request;
        request.files = {{vardel, static_cast<std::uint32_t>(k)}};
        request.folder = scratch_.path().string();
        // Each file the exporter makes clears caught, so only the last file of one export is kept.
        request.create_file = [&caught](const std::string&) -> Result<std::unique_ptr<BlockDevice>> {
            caught.clear();
            return std::unique_ptr<BlockDevice>(std::make_unique<CaughtFile>(caught));
        };
        const zx::ExportReport report = zx::export_files(volume_, request);
        Exported file;
        // The file's name is the first name the export reports; a file that got no name is not
        // shown.
        if (!report.written.empty()) file.name = report.written.front();
        if (report.error) {
            log_(letter + ": " + report.error->describe());
            // A file that failed but got a name is still listed, with no bytes; open answers EIO
            // for it.
            file.failed = true;
            if (file.name.empty()) continue;
        }
        if (file.name.empty()) continue;
        // Names are unique within a folder: the first file with a name wins, and later ones are
        // logged and left out.
        if (!names.insert(file.name).second) {
            log_(letter + ": a second file named '" + file.name + "' is left out.");
            continue;
        }
        if (!file.failed) file.bytes = std::move(caught);
        // slot keeps the catalog index k, which unlink hands to erase_file.
        file.slot = static_cast<std::uint32_t>(k);
        files.push_back(std::move(file));
    }
    return &files_.emplace(vardel, std::move(files)).first->second;
}

// No parts is the root, one part a Vardel folder found by letter, two parts a file in it, sought
// first among files being created and then among the exported ones; deeper paths give ENOENT.
Outcome<VardelMountTree::Place> VardelMountTree::find(const std::string& path) {
    const std::vector<std::string> parts = path_parts(path);
    Place place;
    if (parts.empty()) return place;
    if (parts.size() > 2) return Outcome<Place>::failure(ENOENT);
    const std::vector<int> shown = shown_vardels();
    auto v = std::find_if(shown.begin(), shown.end(),
                          [&](int i) { return parts[0] == std::string(1, vardel_letter(i)); });
    if (v == shown.end()) return Outcome<Place>::failure(ENOENT);
    place.vardel = *v;
    if (parts.size() == 1) return place;
    // Paths of files being created are compared part by part, so "/A//GAME.TAP" finds the one
    // created as "/A/GAME.TAP".
    for (const auto& [handle, file] : new_files_)
        if (path_parts(file.path) == parts) {
            place.new_file = &file;
            return place;
        }
    auto files = files_of(place.vardel);
    if (!files) return Outcome<Place>::failure(files.error_number());
    auto f = std::find_if((*files)->begin(), (*files)->end(), [&](const Exported& e) { return e.name == parts[1]; });
    if (f == (*files)->end()) return Outcome<Place>::failure(ENOENT);
    place.file = &*f;
    return place;
}

// A place with neither kind of file is a folder; sizes come from the bytes held in memory, and the
// time stays 0.
Outcome<NodeInfo> VardelMountTree::stat(const std::string& path) {
    auto place = find(path);
    if (!place) return Outcome<NodeInfo>::failure(place.error_number());
    NodeInfo info;
    info.folder = place->file == nullptr && place->new_file == nullptr;
    info.writable = writable_;
    if (place->file) info.size = place->file->bytes.size();
    if (place->new_file) info.size = place->new_file->bytes.size();
    return info;
}

Outcome<std::vector<NamedNode>> VardelMountTree::list(const std::string& path) {
    auto place = find(path);
    if (!place) return Outcome<std::vector<NamedNode>>::failure(place.error_number());
    if (place->file || place->new_file) return Outcome<std::vector<NamedNode>>::failure(ENOTDIR);
    std::vector<NamedNode> shown;
    // list takes a negative vardel as the root, which lists the shown Vardels as folders.
    if (place->vardel < 0) {
        NodeInfo folder;
        folder.folder = true;
        folder.writable = writable_;
        for (int i : shown_vardels()) shown.push_back({std::string(1, vardel_letter(i)), folder});
        return shown;
    }
    auto files = files_of(place->vardel);
    if (!files) return Outcome<std::vector<NamedNode>>::failure(files.error_number());
    // Only exported files are listed, from the cache that find may already have filled.
    for (const Exported& e : **files) {
        NodeInfo info;
        info.size = e.bytes.size();
        shown.push_back({e.name, info});
    }
    return shown;
}

// Counts in 1 KB blocks: one Vardel for a path inside it, all shown Vardels for the root or for a
// path that isn't found. Sizes come from the table and free space from each catalog, read here and
// not taken from the cache; a catalog that fails to read adds no free blocks, and negative figures
// count as 0.
Outcome<SpaceInfo> VardelMountTree::space(const std::string& path) {
    auto place = find(path);
    SpaceInfo info;
    info.block_bytes = 1024;
    info.longest_name = 19;  // 15 characters and the extension
    const VardelTable& table = volume_.table();
    std::vector<int> counted = place && place->vardel >= 0 ? std::vector<int>{place->vardel} : shown_vardels();
    for (int i : counted) {
        info.blocks += static_cast<std::uint64_t>(std::max<std::int64_t>(0, table.units_kb(table.entries[static_cast<std::size_t>(i)].size_units)));
        auto cat = volume_.read_cat(i);
        if (cat) info.free_blocks += static_cast<std::uint64_t>(std::max<std::int64_t>(0, table.units_kb(cat->free_units())));
    }
    return info;
}

// Exported files open for reading only: a file still being created gives EBUSY, a folder EISDIR, a
// file that failed to export EIO; the handle maps to the cached entry.
Outcome<std::uint64_t> VardelMountTree::open(const std::string& path, bool for_writing) {
    auto place = find(path);
    if (!place) return Outcome<std::uint64_t>::failure(place.error_number());
    if (place->new_file) return Outcome<std::uint64_t>::failure(EBUSY);
    if (!place->file) return Outcome<std::uint64_t>::failure(EISDIR);
    if (for_writing) return Outcome<std::uint64_t>::failure(-refused());
    if (place->file->failed) return Outcome<std::uint64_t>::failure(EIO);
    // create draws on the same counter, so a handle names either an open exported file or a file
    // being created.
    const std::uint64_t handle = next_handle_++;
    open_files_[handle] = place->file;
    return handle;
}

// Unknown handles, including those of files being created, give EBADF.
Outcome<std::size_t> VardelMountTree::read(std::uint64_t handle, std::uint64_t offset, MutableBytes into) {
    auto it = open_files_.find(handle);
    if (it == open_files_.end()) return Outcome<std::size_t>::failure(EBADF);
    const std::vector<std::uint8_t>& bytes = it->second->bytes;
    if (offset >= bytes.size()) return std::size_t{0};
    const auto n = std::min<std::size_t>(into.size(), bytes.size() - static_cast<std::size_t>(offset));
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), n, into.begin());
    return n;
}

// A file being created is imported here unless flush already did it; what import returns is
// dropped, so release always answers 0.
int VardelMountTree::release(std::uint64_t handle) {
    open_files_.erase(handle);
    if (auto it = new_files_.find(handle); it != new_files_.end()) {
        if (!it->second.imported) import(it->second);
        new_files_.erase(it);
    }
    return 0;
}

namespace {

// The kinds "PC > Var." takes, told by the last character of the name.
bool importable(const std::string& name) {
    // Only the last character counts, case aside: "GAME.TAP" ends in p and "PIC.SCR" in r, so both
    // pass; an empty name never does.
    if (name.empty()) return false;
    const char last = static_cast<char>(std::tolower(static_cast<unsigned char>(name.back())));
    return last == 'p' || last == '0' || last == 'a' || last == 'r' || last == 'n' || last == 't';
}

// A tape has no size limit; anything above this is no ZX Spectrum file.
constexpr std::size_t LARGEST_NEW_FILE = 16u << 20;

// Records what "PC > Var." says about one file.
class ImportLog final : public zx::ImportListener {
public:
    // Keeps references to the log and the path, so both must outlive the listener, as they do in
    // import.
    ImportLog(const MountLog& log, const std::string& path) : log_(log), path_(path) {}
    void name_clash(const zx::CatName& name) override {
        log_(path_ + ": the name '" + name_text(name) + "' is taken; the block gets a name of its own.");
    }
    // Every refusal is logged, but only the first sets error_number: no room in the Vardel or its
    // catalog gives ENOSPC, a taken name EEXIST, anything else EINVAL.
    void refused(const Error& error) override {
        log_(path_ + ": " + error.describe());
        if (error_number != 0) return;
        if (error.text == vardel_texts::NO_PLACE_IN_VARDEL || error.text == vardel_texts::NO_PLACE_IN_CAT)
            error_number = ENOSPC;
        else if (error.text == vardel_texts::NAME_EXISTS)
            error_number = EEXIST;
        else
            error_number = EINVAL;
    }
    int error_number = 0;

private:
    const MountLog& log_;
    const std::string& path_;
};

}  // namespace

// Changes nothing on the volume: it checks the path and opens an empty file in new_files_. The
// path must name a file in an existing Vardel folder (else EPERM or the folder's error), with an
// importable name that no file there has yet (else EEXIST).
Outcome<std::uint64_t> VardelMountTree::create(const std::string& path) {
    if (!writable_) return Outcome<std::uint64_t>::failure(EROFS);
    const std::vector<std::string> parts = path_parts(path);
    if (parts.size() != 2) return Outcome<std::uint64_t>::failure(EPERM);
    auto folder = find("/" + parts[0]);
    if (!folder) return Outcome<std::uint64_t>::failure(folder.error_number());
    if (!importable(parts[1])) {
        log_(path + ": only .tap, .z80, .sna, .scr and .bin files (names ending in p, 0, a, r, n or t) go into a Vardel.");
        return Outcome<std::uint64_t>::failure(EPERM);
    }
    if (auto there = find(path); there) return Outcome<std::uint64_t>::failure(EEXIST);
    const std::uint64_t handle = next_handle_++;
    new_files_[handle] = NewFile{path, parts[1], {}, false};
    return handle;
}

// Only files being created take writes; a gap before the offset is zero-filled.
Outcome<std::size_t> VardelMountTree::write(std::uint64_t handle, std::uint64_t offset, Bytes from) {
    auto it = new_files_.find(handle);
    if (it == new_files_.end()) return Outcome<std::size_t>::failure(EBADF);
    std::vector<std::uint8_t>& bytes = it->second.bytes;
    // The limit is checked without adding: at 10 bytes below 16 MiB, a 20-byte write gives 20 > 10
    // and so EFBIG, where offset plus size could wrap.
    if (offset > LARGEST_NEW_FILE || from.size() > LARGEST_NEW_FILE - offset)
        return Outcome<std::size_t>::failure(EFBIG);
    const auto end = static_cast<std::size_t>(offset) + from.size();
    if (bytes.size() < end) bytes.resize(end);
    std::copy(from.begin(), from.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
    return from.size();
}

// Imports at most once per file; a file already imported, or a handle that isn't a new file,
// answers 0.
int VardelMountTree::flush(std::uint64_t handle) {
    auto it = new_files_.find(handle);
    if (it == new_files_.end() || it->second.imported) return 0;
    return -import(it->second);
}

// imported is set first, so a failed import is not tried again on a later flush or release.
int VardelMountTree::import(NewFile& file) {
    file.imported = true;
    // "PC > Var." reads PC files: the bytes go into one of its name in our
    // own folder for the time of the import.
    const std::string pc_path = (scratch_.path() / file.name).string();
    {
        // The bytes go to a new scratch file named as in the mount, which CreateNew refuses if it
        // already exists; the device's scope ends before the import reads that path.
        auto made = open_device(pc_path, OpenMode::CreateNew);
        if (!made) {
            log_(file.path + ": " + made.error().describe());
            return EIO;
        }
        if (auto written = write_all(**made, 0, file.bytes); !written) {
            log_(file.path + ": " + written.error().describe());
            std::error_code ignored;
            std::filesystem::remove(pc_path, ignored);
            return EIO;
        }
    }
    ImportLog listener(log_, file.path);
    Cat cat;
    const zx::ImportReport report = zx::import_files(volume_, {pc_path}, naming_, listener, cat);
    std::error_code ignored;
    std::filesystem::remove(pc_path, ignored);
    // The import may change any Vardel's catalog, so every cached listing is dropped and exported
    // again on next use.
    files_.clear();
    // The device is flushed even after a refused import, so whatever was written reaches the disk.
    if (auto flushed = volume_.sectors().device().flush(); !flushed) {
        log_(file.path + ": " + flushed.error().describe());
        return EIO;
    }
    // Skipped files give EPERM; otherwise the first refusal's number, or 0 when there was none.
    if (report.skipped != 0) return EPERM;
    return listener.error_number;
}

// Only a file being created can change size, up to the same 16 MiB limit, and growing zero-fills;
// any other path that exists gives EPERM.
int VardelMountTree::truncate(const std::string& path, std::uint64_t size) {
    if (!writable_) return -EROFS;
    auto place = find(path);
    if (!place) return -place.error_number();
    for (auto& [handle, file] : new_files_) {
        if (&file != place->new_file) continue;
        if (size > LARGEST_NEW_FILE) return -EFBIG;
        file.bytes.resize(static_cast<std::size_t>(size));
        return 0;
    }
    return -EPERM;
}

// Only exported files can be removed; folders and files being created give EPERM.
int VardelMountTree::unlink(const std::string& path) {
    if (!writable_) return -EROFS;
    auto place = find(path);
    if (!place) return -place.error_number();
    if (!place->file) return -EPERM;
    Cat cat;
    auto erased = volume_.erase_file(place->vardel, place->file->slot, cat);
    // The Vardel's cache is dropped whether or not the erase worked, so its listing and slots are
    // read again.
    files_.erase(place->vardel);
    if (!erased) {
        log_(path + ": " + erased.error().describe());
        return -EPERM;
    }
    if (auto flushed = volume_.sectors().device().flush(); !flushed) {
        log_(path + ": " + flushed.error().describe());
        return -EIO;
    }
    return *erased ? 0 : -ENOENT;
}

}  // namespace retrodisk::mount
