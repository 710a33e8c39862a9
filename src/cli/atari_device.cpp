/*
 * Turns a DEVICE argument into an opened GemDos session, and parses and chooses partition rows.
 * Each helper writes its own message and returns an exit status when it fails, or returns nothing
 * so the command can go on.
 */
#include "cli/atari_device.h"

#include "atari/atari_texts.h"
#include "cli/cli_texts.h"
#include "cli/commands.h"
#include "cli/device_argument.h"
#include "disk/device_door.h"
#include "disk/sector_access.h"

namespace retrodisk::cli {

Error selection_refused(const DeviceArgument& device, const Error& error) {
    return device.drive ? device_open_refused(device, error) : error;
}

std::optional<int> open_gemdos(CommandContext& ctx, const std::string& argument, GemdosSession& session,
                               const WritePermit* permit, bool swap_words) {
    std::string problem;
    auto device = resolve_device(argument, ctx.env.drives, problem);
    if (!device) return ctx.usage_error(problem);
    DeviceState& state = session.state;
    if (auto selected = select_argument(*device, ctx.env.drives, state); !selected)
        return ctx.fail(selection_refused(*device, selected.error()));
    auto opened = permit ? open_for_writing(state, ctx.env.drives, *permit) : open_for_reading(state, ctx.env.drives);
    if (!opened) return ctx.fail(device_open_refused(*device, opened.error()));
    std::unique_ptr<BlockDevice> handle = std::move(*opened);
    // The word swap is laid over the opened handle before the session starts, so the partition
    // listing already reads swapped bytes.
    if (swap_words) {
        LogicalLayout swapped;
        swapped.swapped = true;
        handle = std::make_unique<ComposedDevice>(std::move(handle), swapped);
    }
    start_session(session, std::move(handle));
    return std::nullopt;
}

std::optional<RowPath> parse_row_path(const CommandContext& ctx, const std::string& text) {
    const std::size_t colon = text.find(':');
    // With no colon, substr(0, npos) takes the whole text as the row; 0 and rows above 1000 are
    // refused.
    const auto row = parse_number(text.substr(0, colon), 1000);
    if (!row || *row == 0) {
        ctx.usage_error("'" + text + "' is no ROW[:PATH] (ROW counts the lines of 'atari parts' from 1)");
        return std::nullopt;
    }
    RowPath out;
    out.row = static_cast<int>(*row);
    // Everything after the first colon is the path, so "2:" gives an empty path.
    if (colon != std::string::npos) out.path = text.substr(colon + 1);
    return out;
}

std::optional<int> choose_row(CommandContext& ctx, GemdosSession& session, int row) {
    // The row counts from 1 and is checked against the listing before choose_partition gets it as
    // an index from 0.
    if (row < 1 || static_cast<std::size_t>(row) > session.partitions.size())
        return ctx.fail(cli_texts::no_such_partition(static_cast<std::uint64_t>(row), session.partitions.size()));
    if (auto chosen = choose_partition(session, row - 1); !chosen) return ctx.fail(chosen.error());
    return std::nullopt;
}

}  // namespace retrodisk::cli
