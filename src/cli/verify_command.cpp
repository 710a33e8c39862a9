// retrodisk verify: a drive (or an image file read as raw sectors) compared
// with an image file (plain, or compressed by its name: .gz, .zst), naming
// the first sector that differs, with the hash of the Device's sectors
// told.
#include <cctype>
#include <optional>
#include <vector>

#include "cli/cli_texts.h"
#include "cli/commands.h"
#include "cli/compressed_files.h"
#include "cli/device_argument.h"
#include "cli/image_hashes.h"
#include "disk/device_door.h"
#include "disk/disk_texts.h"
#include "disk/hashing_tap.h"
#include "disk/hdf.h"
#include "platform/file_device.h"

namespace retrodisk::cli {
namespace {

using HashLine = Result<std::vector<std::uint8_t>>;

// The first bytes of NAME.sha256 beside an image (as read --sha256 keeps
// it); nothing where there is none.
std::optional<HashLine> beside_hash_line(const std::string& hash_path) {
    auto hash_file = open_device(hash_path, OpenMode::Read);
    if (!hash_file) return std::nullopt;
    return first_bytes(**hash_file, 64);
}

// A compressed image with NAME.sha256 beside it: the compressed file is
// checked against it too. Its hash comes from the bytes the comparison
// decoded and the few after them.
int check_beside_hash(const CommandContext& ctx, const std::string& image_path, const HashLine& line,
                      DecompressingSource& image) {
    const std::string hash_path = image_path + ".sha256";
    if (!line) return ctx.fail(file_open_failed(hash_path + ": " + reason_of(line.error())));
    const std::string kept(line->begin(), line->end());
    if (kept.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return ctx.fail(disk_texts::verify_failed(cli_texts::hash_file_unreadable(hash_path)));
    auto digest = image.file_sha256();
    if (!digest) return ctx.fail(disk_texts::verify_failed(reason_of(digest.error())));
    std::string actual = hex_digest(*digest);
    std::string expected = kept;
    for (char& c : expected) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (actual != expected) return ctx.fail(disk_texts::verify_failed(cli_texts::image_file_hash_differs(image_path, hash_path)));
    ctx.out << cli_texts::image_file_hash_matches(hash_path) << "\n";
    return EXIT_DONE;
}

}  // namespace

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

    auto image_opened = open_image_source(image_path);
    if (!image_opened) return ctx.fail(file_open_failed(image_path + ": " + reason_of(image_opened.error())));
    BlockDevice& image = *image_opened->device;
    if (auto stopped = measure_source(ctx, *image_opened)) return *stopped;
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

    // The compressed file's own hash, when one is kept beside it, is taken
    // from the bytes the comparison reads.
    std::optional<HashLine> kept_hash;
    if (image_opened->compressed) kept_hash = beside_hash_line(image_path + ".sha256");
    if (kept_hash) image_opened->compressed->hash_the_file();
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
    if (kept_hash) return check_beside_hash(ctx, image_path, *kept_hash, *image_opened->compressed);
    return EXIT_DONE;
}

}  // namespace retrodisk::cli
