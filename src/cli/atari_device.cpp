#include "cli/atari_device.h"

#include "atari/atari_texts.h"
#include "cli/commands.h"
#include "cli/device_argument.h"
#include "disk/hdf.h"
#include "disk/imaging.h"
#include "disk/recognition.h"
#include "disk/sector_access.h"

namespace retrodisk::cli {

Result<Recognition> recognise_image_file(BlockDevice& file, DeviceState& state) {
    auto first = first_bytes(file, IMAGE_PROBE_BYTES);
    if (!first) return file_open_failed(reason_of(first.error()));
    state.device_number = DEVICE_IMAGE_FILE;
    state.image_format = guess_image_format(*first);
    auto probe = probe_image(file, state.image_format);
    if (!probe) return probe.error();
    state.data_offset = probe->data_offset;
    state.sector_count = probe->sector_count;
    return probe->recognition;
}

std::optional<int> open_gemdos(CommandContext& ctx, const std::string& argument, OpenMode mode,
                               GemdosSession& session, bool swap_words) {
    std::string problem;
    auto device = resolve_device(argument, ctx.env.drives, problem);
    if (!device) return ctx.usage_error(problem);
    auto opened = open_argument(*device, ctx.env.drives, mode);
    if (!opened) return ctx.fail(device_open_refused(*device, opened.error()));
    std::unique_ptr<BlockDevice> handle = std::move(*opened);
    if (swap_words) {
        LogicalLayout swapped;
        swapped.swapped = true;
        handle = std::make_unique<ComposedDevice>(std::move(handle), swapped);
    }

    DeviceState& state = session.state;
    state.device_path = device->path;
    state.device_number = device->info ? device->info->number : DEVICE_IMAGE_FILE;
    Recognition recognition;
    if (device->drive) {
        std::vector<std::uint8_t> sector0(PHYSICAL_SECTOR, 0);
        if (!handle->read_at(0, sector0)) std::fill(sector0.begin(), sector0.end(), 0);
        recognition = recognise_drive(sector0);
        state.sector_count = drive_sector_count(*device, *handle);
    } else {
        auto recognised = recognise_image_file(*handle, state);
        if (!recognised) return ctx.fail(recognised.error());
        recognition = *recognised;
    }
    state.content_kind = recognition.content_kind;
    state.gemdos_swapped = recognition.gemdos_swapped;
    start_session(session, std::move(handle));
    return std::nullopt;
}

std::optional<RowPath> parse_row_path(const CommandContext& ctx, const std::string& text) {
    const std::size_t colon = text.find(':');
    const auto row = parse_number(text.substr(0, colon), 1000);
    if (!row || *row == 0) {
        ctx.usage_error("'" + text + "' is no ROW[:PATH] (ROW counts the lines of 'atari parts' from 1)");
        return std::nullopt;
    }
    RowPath out;
    out.row = static_cast<int>(*row);
    if (colon != std::string::npos) out.path = text.substr(colon + 1);
    return out;
}

std::optional<int> choose_row(CommandContext& ctx, GemdosSession& session, int row) {
    if (row < 1 || static_cast<std::size_t>(row) > session.partitions.size())
        return ctx.fail(Error{"No partition " + std::to_string(row) + " (the disk lists " +
                                  std::to_string(session.partitions.size()) + ").",
                              "Partitions", MessageIcon::Warning, {}});
    if (auto chosen = choose_partition(session, row - 1); !chosen) return ctx.fail(chosen.error());
    return std::nullopt;
}

}  // namespace retrodisk::cli
