// retrodisk verify: a drive (or an image file read as raw sectors) compared
// with an image file, naming the first sector that differs, with the hash
// of the Device's sectors compared.
#include "cli/cli_texts.h"
#include "cli/commands.h"
#include "cli/device_argument.h"
#include "cli/image_hashes.h"
#include "disk/device_door.h"
#include "disk/hdf.h"

namespace retrodisk::cli {

int verify_command(CommandContext& ctx) {
    std::optional<ImageFormat> format;
    std::optional<std::uint64_t> start, count;
    if (!format_option(ctx, format) || !number_option(ctx, "--start", INT64_MAX, start) ||
        !number_option(ctx, "--count", UINT64_MAX, count))
        return EXIT_USAGE;
    const std::string& image_path = ctx.args.positionals[1];
    std::string problem;
    auto device = resolve_device(ctx.args.positionals[0], ctx.env.drives, problem);
    if (!device) return ctx.usage_error(problem);

    auto image_opened = open_device(image_path, OpenMode::Read);
    if (!image_opened) return ctx.fail(file_open_failed(image_path + ": " + reason_of(image_opened.error())));
    BlockDevice& image = **image_opened;
    if (!format) {
        auto first = first_bytes(image, IMAGE_PROBE_BYTES);
        if (!first) return ctx.fail(file_open_failed(image_path + ": " + reason_of(first.error())));
        format = guess_image_format(*first);
    }
    // The drive as selecting it sets it; an image file read as a raw device.
    DeviceState state = named_state(*device);
    if (device->drive) {
        auto selected = select_argument(*device, ctx.env.drives, state);
        if (!selected) return ctx.fail(access_denied(device->label() + ": " + reason_of(selected.error())));
    }
    auto device_opened = open_for_reading(state, ctx.env.drives);
    if (!device_opened) {
        const std::string reason = device->label() + ": " + reason_of(device_opened.error());
        return ctx.fail(device->drive ? access_denied(reason) : file_open_failed(reason));
    }

    WriteRequest request;
    request.format = *format;
    request.swap_bytes_on_copy = ctx.args.has("--swap");
    request.start_sector = static_cast<std::int64_t>(start.value_or(0));
    request.sector_count = count.value_or(UINT64_MAX);
    auto sectors = image_sectors(image, request);
    if (!sectors) return ctx.fail(sectors.error());

    ProgressBar progress = make_progress(ctx);
    HashingTap hashes;
    auto verified = verify_written(image, **device_opened, request, *sectors, progress, &hashes);
    progress.finish();
    if (progress.stopped()) {
        ctx.err << cli_texts::STOPPED_NOT_ALL_COMPARED << "\n";
        return EXIT_STOPPED;
    }
    if (!verified) return ctx.fail(verified.error());
    ImagingOutcome outcome;
    hashes.finish(outcome);
    ctx.out << *sectors << " sectors verified.\n";
    tell_data_hash(ctx, outcome);
    return EXIT_DONE;
}

}  // namespace retrodisk::cli
