/*
 * Takes a read with --map from its first run to its end: load_read_map finds or begins the map and
 * checks it belongs to this read, open_mapped_target opens or creates the target to match it,
 * MapKeeper saves the map every five seconds while the read advances, and finish_mapped_read saves
 * it a last time and settles the hashes. Every save flushes the target before the map is written
 * anew, so the sectors a saved map calls read have been pushed out to the disk first. The
 * MappedRead is shared by reference between the keeper and the final step and must outlive both.
 */
#include "cli/read_map_run.h"

#include <filesystem>

#include "cli/cli_texts.h"
#include "cli/commands.h"
#include "cli/device_argument.h"
#include "cli/image_hashes.h"
#include "disk/disk_texts.h"
#include "disk/hdf.h"
#include "platform/file_device.h"
#include "platform/file_names.h"

namespace retrodisk::cli {
namespace {

// How often the map is saved while the read goes on.
constexpr auto SAVE_EVERY = std::chrono::seconds(5);

std::string words_of(const MapHeader& h) {
    return cli_texts::map_read_words(h.source, image_format_name(h.format), h.start, h.count);
}

// Any filesystem error counts as "not there", so a path that cannot be examined is treated like a
// missing one.
bool there(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::exists(path_of(path), ignored);
}

// Equal headers match at once; otherwise only the source may differ, and both names must then be
// the same file by same_file, so a relative and an absolute path to one image still take the read
// up again.
bool same_read(const MapHeader& found, const MapHeader& wanted) {
    if (found == wanted) return true;
    MapHeader named_alike = found;
    named_alike.source = wanted.source;
    return named_alike == wanted && same_file(found.source, wanted.source);
}

// The whole text of the file at `path`, or nothing when it is not there.
Result<std::optional<std::string>> text_of(const std::string& path) {
    // A missing file is no error: the empty optional tells load_read_map to begin a new map.
    if (!there(path)) return std::optional<std::string>{};
    auto opened = open_pc_file(path);
    if (!opened) return opened.error();
    // The buffer takes the file's whole length up front, and read_exact must fill all of it or the
    // read fails.
    std::string text(static_cast<std::size_t>(opened->size), '\0');
    MutableBytes into(reinterpret_cast<std::uint8_t*>(text.data()), text.size());
    if (auto got = read_exact(*opened->device, 0, into); !got) return got.error();
    return std::optional<std::string>(std::move(text));
}

}  // namespace

// Three outcomes: a file that cannot be read is refused as an unusable map naming it; no file
// gives a new ReadMap of the wanted header with resumed false; a file that parses must name this
// read and is taken up with resumed true.
Result<MappedRead> load_read_map(const std::string& path, const MapHeader& wanted) {
    auto text = text_of(path);
    if (!text) return disk_texts::map_unusable(path + ": " + reason_of(text.error()));
    if (!*text) return MappedRead{path, ReadMap(wanted), false};
    auto map = ReadMap::parse(**text, path);
    if (!map) return map.error();
    if (!same_read(map->header(), wanted))
        return disk_texts::map_unusable(cli_texts::map_of_another_read(path, words_of(map->header()), words_of(wanted)));
    return MappedRead{path, std::move(*map), true};
}

Result<std::unique_ptr<BlockDevice>> open_mapped_target(const std::string& target_path, const MappedRead& mapped,
                                                        std::uint64_t full_length) {
    const bool present = there(target_path);
    // Sectors counted read or failed are those an earlier run already dealt with; missing ones are
    // still to do.
    const std::uint64_t taken = mapped.map.sectors(SectorStatus::Read) + mapped.map.sectors(SectorStatus::Failed);
    // A resumed map that already took sectors needs the file it was kept for: with 10 read and 2
    // failed and the target gone, the refusal names 12 sectors. A resumed map that took none may
    // start a new file.
    if (mapped.resumed && !present && taken != 0)
        return disk_texts::map_unusable(cli_texts::map_target_missing(target_path, mapped.path, taken));
    // Resume opens the existing file as it is; Create is used only for a new map.
    auto opened = open_device(target_path, mapped.resumed ? OpenMode::Resume : OpenMode::Create);
    if (!opened) return disk_texts::save_file_failed(reason_of(opened.error()));
    BlockDevice& target = **opened;
    auto length = target.size();
    if (!length) return disk_texts::save_file_failed(reason_of(length.error()));
    // A file longer than this read makes cannot be this read's target.
    if (*length > full_length)
        return disk_texts::map_unusable(cli_texts::map_target_other(
            target_path, mapped.path, "it holds " + std::to_string(*length) + " bytes, the read makes " +
                                          std::to_string(full_length)));
    // An HDF target's first bytes must be recognised as the map's format; RAW has no header to
    // check, and an empty file is taken as it is.
    if (*length != 0 && mapped.map.header().format != RAW) {
        auto first = first_bytes(target, IMAGE_PROBE_BYTES);
        if (!first || guess_image_format(*first) != mapped.map.header().format)
            return disk_texts::map_unusable(
                cli_texts::map_target_other(target_path, mapped.path, "it is no HDF file of that format"));
    }
    // One zero byte written at full_length - 1 stretches the file to its full length: with
    // full_length 1000 and an empty file the byte goes at offset 999. The full_length > 0 test
    // keeps the offset from wrapping below zero.
    if (*length < full_length && full_length > 0) {
        const std::uint8_t zero = 0;
        if (auto put = write_all(target, full_length - 1, Bytes(&zero, 1)); !put)
            return disk_texts::save_file_failed(reason_of(put.error()));
    }
    return std::move(*opened);
}

Result<void> save_read_map(const MappedRead& mapped, BlockDevice& target) {
    if (auto flushed = target.flush(); !flushed) return flushed;
    const std::string text = mapped.map.text();
    return replace_file(mapped.path, Bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void MapKeeper::advanced(std::uint64_t done, std::uint64_t total, std::uint64_t bytes) {
    inner_.advanced(done, total, bytes);
    const auto now = std::chrono::steady_clock::now();
    // last_save_ starts when the keeper is built, so the first save comes five seconds into the
    // read; advances in between only reach the progress bar.
    if (now - last_save_ < SAVE_EVERY) return;
    last_save_ = now;
    // A map that cannot be saved now is saved at the end, or said so then.
    (void)save_read_map(mapped_, target_);
}

std::optional<int> finish_mapped_read(const CommandContext& ctx, const MappedRead& mapped, BlockDevice& target,
                                      std::uint64_t header_bytes, std::uint64_t data_bytes, bool hash_file,
                                      ImagingOutcome& outcome) {
    std::optional<int> status;
    // A failed save still lets the summary be printed; it only sets the status to failed.
    if (auto saved = save_read_map(mapped, target); !saved) {
        ctx.err << cli_texts::map_not_saved(mapped.path, reason_of(saved.error())) << "\n";
        status = EXIT_FAILED;
    }
    const ReadMap& map = mapped.map;
    const std::uint64_t failed = map.sectors(SectorStatus::Failed), missing = map.sectors(SectorStatus::Missing);
    ctx.err << cli_texts::map_summary(mapped.path, map.sectors(SectorStatus::Read), failed, missing) << "\n";
    if (failed != 0 || missing != 0) {
        // A hash of an image with holes in it would be taken for the card's.
        outcome.data_sha256.reset();
        outcome.file_sha256.reset();
        // The note about the missing hash is printed only when the read neither stopped nor
        // failed.
        if (!outcome.stopped && !outcome.failure) ctx.err << cli_texts::map_no_hash(failed, missing) << "\n";
        return status;
    }
    // This run saw only a part: the finished file is hashed in one pass.
    if (mapped.resumed) {
        // Header and data lengths tell the pass what to hash; a failure drops both hashes and
        // returns failed whatever the save did.
        if (auto hashed = hash_image_file(target, header_bytes, data_bytes, hash_file, outcome); !hashed) {
            ctx.err << disk_texts::read_failed(reason_of(hashed.error())).describe() << "\n";
            outcome.data_sha256.reset();
            outcome.file_sha256.reset();
            return EXIT_FAILED;
        }
    }
    // A new map that ends complete keeps the hashes the read itself took; nothing is returned when
    // the save succeeded.
    return status;
}

}  // namespace retrodisk::cli
