// retrodisk atari put, mkdir, seek, write-pt, restore-pt, image: the
// writing side of the GemDos browser and its partition operations.
#include <ostream>
#include <variant>

#include "atari/partition_image.h"
#include "atari/partition_search.h"
#include "atari/partition_table_write.h"
#include "atari/write_texts.h"
#include "cli/command_groups.h"
#include "cli/commands.h"
#include "cli/device_argument.h"
#include "cli/json.h"
#include "cli/write_checks.h"
#include "platform/file_device.h"

namespace retrodisk::cli {
namespace {

// The search's Observer on the command line: the progress bar, the stop.
class SeekProgress final : public SeekObserver {
public:
    explicit SeekProgress(ProgressBar& bar) : bar_(bar) {}
    void advanced(std::uint64_t done, std::uint64_t total, std::uint64_t bytes) override {
        bar_.advanced(done, total, bytes);
    }
    bool stop_requested() override { return bar_.stop_requested(); }

private:
    ProgressBar& bar_;
};

struct OpenedDevice {
    DeviceArgument argument;
    std::unique_ptr<BlockDevice> device;
    std::uint32_t sectors = 0;  // the Device's size in 512-byte sectors
};

// Resolves and opens DEVICE; an exit status when that failed.
std::variant<OpenedDevice, int> open_for(CommandContext& ctx, const std::string& argument, OpenMode mode,
                                         const std::string& write_caption = "") {
    std::string problem;
    auto device = resolve_device(argument, ctx.env.drives, problem);
    if (!device) return ctx.usage_error(problem);
    if (!write_caption.empty())
        if (auto status = confirm_drive_write(ctx, *device, write_caption, "Are you sure?")) return *status;
    auto opened = open_argument(*device, ctx.env.drives, mode);
    if (!opened) return ctx.fail(access_denied(device->label() + ": " + reason_of(opened.error())));
    OpenedDevice out{*device, std::move(*opened), 0};
    if (device->drive) {
        out.sectors = drive_sector_count(*device, *out.device);
    } else {
        auto length = out.device->size();
        out.sectors = length ? sectors_of_length(*length) : 0;
    }
    return out;
}

void print_seek(const CommandContext& ctx, const SeekResult& result) {
    if (ctx.args.has("--json")) {
        JsonWriter json;
        json.begin_array();
        for (std::size_t k = 0; k < result.rows.size(); ++k) {
            const FoundPartition& row = result.rows[k];
            json.begin_object()
                .key("line").value(result.lines[k])
                .key("start").value(row.part_start)
                .key("size").value(row.part_size)
                .key("in_chain").value(row.in_chain)
                .end_object();
        }
        json.end_array();
        ctx.out << json.str();
        return;
    }
    for (const std::string& line : result.lines) ctx.out << line << "\n";
}

// Runs "Seek P" with the progress bar. Returns the exit status to end with
// when the search did not finish (stopped, failed), else nothing.
std::optional<int> run_seek(CommandContext& ctx, OpenedDevice& opened, SeekResult& result) {
    ProgressBar bar = make_progress(ctx);
    bar.started("Seeking partitions...");
    SeekProgress progress(bar);
    SectorView raw(*opened.device, 512);
    result = seek_partitions(raw, opened.sectors, progress);
    bar.finish();
    if (result.table_full) ctx.err << atari_texts::seek_table_full().describe() << "\n";
    if (result.failure) return ctx.fail(*result.failure);
    if (result.stopped) {
        ctx.err << "Stopped.\n";
        return EXIT_STOPPED;
    }
    if (result.rows.empty()) ctx.err << "No partition found.\n";
    return std::nullopt;
}

int seek_command(CommandContext& ctx) {
    auto opened = open_for(ctx, ctx.args.positionals[0], OpenMode::Read);
    if (auto* status = std::get_if<int>(&opened)) return *status;
    SeekResult result;
    auto status = run_seek(ctx, std::get<OpenedDevice>(opened), result);
    print_seek(ctx, result);
    return status.value_or(EXIT_DONE);
}

// The Device's sector 0 as the browser keeps it: swapped back on a
// "GemDos SW" disk (as its listing leaves it).
Result<RootSector> dialog_sector0(BlockDevice& device) {
    RootSector sector{};
    if (auto got = read_exact(device, 0, sector); !got)
        return atari_texts::device_read_failed("sector 0: " + got.error().describe());
    const Recognition r = recognise_drive(sector);
    if (r.gemdos_swapped && r.content_kind != CONTENT_DOS_MBR) swap_words(sector);
    return sector;
}

int write_pt_command(CommandContext& ctx) {
    const std::string& backup_path = ctx.args.positionals[1];
    if (auto refusal = refuse_drive_as_target(backup_path)) return ctx.fail(*refusal);
    auto opened_or = open_for(ctx, ctx.args.positionals[0], OpenMode::ReadWrite, "Write PT");
    if (auto* status = std::get_if<int>(&opened_or)) return *status;
    OpenedDevice& opened = std::get<OpenedDevice>(opened_or);
    if (same_file(backup_path, opened.argument.path))
        return ctx.fail(atari_texts::save_file_failed(backup_path + " is the device itself"));

    SeekResult found;
    auto status = run_seek(ctx, opened, found);
    print_seek(ctx, found);
    if (status) {
        ctx.err << "Nothing was written.\n";
        return *status;
    }
    auto sector0 = dialog_sector0(*opened.device);
    if (!sector0) return ctx.fail(sector0.error());
    auto backup = open_device(backup_path, OpenMode::Create);
    if (!backup) return ctx.fail(atari_texts::file_open_failed(reason_of(backup.error())));
    auto written = write_partition_table(*opened.device, *sector0, found.rows, **backup);
    if (!written) return ctx.fail(written.error());
    ctx.err << "Sector 0 saved to " << backup_path << ".\n";
    if (written->filled == 0) return ctx.fail(atari_texts::no_partition_found());
    ctx.err << written->filled << (written->filled == 1 ? " entry" : " entries") << " written to sector 0.\n";
    return EXIT_DONE;
}

int restore_pt_command(CommandContext& ctx) {
    const std::string& file_path = ctx.args.positionals[1];
    auto file = open_device(file_path, OpenMode::Read);
    if (!file) return ctx.fail(atari_texts::file_open_failed(reason_of(file.error())));
    auto sector0 = read_table_file(**file);
    if (!sector0) return ctx.fail(sector0.error());
    auto opened_or = open_for(ctx, ctx.args.positionals[0], OpenMode::ReadWrite, "PT from file");
    if (auto* status = std::get_if<int>(&opened_or)) return *status;
    OpenedDevice& opened = std::get<OpenedDevice>(opened_or);
    if (auto put = restore_partition_table(*opened.device, *sector0); !put) return ctx.fail(put.error());
    const TableKind kind = recognise_table_sector(*sector0);
    ctx.err << "Sector 0 restored from " << file_path << ": " << content_kind_name(kind.content_kind)
            << (kind.gemdos_swapped ? ", byte-swapped" : "") << ".\n";
    return EXIT_DONE;
}

const OptionSpec SEEK_OPTIONS[] = {{"--json", "", "print one JSON document"}};
const OptionSpec WRITE_OPTIONS[] = {{"--yes", "", "do not ask before writing to a drive"},
                                    {"--force", "", "write to a drive that holds a mounted volume"}};

const Command COMMANDS[] = {
    {"seek", seek_command, "\"Seek P\": search the whole Device for FAT16 partitions", "DEVICE", 1, 1, SEEK_OPTIONS},
    {"write-pt", write_pt_command,
     "\"Seek P\" then \"Write PT\": a new Atari root sector from the partitions found, the old sector 0 saved "
     "to BACKUP first",
     "DEVICE BACKUP", 2, 2, WRITE_OPTIONS},
    {"restore-pt", restore_pt_command, "\"PT from file\": sector 0 restored from a partition table file",
     "DEVICE FILE", 2, 2, WRITE_OPTIONS},
};

}  // namespace

std::span<const Command> atari_write_commands() { return COMMANDS; }

}  // namespace retrodisk::cli
