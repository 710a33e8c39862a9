// retrodisk read: "Read from sel'd", a drive (or an image file read as a
// raw device) into a RAW, HDF or HDF 256 image file.
#include "cli/cli_texts.h"
#include "cli/commands.h"
#include "cli/device_argument.h"
#include "cli/image_hashes.h"
#include "disk/device_door.h"
#include "disk/geometry.h"

namespace retrodisk::cli {

int read_command(CommandContext& ctx) {
    std::optional<ImageFormat> format;
    std::optional<std::uint64_t> start, count;
    std::optional<Geometry> chs;
    if (!format_option(ctx, format) || !number_option(ctx, "--start", INT64_MAX, start) ||
        !number_option(ctx, "--count", UINT64_MAX, count) || !chs_option(ctx, chs))
        return EXIT_USAGE;
    const std::string& target_path = ctx.args.positionals[1];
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
    auto opened = open_for_reading(state, ctx.env.drives);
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
    request.sector_count = count ? *count : (first < sectors ? sectors - first : 0);
    request.geometry = chs.value_or(recognition.geometry.value_or(default_geometry(sectors)));
    if (chs && request.format != RAW && !header_geometry_fits(ctx, *chs)) return EXIT_USAGE;
    const bool keep_hash = ctx.args.has("--sha256");
    request.hash_file = keep_hash;

    auto created = open_device(target_path, OpenMode::Create);
    if (!created) return ctx.fail(save_file_failed(reason_of(created.error())));
    BlockDevice& target = **created;

    ProgressBar progress = make_progress(ctx);
    ImagingOutcome outcome = read_to_image(device, target, request, progress);
    int status = finish_operation(ctx, progress, outcome, read_result_line(outcome));
    if (status == EXIT_DONE && outcome.done < request.sector_count)
        ctx.err << cli_texts::source_ended_early(outcome.done, request.sector_count) << "\n";
    tell_data_hash(ctx, outcome);
    const bool whole = !outcome.failure && !outcome.stopped;
    if (keep_hash && whole && outcome.file_sha256 && !keep_hash_file(ctx, target_path, *outcome.file_sha256))
        status = EXIT_FAILED;
    return status;
}

}  // namespace retrodisk::cli
