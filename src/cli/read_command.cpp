// retrodisk read: "Read from sel'd", a drive (or an image file read as a
// raw device) into a RAW, HDF or HDF 256 image file, compressed when its
// name ends in .gz or .zst (or as --compress says).
#include "cli/cli_texts.h"
#include "cli/commands.h"
#include "cli/compressed_files.h"
#include "cli/device_argument.h"
#include "cli/image_hashes.h"
#include "cli/read_map_run.h"
#include "cli/read_used.h"
#include "disk/device_door.h"
#include "disk/geometry.h"
#include "disk/hdf.h"

namespace retrodisk::cli {

int read_command(CommandContext& ctx) {
    std::optional<ImageFormat> format;
    std::optional<std::uint64_t> start, count;
    std::optional<Geometry> chs;
    if (!format_option(ctx, format) || !number_option(ctx, "--start", INT64_MAX, start) ||
        !number_option(ctx, "--count", UINT64_MAX, count) || !chs_option(ctx, chs))
        return EXIT_USAGE;
    if (count && ctx.args.has("--used")) return ctx.usage_error(cli_texts::USED_WITH_COUNT);
    const std::string& target_path = ctx.args.positionals[1];
    CompressionChoice compression;
    if (!compression_option(ctx, target_path, compression)) return EXIT_USAGE;
    std::string problem;
    auto source = resolve_device(ctx.args.positionals[0], ctx.env.drives, problem);
    if (!source) return ctx.usage_error(problem);
    if (auto refusal = refuse_drive_as_target(target_path)) return ctx.fail(*refusal);
    if (same_file(source->path, target_path))
        return ctx.fail(save_file_failed(target_path + " is the source itself; it would be overwritten"));

    // What the window would have after selecting the drive: the default
    // geometry, or the PLUSIDEDOS one; HDF 256 for an 8-bit disk. An image
    // file is read as a raw device, from byte 0.
    DeviceState state = named_state(*source);
    Recognition recognition;
    if (source->drive) {
        auto selected = select_argument(*source, ctx.env.drives, state);
        if (!selected)
            return ctx.fail({access_denied(source->label() + ": " + reason_of(selected.error())), save_file_failed("")});
        recognition = selected->recognition;
    }
    // An image file as the source may be compressed: its bytes are read
    // decompressed.
    auto opened = source->drive ? open_for_reading(state, ctx.env.drives) : [&]() -> Result<std::unique_ptr<BlockDevice>> {
        auto image = open_image_source(source->path);
        if (!image) return image.error();
        return std::move(image->device);
    }();
    if (!opened) {
        const std::string reason = source->label() + ": " + reason_of(opened.error());
        return ctx.fail({source->drive ? access_denied(reason) : file_open_failed(reason), save_file_failed("")});
    }
    BlockDevice& device = **opened;
    std::uint64_t sectors = state.sector_count;
    if (!source->drive) {
        auto length = device.size();
        if (!length) return ctx.fail({file_open_failed(reason_of(length.error())), save_file_failed("")});
        sectors = sectors_of_length(*length);
        std::vector<std::uint8_t> sector0(PHYSICAL_SECTOR, 0);
        if (!device.read_at(0, sector0)) std::fill(sector0.begin(), sector0.end(), 0);
        recognition = recognise_drive(sector0);
    }

    ReadRequest request;
    request.format = format.value_or(recognition.select_format.value_or(RAW));
    request.swap_bytes_on_copy = ctx.args.has("--swap");
    request.start_sector = static_cast<std::int64_t>(start.value_or(0));
    const std::uint64_t first = start.value_or(0);
    std::uint64_t last = sectors;
    if (ctx.args.has("--used")) {
        const UsedSpan used = used_span(*source, ctx.env.drives, state, recognition, device, sectors);
        ctx.err << used.line << "\n";
        if (used.end) last = *used.end;
    }
    request.sector_count = count ? *count : (first < last ? last - first : 0);
    request.geometry = chs.value_or(recognition.geometry.value_or(default_geometry(sectors)));
    if (chs && request.format != RAW && !header_geometry_fits(ctx, *chs)) return EXIT_USAGE;
    const bool keep_hash = ctx.args.has("--sha256");
    // A compressed target's own hash is that of its compressed bytes.
    request.hash_file = keep_hash && compression.kind == Compression::None;
    request.sparse = !ctx.args.has("--no-sparse");

    // --map: only what an earlier run of this read left missing or failed.
    std::optional<MappedRead> mapped;
    std::uint64_t wanted = request.sector_count;
    if (const std::string* map_path = ctx.args.value("--map")) {
        // A resumed read writes into the middle of its target.
        if (compression.kind != Compression::None) return ctx.usage_error(cli_texts::MAP_WITH_COMPRESSION);
        auto loaded = load_read_map(*map_path, {source->path, request.format, first, request.sector_count});
        if (!loaded) return ctx.fail(loaded.error());
        mapped.emplace(std::move(*loaded));
        if (mapped->resumed) request.only = mapped->map.to_read();
        request.log = &mapped->map;
        wanted = mapped->map.sectors(SectorStatus::Missing) + mapped->map.sectors(SectorStatus::Failed);
    }
    const std::uint64_t header_bytes = request.format == RAW ? 0 : HDF_HEADER_SIZE;
    const std::uint64_t data_bytes = request.sector_count * (request.format == HDF256 ? PHYSICAL_SECTOR / 2 : PHYSICAL_SECTOR);

    ImageTarget created;
    if (mapped) {
        auto opened_target = open_mapped_target(target_path, *mapped, header_bytes + data_bytes);
        if (!opened_target) return ctx.fail(opened_target.error());
        created.device = std::move(*opened_target);
    } else {
        auto made = create_image_target(target_path, compression, expected_image_bytes(device, request));
        if (!made) return ctx.fail(save_file_failed(reason_of(made.error())));
        created = std::move(*made);
        if (keep_hash && created.compressed) created.compressed->hash_the_file();
    }
    BlockDevice& target = *created.device;

    ProgressBar progress = make_progress(ctx);
    std::optional<MapKeeper> keeper;
    if (mapped) keeper.emplace(progress, *mapped, target);
    ImagingOutcome outcome;
    if (mapped && wanted == 0) ctx.err << cli_texts::map_nothing_left(mapped->path) << "\n";
    else outcome = read_to_image(device, target, request, keeper ? static_cast<Observer&>(*keeper) : progress);
    std::optional<Sha256Digest> file_hash = end_image_target(created, outcome);
    int status = finish_operation(ctx, progress, outcome, read_result_line(outcome));
    if (status == EXIT_DONE && outcome.done < wanted)
        ctx.err << cli_texts::source_ended_early(outcome.done, wanted) << "\n";
    if (mapped)
        if (auto mapped_status = finish_mapped_read(ctx, *mapped, target, header_bytes, data_bytes, keep_hash, outcome);
            mapped_status && status == EXIT_DONE)
            status = *mapped_status;
    // The map's end decides the file's hash: none while sectors are missing.
    if (mapped) file_hash = outcome.file_sha256;
    tell_data_hash(ctx, outcome);
    const bool whole = !outcome.failure && !outcome.stopped;
    if (keep_hash && whole && file_hash && !keep_hash_file(ctx, target_path, *file_hash))
        status = EXIT_FAILED;
    return status;
}

}  // namespace retrodisk::cli
