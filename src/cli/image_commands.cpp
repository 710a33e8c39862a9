// retrodisk create, convert and swap: the image-file utilities of the
// main window ("Create img.", the RAW <-> HDF conversion, "Swap L-H"). Their
// image files may be compressed (.gz, .zst by the name).
#include "cli/cli_texts.h"
#include "cli/commands.h"
#include "cli/compressed_files.h"
#include "cli/device_argument.h"
#include "disk/geometry.h"
#include "disk/hdf.h"

namespace retrodisk::cli {
namespace {

// 512-byte blocks that hold `bytes`, a last partial block included.
std::uint64_t blocks_of(std::uint64_t bytes) { return bytes / PHYSICAL_SECTOR + (bytes % PHYSICAL_SECTOR != 0); }

// The checks every new image file passes before it is created.
std::optional<Error> refuse_target(const std::string& source, const std::string& target) {
    // Drive targets are refused first; the same-file check runs only when there is a source, so
    // create passes "" to skip it.
    if (auto refusal = refuse_drive_as_target(target)) return refusal;
    if (!source.empty() && same_file(source, target))
        return save_file_failed(target + " is the source itself; it would be overwritten");
    return std::nullopt;
}

// What a conversion or swap needs of its source: the open device, its first IMAGE_PROBE_BYTES for
// guessing the format and reading an HDF header, and its length in bytes.
struct OpenedSource {
    std::unique_ptr<BlockDevice> device;
    std::vector<std::uint8_t> first;  // IMAGE_PROBE_BYTES, zeros past the end
    std::uint64_t length = 0;
};

// The source of a conversion or swap (decompressed when its name ends in
// .gz or .zst); failures are "???: File open error". Nothing after a stop
// while a compressed source was measured (`status` holds the exit status).
std::optional<OpenedSource> open_source(CommandContext& ctx, const std::string& path, int& status) {
    auto opened = open_image_source(path);
    if (!opened) {
        status = ctx.fail(file_open_error(reason_of(opened.error())));
        return std::nullopt;
    }
    // measure_source gives an exit status when the run was stopped while a compressed source was
    // measured; that status is handed back and nothing more is done.
    if (auto stopped = measure_source(ctx, *opened)) {
        status = *stopped;
        return std::nullopt;
    }
    OpenedSource source;
    source.device = std::move(opened->device);
    // The device's size is asked only when the probe read worked; otherwise the read error is
    // carried into `length`, so one check reports either failure as a file open error.
    auto first = first_bytes(*source.device, IMAGE_PROBE_BYTES);
    auto length = first ? source.device->size() : Result<std::uint64_t>(first.error());
    if (!length) {
        status = ctx.fail(file_open_error(reason_of(length.error())));
        return std::nullopt;
    }
    source.first = std::move(*first);
    source.length = *length;
    return source;
}

// Creates the new image file at `path` (compressed as `compression` says,
// `expected_bytes` long when known), runs `fill` into it with the progress
// bar, and prints its result line.
template <class Fill>
int into_new_image(CommandContext& ctx, const std::string& path, Fill fill,
                   std::string (*result_line)(const ImagingOutcome&), const CompressionChoice& compression = {},
                   std::optional<std::uint64_t> expected_bytes = std::nullopt) {
    // A target that cannot be created is reported as a failed save, before any progress bar is
    // drawn.
    auto created = create_image_target(path, compression, expected_bytes);
    if (!created) return ctx.fail(save_file_failed(reason_of(created.error())));
    ProgressBar progress = make_progress(ctx);
    // end_image_target gets the outcome before finish_operation, because closing the target may
    // depend on how the fill ended.
    ImagingOutcome outcome = fill(*created->device, progress);
    end_image_target(*created, outcome);
    return finish_operation(ctx, progress, outcome, result_line(outcome));
}

}  // namespace

int create_command(CommandContext& ctx) {
    std::optional<ImageFormat> format;
    std::optional<Geometry> chs;
    if (!format_option(ctx, format) || !chs_option(ctx, chs)) return EXIT_USAGE;
    if (!chs) return ctx.usage_error(cli_texts::CHS_NEEDED_FOR_IMAGE);
    // An image holds at most UINT32_MAX sectors, and a geometry giving zero sectors is refused
    // with the --chs text the user typed.
    const std::uint64_t sectors = chs_sector_count(chs->sectors_per_track, chs->heads, chs->cylinders);
    if (sectors > UINT32_MAX) return ctx.usage_error(cli_texts::CHS_TOO_MANY_SECTORS);
    if (sectors == 0)
        return ctx.usage_error(cli_texts::chs_gives_no_sector(*ctx.args.value("--chs")));
    const ImageFormat chosen = format.value_or(RAW);
    // Only a format with a header needs its geometry to fit the header's fields; RAW has no such
    // limit.
    if (chosen != RAW && !header_geometry_fits(ctx, *chs)) return EXIT_USAGE;
    const std::string& target_path = ctx.args.positionals[0];
    if (auto refusal = refuse_target("", target_path)) return ctx.fail(*refusal);

    // The compression of a new image comes from the target's name (.gz, .zst).
    return into_new_image(
        ctx, target_path,
        [&](BlockDevice& target, Observer& progress) { return create_image(target, chosen, *chs, progress); },
        create_result_line, chosen_by_name(target_path));
}

int convert_command(CommandContext& ctx) {
    std::optional<ImageFormat> format;
    std::optional<std::uint64_t> count;
    std::optional<Geometry> chs;
    if (!format_option(ctx, format) || !number_option(ctx, "--count", UINT64_MAX, count) || !chs_option(ctx, chs))
        return EXIT_USAGE;
    const std::string& source_path = ctx.args.positionals[0];
    const std::string& target_path = ctx.args.positionals[1];
    CompressionChoice compression;
    // compression_option may refuse a compression for this target; that is a usage error.
    if (!compression_option(ctx, target_path, compression)) return EXIT_USAGE;
    if (auto refusal = refuse_target(source_path, target_path)) return ctx.fail(*refusal);

    int status = EXIT_DONE;
    auto source = open_source(ctx, source_path, status);
    if (!source) return status;
    // An explicit --format wins; otherwise the format is guessed from the probe bytes.
    const ImageFormat source_format = format.value_or(guess_image_format(source->first));
    // A RAW source with --chs gets an HDF header written, so the given geometry must fit that
    // header.
    if (chs && source_format == RAW && !header_geometry_fits(ctx, *chs)) return EXIT_USAGE;
    // The data of a RAW source starts at 0; a header source's data starts at the offset its HDF
    // header names.
    const std::uint32_t data_offset =
        source_format == RAW ? 0 : read_hdf_info(source->first, source->length).data_offset;
    const Geometry geometry = chs.value_or(raw_image_geometry(source->length));
    // A source shorter than its data offset has no data, which gives zero rather than a
    // wrapped-around length.
    const std::uint64_t data_bytes = source->length > data_offset ? source->length - data_offset : 0;
    // Without --count every data block is copied, a partial last one included: 1000 data bytes
    // give 1000/512 = 1 plus 1 for the remainder, so 2 blocks.
    const std::uint64_t blocks = count ? *count : blocks_of(data_bytes);

    // The expected size is the header added when a RAW source becomes HDF, plus the blocks that
    // really exist: a 1000-byte RAW source without --count gives HDF_HEADER_SIZE + 2 * 512 bytes;
    // a larger --count does not raise it.
    return into_new_image(
        ctx, target_path,
        [&](BlockDevice& target, Observer& progress) {
            // Blocks are written sparsely unless --no-sparse is given.
            return convert_image(*source->device, target, source_format, data_offset, geometry, blocks, progress,
                                 !ctx.args.has("--no-sparse"));
        },
        convert_result_line, compression,
        (source_format == RAW ? HDF_HEADER_SIZE : 0) + std::min(blocks, blocks_of(data_bytes)) * PHYSICAL_SECTOR);
}

int swap_command(CommandContext& ctx) {
    std::optional<std::uint64_t> start, count;
    if (!number_option(ctx, "--start", INT64_MAX, start) || !number_option(ctx, "--count", UINT64_MAX, count))
        return EXIT_USAGE;
    const std::string& source_path = ctx.args.positionals[0];
    const std::string& target_path = ctx.args.positionals[1];
    if (auto refusal = refuse_target(source_path, target_path)) return ctx.fail(*refusal);

    int status = EXIT_DONE;
    auto source = open_source(ctx, source_path, status);
    if (!source) return status;
    // Blocks count from the source's start, so the bytes left run from block `first` to the end: a
    // 1536-byte source with --start 2 leaves 1536 - 1024 = 512 bytes, one block.
    const std::uint64_t first = start.value_or(0);
    const std::uint64_t left =
        first <= source->length / PHYSICAL_SECTOR ? source->length - first * PHYSICAL_SECTOR : 0;
    const std::uint64_t blocks = count ? *count : blocks_of(left);

    return into_new_image(
        ctx, target_path,
        [&](BlockDevice& target, Observer& progress) {
            // --start was limited to INT64_MAX when it was read, so the signed cast keeps its
            // value.
            return swap_image(*source->device, target, static_cast<std::int64_t>(start.value_or(0)), blocks,
                              progress);
        },
        swap_result_line, chosen_by_name(target_path));
}

}  // namespace retrodisk::cli
