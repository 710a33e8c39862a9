// retrodisk info: what selecting the drive or opening the image shows.
#include "cli/commands.h"
#include "cli/device_argument.h"
#include "cli/json.h"
#include "disk/disk_texts.h"
#include "disk/geometry.h"
#include "disk/hdf.h"

namespace retrodisk::cli {
namespace {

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
        if (device.info) json.value(static_cast<std::int32_t>(device.info->number));
        else json.null();
        json.key("selected_is").value(info.selected_is).end_object();
        ctx.out << json.str();
        return EXIT_DONE;
    }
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
    auto opened = open_argument(device, ctx.env.drives, OpenMode::Read);
    if (!opened) return ctx.fail(access_denied(device.label() + ": " + reason_of(opened.error())));
    BlockDevice& drive = **opened;
    DeviceInfo info;
    info.selected = device.info ? "Drive " + std::to_string(device.info->number) + " selected" : "Drive selected";
    info.selected_is = device.info && !device.info->product.empty() ? device.info->product : device.path;
    info.selected_path = info.selected_is;
    info.sector_count = drive_sector_count(device, drive);
    // A sector 0 that cannot be read recognises nothing, as in the window.
    std::vector<std::uint8_t> sector0(PHYSICAL_SECTOR, 0);
    auto read = drive.read_at(0, sector0);
    if (!read) {
        ctx.err << "Warning: sector 0 could not be read (" << reason_of(read.error()) << ").\n";
        std::fill(sector0.begin(), sector0.end(), 0);
    }
    info.recognition = recognise_drive(sector0);
    info.geometry = info.recognition.geometry.value_or(default_geometry(info.sector_count));
    info.format = format.value_or(info.recognition.select_format.value_or(RAW));
    return print_info(ctx, device, info);
}

int image_info(CommandContext& ctx, const DeviceArgument& device, std::optional<ImageFormat> format) {
    auto opened = open_device(device.path, OpenMode::Read);
    if (!opened) return ctx.fail(file_open_failed(reason_of(opened.error())));
    BlockDevice& file = **opened;
    ImageFormat chosen = RAW;
    if (format) {
        chosen = *format;
    } else {
        auto first = first_bytes(file, IMAGE_PROBE_BYTES);
        if (!first) return ctx.fail(file_open_failed(reason_of(first.error())));
        chosen = guess_image_format(*first);
    }
    auto probe = probe_image(file, chosen);
    if (!probe) return ctx.fail(probe.error());
    DeviceInfo info;
    info.selected = "File selected";
    info.selected_is = path_tail(device.path);
    info.selected_path = device.path;
    info.data_offset = probe->data_offset;
    info.recognition = probe->recognition;
    info.sector_count = probe->sector_count;
    info.geometry = probe->geometry;
    // The recognition moves the radio buttons; the rest stays as opened.
    info.format = probe->recognition.select_format.value_or(chosen);
    return print_info(ctx, device, info);
}

}  // namespace

int info_command(CommandContext& ctx) {
    std::optional<ImageFormat> format;
    if (!format_option(ctx, format)) return EXIT_USAGE;
    std::string problem;
    auto device = resolve_device(ctx.args.positionals[0], ctx.env.drives, problem);
    if (!device) return ctx.usage_error(problem);
    return device->drive ? drive_info(ctx, *device, format) : image_info(ctx, *device, format);
}

}  // namespace retrodisk::cli
