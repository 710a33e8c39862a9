// What the imaging commands share: the system's messages and the way an
// outcome becomes output and an exit status.
#include "cli/cli_texts.h"
#include "cli/commands.h"
#include "disk/disk_texts.h"

namespace retrodisk::cli {

// These wrappers give the commands the system's message texts from disk_texts.
Error access_denied(const std::string& reason) { return disk_texts::access_denied(reason); }
Error save_file_failed(const std::string& reason) { return disk_texts::save_file_failed(reason); }
Error write_failed(const std::string& reason) { return disk_texts::write_to_drive_failed(reason); }
Error file_open_failed(const std::string& reason) { return disk_texts::file_open_failed(reason); }
Error file_open_error(const std::string& reason) { return disk_texts::file_open_error(reason); }

// The bar draws on stderr only when the environment asks for it, and polls the environment's stop
// check.
ProgressBar make_progress(const CommandContext& ctx) {
    return ProgressBar(ctx.err, ctx.env.progress_bar, ctx.env.stop_requested);
}

int finish_operation(const CommandContext& ctx, ProgressBar& progress, const ImagingOutcome& outcome,
                     const std::string& result_line) {
    // The bar's line is ended first, so the result line starts on a line of its own.
    progress.finish();
    ctx.out << result_line << "\n";
    // Warnings about unreadable sectors and padding come after the result line, on stderr.
    if (outcome.unreadable != 0)
        ctx.err << cli_texts::unreadable_sectors_warning(outcome.unreadable) << "\n";
    if (outcome.padded_bytes != 0)
        ctx.err << cli_texts::padded_source_warning(outcome.padded_bytes) << "\n";
    // A failure gives EXIT_FAILED before a stop is looked at; unreadable sectors give EXIT_FAILED
    // even when the run completed.
    if (outcome.failure) {
        ctx.err << outcome.failure->describe() << "\n";
        return EXIT_FAILED;
    }
    if (outcome.stopped) {
        ctx.err << cli_texts::STOPPED << "\n";
        return EXIT_STOPPED;
    }
    return outcome.unreadable != 0 ? EXIT_FAILED : EXIT_DONE;
}

Result<std::vector<std::uint8_t>> first_bytes(BlockDevice& device, std::size_t count) {
    // The buffer is zero-filled first, so bytes a short device does not supply stay zero.
    std::vector<std::uint8_t> bytes(count, 0);
    auto got = device.read_at(0, bytes);
    if (!got) return got.error();
    return bytes;
}

}  // namespace retrodisk::cli

namespace retrodisk::cli {

bool header_geometry_fits(const CommandContext& ctx, const Geometry& geometry) {
    // An HDF header holds at most 65535 cylinders and 255 heads and sectors per track: 70000
    // cylinders are refused with a usage message, and the caller returns EXIT_USAGE.
    if (geometry.cylinders <= 0xFFFF && geometry.heads <= 0xFF && geometry.sectors_per_track <= 0xFF) return true;
    ctx.usage_error(cli_texts::HDF_GEOMETRY_TOO_LARGE);
    return false;
}

}  // namespace retrodisk::cli
