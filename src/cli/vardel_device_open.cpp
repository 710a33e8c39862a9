#include "cli/vardel_device_open.h"

#include <algorithm>
#include <cctype>

#include "cli/commands.h"
#include "cli/write_checks.h"
#include "disk/disk_texts.h"
#include "disk/geometry.h"
#include "disk/hdf.h"
#include "vardel/vardel_device.h"
#include "vardel/vardel_texts.h"

namespace retrodisk::cli {

namespace {

Error open_refused(const DeviceArgument& device, const Error& error) {
    return device_open_refused(device, error);
}

}  // namespace

std::string geometry_hint(const std::string& argument) {
    return "Find the geometry with 'retrodisk vardel guess " + argument + "' and give it with --chs C,H,S.";
}

std::optional<OpenedVardelDevice> open_vardel_device(CommandContext& ctx, const std::string& argument, bool write,
                                                     int& status, bool load_table) {
    std::optional<ImageFormat> format;
    std::optional<Geometry> chs;
    if (!format_option(ctx, format) || !chs_option(ctx, chs)) {
        status = EXIT_USAGE;
        return std::nullopt;
    }
    std::string problem;
    auto device = resolve_device(argument, ctx.env.drives, problem);
    if (!device) {
        status = ctx.usage_error(problem);
        return std::nullopt;
    }
    OpenedVardelDevice opened;
    opened.argument = *device;
    auto fail = [&](const Error& e) {
        status = ctx.fail(e);
        return std::nullopt;
    };
    auto handle = open_argument(*device, ctx.env.drives, write ? OpenMode::ReadWrite : OpenMode::Read);
    if (!handle) return fail(open_refused(*device, handle.error()));
    opened.device = std::move(*handle);
    DeviceState& s = opened.state;
    s.device_path = device->path;
    std::string holds;  // what the recognition found, for a disk without Vardels

    if (device->drive) {
        s.device_number = device->info ? device->info->number : 0;
        const std::uint64_t sectors = drive_sector_count(*device, *opened.device);
        s.sector_count = sectors;
        if (device->info) {
            const auto slot = static_cast<std::size_t>(s.device_number);
            s.drive_full_sectors[slot] = sectors;
            s.drive_sectors[slot] = static_cast<std::uint32_t>(std::min<std::uint64_t>(sectors, UINT32_MAX));
        }
        std::vector<std::uint8_t> sector0(PHYSICAL_SECTOR, 0);
        if (!opened.device->read_at(0, sector0)) std::fill(sector0.begin(), sector0.end(), 0);
        const Recognition r = recognise_drive(sector0);
        holds = r.text;
        s.content_kind = r.content_kind;
        s.image_format = format.value_or(r.select_format.value_or(RAW));
        const Geometry g = r.geometry.value_or(default_geometry(sectors));
        s.cylinders = g.cylinders, s.heads = g.heads, s.sectors_per_track = g.sectors_per_track;
    } else {
        s.device_number = DEVICE_IMAGE_FILE;
        ImageFormat chosen = RAW;
        if (format) {
            chosen = *format;
        } else {
            auto first = first_bytes(*opened.device, IMAGE_PROBE_BYTES);
            if (!first) return fail(open_refused(*device, first.error()));
            chosen = guess_image_format(*first);
        }
        auto probe = probe_image(*opened.device, chosen);
        if (!probe) return fail(probe.error());
        s.data_offset = probe->data_offset;
        holds = probe->recognition.text;
        s.content_kind = probe->recognition.content_kind;
        s.image_format = format.value_or(probe->recognition.select_format.value_or(chosen));
        s.sector_count = probe->sector_count;
        s.cylinders = probe->geometry.cylinders, s.heads = probe->geometry.heads;
        s.sectors_per_track = probe->geometry.sectors_per_track;
    }
    if (chs) s.cylinders = chs->cylinders, s.heads = chs->heads, s.sectors_per_track = chs->sectors_per_track;

    opened.logical = std::make_unique<LogicalSectors>(*opened.device, logical_layout(s));
    opened.volume = std::make_unique<VardelVolume>(opened.logical->sectors(), sectors_per_cylinder(s));
    opened.volume->set_geometry_hint(geometry_hint(argument));
    if (load_table) {
        if (auto loaded = opened.volume->load_table(); !loaded) return fail(loaded.error());
        if (!opened.volume->table().holds_vardels())
            return fail(vardel_texts::no_vardel_table(device->drive ? device->label() : device->path, holds));
    }
    return opened;
}

std::optional<int> vardel_letter_argument(const CommandContext& ctx, const std::string& text) {
    if (text.size() == 1) {
        const auto index = vardel_index(static_cast<std::uint8_t>(std::toupper(static_cast<unsigned char>(text[0]))));
        if (index) return index;
    }
    ctx.usage_error("LETTER is one of A to Z or 0 to 9, not '" + text + "'");
    return std::nullopt;
}

std::optional<std::vector<NamedFile>> named_file_arguments(const CommandContext& ctx) {
    std::vector<NamedFile> named;
    for (std::size_t i = 1; i < ctx.args.positionals.size(); ++i) {
        const std::string& arg = ctx.args.positionals[i];
        const std::size_t colon = arg.find(':');
        if (colon == std::string::npos || colon + 1 >= arg.size()) {
            ctx.usage_error("files are named LETTER:NAME, not '" + arg + "'");
            return std::nullopt;
        }
        const auto index = vardel_letter_argument(ctx, arg.substr(0, colon));
        if (!index) return std::nullopt;
        named.push_back({*index, arg.substr(colon + 1)});
    }
    return named;
}

std::optional<std::uint32_t> find_file(const Cat& cat, const std::string& name) {
    const auto files = cat.files();
    auto trimmed = [](const VardelName& n) {
        std::string t = name_text(n);
        while (!t.empty() && t.back() == ' ') t.pop_back();
        return t;
    };
    for (std::size_t i = 0; i < files.size(); ++i)
        if (trimmed(files[i].name) == name) return static_cast<std::uint32_t>(i);
    auto lower = [](std::string t) {
        std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return t;
    };
    std::optional<std::uint32_t> found;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (lower(trimmed(files[i].name)) != lower(name)) continue;
        if (found) return std::nullopt;
        found = static_cast<std::uint32_t>(i);
    }
    return found;
}

bool ask_yes(const CommandContext& ctx, const std::string& caption, const std::string& question) {
    return ask(ctx, caption, question) == Answer::Yes;
}

std::optional<Error> refuse_drive_for_writing(const CommandContext& ctx, const DeviceArgument& device) {
    return refuse_drive(ctx, device, disk_texts::write_to_drive_caption(device.caption_name()));
}

}  // namespace retrodisk::cli
