// retrodisk write: "Write to sel'd", an image file (plain, or compressed
// by its name: .gz, .zst) onto a drive or onto an image file addressed as
// raw sectors from its byte 0.
#include "cli/cli_texts.h"
#include "cli/commands.h"
#include "cli/compressed_files.h"
#include "cli/device_argument.h"
#include "cli/image_hashes.h"
#include "cli/write_checks.h"
#include "disk/disk_texts.h"
#include "disk/drive_list.h"
#include "disk/hdf.h"

namespace retrodisk::cli {

int write_command(CommandContext& ctx) {
    // Order matters: options, then the target's write guard, then the source, format and size fit,
    // the question, the open for writing, the write, and the optional verify. Every refusal comes
    // before any byte is written.
    std::optional<ImageFormat> format;
    std::optional<std::uint64_t> start, count;
    if (!format_option(ctx, format) || !number_option(ctx, "--start", INT64_MAX, start) ||
        !number_option(ctx, "--count", UINT64_MAX, count))
        return EXIT_USAGE;
    const std::string& source_path = ctx.args.positionals[0];
    std::string problem;
    auto device = resolve_device(ctx.args.positionals[1], ctx.env.drives, problem);
    if (!device) return ctx.usage_error(problem);
    const std::string caption = disk_texts::write_to_drive_caption(device->caption_name());
    // The guard runs before the source is opened, so a refused drive fails without reading the
    // image.
    auto guarded = guard_write(ctx, *device, caption);
    if (auto* refusal = std::get_if<Error>(&guarded)) return ctx.fail(*refusal);
    const WritePermit permit = std::get<WritePermit>(guarded);
    // Only image-file targets are compared with the source; writing a file onto itself is refused.
    if (!device->drive && same_file(source_path, device->path))
        return ctx.fail(write_failed(source_path + " is the device itself"));

    auto source_opened = open_image_source(source_path);
    if (!source_opened) return ctx.fail({file_open_failed(reason_of(source_opened.error())), write_failed("")});
    BlockDevice& source = *source_opened->device;
    // A compressed image's length is known before anything is asked or
    // written.
    if (auto stopped = measure_source(ctx, *source_opened)) return *stopped;
    // Without --format, the format is guessed from the first IMAGE_PROBE_BYTES of the source.
    if (!format) {
        auto first = first_bytes(source, IMAGE_PROBE_BYTES);
        if (!first) return ctx.fail({file_open_failed(reason_of(first.error())), write_failed("")});
        format = guess_image_format(*first);
    }

    WriteRequest request;
    request.format = *format;
    request.swap_bytes_on_copy = ctx.args.has("--swap");
    request.to_drive = device->drive;
    // Sparse writing is on unless --no-sparse is given.
    request.sparse = !ctx.args.has("--no-sparse");
    request.start_sector = static_cast<std::int64_t>(start.value_or(0));
    // Without --count the count is the largest uint64 value. --start was limited to INT64_MAX, so
    // the cast cannot overflow.
    request.sector_count = count.value_or(UINT64_MAX);
    // A drive too small for the image is refused before anything is asked
    // or written; a larger one is told how much of it stays as it is.
    if (device->drive && device->info && device->info->sectors != 0) {
        // The fit is measured only for a drive whose size is known and nonzero. Image-file targets
        // and drives of unknown size skip it.
        auto fit = measure_write(source, request, device->info->sectors);
        if (!fit) return ctx.fail({file_open_failed(reason_of(fit.error())), write_failed("")});
        if (fit->too_large()) return ctx.fail(image_too_large(*fit));
        if (fit->untouched() != 0) ctx.err << untouched_line(*fit) << "\n";
    }

    if (device->drive && !ctx.args.has("--yes")) {
        const DriveInfo& drive = device->info ? *device->info : *device->holder;
        Answer answer = ask(ctx, disk_texts::write_to_drive_caption(device->caption_name()), disk_texts::ARE_YOU_SURE);
        // The PC-disk warning is asked only after a yes, and only when the drive's size matches
        // probably_pc_disk.
        if (answer == Answer::Yes && probably_pc_disk(drive.sectors))
            answer = ask(ctx, disk_texts::CAPTION_WARNING, disk_texts::PROBABLY_PC_DISK);
        if (answer == Answer::Stopped) {
            ctx.err << cli_texts::STOPPED_NOTHING_WRITTEN << "\n";
            return EXIT_STOPPED;
        }
        if (answer == Answer::No) {
            ctx.err << cli_texts::CANCELLED_NOTHING_WRITTEN << "\n";
            return EXIT_FAILED;
        }
    }

    const bool verify = ctx.args.has("--verify");
    // A drive is opened write-only unless --verify needs to read it back; image files are always
    // opened read-write.
    const OpenMode mode = device->drive && !verify ? OpenMode::Write : OpenMode::ReadWrite;
    auto device_opened = open_for_writing(named_state(*device), ctx.env.drives, permit, mode);
    if (!device_opened)
        return ctx.fail({device_open_refused(*device, device_opened.error()), write_failed("")});
    BlockDevice& target = **device_opened;

    ProgressBar progress = make_progress(ctx);
    ImagingOutcome outcome = write_from_image(source, target, request, progress);
    // The data hash is told whatever status the write ended with.
    const int status = finish_operation(ctx, progress, outcome, write_result_line(outcome, device->drive));
    tell_data_hash(ctx, outcome);
    // The comparison runs only after a fully successful write, and only over the outcome.done
    // sectors, reusing the same progress bar.
    if (status != EXIT_DONE || !verify) return status;

    auto verified = verify_written(source, target, request, outcome.done, progress);
    progress.finish();
    // A stop here means the data was written but not all of it was compared, hence a separate
    // message and EXIT_STOPPED.
    if (progress.stopped()) {
        ctx.err << cli_texts::STOPPED_WRITTEN_NOT_ALL_COMPARED << "\n";
        return EXIT_STOPPED;
    }
    if (!verified) return ctx.fail(verified.error());
    ctx.out << outcome.done << " sectors verified.\n";
    return EXIT_DONE;
}

}  // namespace retrodisk::cli
