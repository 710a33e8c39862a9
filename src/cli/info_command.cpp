// retrodisk info: what selecting the drive or opening the image shows.
#include "cli/cli_texts.h"
#include "cli/commands.h"
#include "cli/device_argument.h"
#include "cli/json.h"
#include "disk/device_door.h"
#include "disk/disk_texts.h"
#include "disk/geometry.h"
#include "disk/hdf.h"

namespace retrodisk::cli {
namespace {

// Gathered by drive_info or image_info and printed by print_info, in text or as JSON.
struct DeviceInfo {
    std::string selected;     // "Drive 1 selected", "File selected"
    std::string selected_is;  // the product, or the tail of the image path (as the window shows it)
    std::string selected_path;  // the product, or the whole path, for a terminal
    ImageFormat format = RAW;
    std::uint32_t data_offset = 0;
    Recognition recognition;
    std::uint64_t sector_count = 0;
    Geometry geometry;
};

int print_info(const CommandContext& ctx, const DeviceArgument& device, const DeviceInfo& info) {
    // --json prints one object on stdout; "path" and "drive" come from the resolved argument
    // rather than from DeviceInfo.
    if (ctx.args.has("--json")) {
        JsonWriter json;
        json.begin_object()
            .key("device").value(device.argument)
            .key("format").value(image_format_name(info.format))
            .key("data_offset").value(info.data_offset)
            .key("recognition").value(info.recognition.text)
            .key("content_kind").value(content_kind_name(info.recognition.content_kind))
            .key("gemdos_swapped").value(info.recognition.gemdos_swapped)
            .key("sector_count").value(info.sector_count)
            .key("cylinders").value(info.geometry.cylinders)
            .key("heads").value(info.geometry.heads)
            .key("sectors_per_track").value(info.geometry.sectors_per_track)
            .key("path").value(device.path)
            .key("drive");
        // The drive number is written only when the drive is known; otherwise the key's value is
        // null.
        if (device.info) json.value(static_cast<std::int32_t>(device.info->number));
        else json.null();
        json.key("selected_is").value(info.selected_is).end_object();
        ctx.out << json.str();
        return EXIT_DONE;
    }
    // In text form an empty recognition reads "(nothing recognised)"; the JSON keeps the empty
    // string.
    const std::string& text = info.recognition.text;
    ctx.out << info.selected << "\n"
            << "Selected is: " << info.selected_path << "\n"
            << "Recognised: " << (text.empty() ? std::string("(nothing recognised)") : text) << "\n"
            << "Content kind: " << disk_texts::content_kind_words(info.recognition.content_kind) << "\n"
            << "GemDos swapped: " << (info.recognition.gemdos_swapped ? "yes" : "no") << "\n"
            << "Format: " << image_format_name(info.format) << "\n"
            << "Data offset: " << info.data_offset << "\n"
            << "Sector/track: " << info.geometry.sectors_per_track << "  Heads: " << info.geometry.heads
            << "  Cylinders: " << info.geometry.cylinders << "\n"
            << "Sector count: " << info.sector_count << "\n";
    return EXIT_DONE;
}

int drive_info(CommandContext& ctx, const DeviceArgument& device, std::optional<ImageFormat> format) {
    DeviceState state;
    auto selected = select_argument(device, ctx.env.drives, state);
    // A drive that cannot be selected is reported as access denied, with the drive's label in
    // front of the reason.
    if (!selected) return ctx.fail(access_denied(device.label() + ": " + reason_of(selected.error())));
    DeviceInfo info;
    // The number is shown only when the drive's info is known.
    info.selected = device.info ? "Drive " + std::to_string(device.info->number) + " selected" : "Drive selected";
    // The product name is used when it is known and not empty; otherwise the drive's path stands
    // in, both for the window text and for the terminal.
    info.selected_is = device.info && !device.info->product.empty() ? device.info->product : device.path;
    info.selected_path = info.selected_is;
    info.sector_count = state.sector_count;
    // A sector 0 that cannot be read recognises nothing, as in the window.
    if (selected->read_failure)
        ctx.err << cli_texts::sector0_unreadable_warning(reason_of(*selected->read_failure)) << "\n";
    info.recognition = selected->recognition;
    info.geometry = Geometry{state.cylinders, state.heads, state.sectors_per_track};
    // For a drive --format wins, then the format the recognition selects, then RAW.
    info.format = format.value_or(info.recognition.select_format.value_or(RAW));
    return print_info(ctx, device, info);
}

int image_info(CommandContext& ctx, const DeviceArgument& device, std::optional<ImageFormat> format) {
    DeviceState state;
    // For an image --format goes to select_argument, which opens the file with it, and an opening
    // error is passed on unchanged.
    auto selected = select_argument(device, ctx.env.drives, state, format);
    if (!selected) return ctx.fail(selected.error());
    DeviceInfo info;
    info.selected = "File selected";
    // The window shows only the tail of the path; the text output prints the whole path.
    info.selected_is = path_tail(device.path);
    info.selected_path = device.path;
    info.data_offset = state.data_offset;
    info.recognition = selected->recognition;
    info.sector_count = state.sector_count;
    info.geometry = Geometry{state.cylinders, state.heads, state.sectors_per_track};
    // The recognition moves the radio buttons; the rest stays as opened.
    info.format = info.recognition.select_format.value_or(selected->opened_format);
    return print_info(ctx, device, info);
}

}  // namespace

// Drive or image is decided by resolve_device; an argument it cannot resolve is a usage error with
// the reason it gives.
int info_command(CommandContext& ctx) {
    std::optional<ImageFormat> format;
    if (!format_option(ctx, format)) return EXIT_USAGE;
    std::string problem;
    auto device = resolve_device(ctx.args.positionals[0], ctx.env.drives, problem);
    if (!device) return ctx.usage_error(problem);
    return device->drive ? drive_info(ctx, *device, format) : image_info(ctx, *device, format);
}

}  // namespace retrodisk::cli
