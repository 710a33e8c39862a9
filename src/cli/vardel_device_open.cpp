/*
 * Turns a vardel command's DEVICE and its LETTER and LETTER:NAME arguments into what the commands
 * work on. open_vardel_disk keeps a fixed order: options, resolving DEVICE, the write guard when
 * writing, selection, format and geometry, opening, then a LogicalSectors and a VardelVolume built
 * over the handle, each on the one before. All three are held by unique_ptr in OpenedVardelDevice,
 * so the objects stay where they were built while the struct itself moves. Every failing step
 * writes its message and sets the status before nothing is returned, so callers only pass the
 * status on.
 */
#include "cli/vardel_device_open.h"

#include <algorithm>
#include <cctype>

#include "cli/commands.h"
#include "cli/write_checks.h"
#include "disk/device_door.h"
#include "disk/disk_texts.h"
#include "disk/geometry.h"
#include "disk/hdf.h"
#include "vardel/vardel_device.h"
#include "vardel/vardel_texts.h"

namespace retrodisk::cli {

std::string geometry_hint(const std::string& argument) {
    return "Find the geometry with 'retrodisk vardel guess " + argument + "' and give it with --chs C,H,S.";
}

std::optional<OpenedVardelDevice> open_vardel_disk(CommandContext& ctx, const std::string& argument, bool write,
                                                   int& status, bool load_table) {
    std::optional<ImageFormat> format;
    std::optional<Geometry> chs;
    // The option readers have written their own usage error; only the status is left to set.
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
    // Each later refusal sets the status from ctx.fail and returns nothing in one step.
    auto fail = [&](const Error& e) {
        status = ctx.fail(e);
        return std::nullopt;
    };
    std::optional<WritePermit> permit;
    if (write) {
        // The guard comes before selecting and opening, so a refused write leaves the device
        // unopened.
        auto guarded = guard_write(ctx, *device, disk_texts::write_to_drive_caption(device->caption_name()));
        if (auto* refusal = std::get_if<Error>(&guarded)) return fail(*refusal);
        permit = std::get<WritePermit>(guarded);
    }
    DeviceState& s = opened.state;
    auto selected = select_argument(*device, ctx.env.drives, s, format);
    // A drive's refusal is worded with the device's name; a file's error is passed on as it is.
    if (!selected) return fail(device->drive ? device_open_refused(*device, selected.error()) : selected.error());
    const Recognition& r = selected->recognition;
    // The recognition moves the format buttons (an 8-bit disk is HDF 256); --format has the last word.
    s.image_format = format.value_or(r.select_format.value_or(selected->opened_format));
    // --chs replaces all three geometry fields together, after selection, so the layout and
    // sectors per cylinder below are built from it.
    if (chs) s.cylinders = chs->cylinders, s.heads = chs->heads, s.sectors_per_track = chs->sectors_per_track;

    // Only a write gets a permit, so reading commands open the device for reading.
    auto handle = permit ? open_for_writing(s, ctx.env.drives, *permit) : open_for_reading(s, ctx.env.drives);
    if (!handle) return fail(device_open_refused(*device, handle.error()));
    opened.device = std::move(*handle);
    opened.logical = std::make_unique<LogicalSectors>(*opened.device, logical_layout(s));
    opened.volume = std::make_unique<VardelVolume>(opened.logical->sectors(), sectors_per_cylinder(s));
    opened.volume->set_geometry_hint(geometry_hint(argument));
    // With load_table false the volume comes back without its table read or checked.
    if (load_table) {
        if (auto loaded = opened.volume->load_table(); !loaded) return fail(loaded.error());
        if (!opened.volume->table().holds_vardels())
            return fail(vardel_texts::no_vardel_table(device->drive ? device->label() : device->path, r.text));
    }
    return opened;
}

std::optional<int> vardel_letter_argument(const CommandContext& ctx, const std::string& text) {
    // One character only, upper-cased before vardel_index decides; an empty text or "AB" goes
    // straight to the usage error.
    if (text.size() == 1) {
        const auto index = vardel_index(static_cast<std::uint8_t>(std::toupper(static_cast<unsigned char>(text[0]))));
        if (index) return index;
    }
    // The usage error's status is not returned here; the caller returns EXIT_USAGE on the empty
    // result.
    ctx.usage_error("LETTER is one of A to Z or 0 to 9, not '" + text + "'");
    return std::nullopt;
}

std::optional<std::vector<NamedFile>> named_file_arguments(const CommandContext& ctx) {
    std::vector<NamedFile> named;
    // Positional 0 is DEVICE, so the picks start at 1.
    for (std::size_t i = 1; i < ctx.args.positionals.size(); ++i) {
        const std::string& arg = ctx.args.positionals[i];
        const std::size_t colon = arg.find(':');
        // A missing colon or nothing after it ("A:") is refused; "A:B:C" splits at the first
        // colon, giving the name "B:C".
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
    // The first exact match wins at once, even when another name differs only in case.
    for (std::size_t i = 0; i < files.size(); ++i)
        if (trimmed(files[i].name) == name) return static_cast<std::uint32_t>(i);
    auto lower = [](std::string t) {
        std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return t;
    };
    std::optional<std::uint32_t> found;
    // The case-blind pass refuses an ambiguous name: looking for "game" among "Game" and "GAME"
    // finds nothing.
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

}  // namespace retrodisk::cli
