// retrodisk atari put, mkdir, seek, write-pt, restore-pt, image: the
// writing side of the GemDos browser and its partition operations.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <ostream>
#include <variant>

#include "atari/add_files.h"
#include "atari/add_tree.h"
#include "atari/atari_texts.h"
#include "atari/partition_image.h"
#include "atari/partition_search.h"
#include "atari/partition_table_write.h"
#include "atari/write_texts.h"
#include "cli/atari_device.h"
#include "cli/cli_texts.h"
#include "cli/command_groups.h"
#include "cli/commands.h"
#include "cli/device_argument.h"
#include "cli/json.h"
#include "cli/write_checks.h"
#include "disk/disk_texts.h"
#include "platform/file_device.h"
#include "platform/file_names.h"
#include "platform/file_times.h"

namespace retrodisk::cli {
namespace {

// The search's Observer on the command line: the progress bar, the stop.
class SeekProgress final : public SeekObserver {
public:
    // Forwards the search's progress to the bar. A stop is whatever the bar reports.
    explicit SeekProgress(ProgressBar& bar) : bar_(bar) {}
    void advanced(std::uint64_t done, std::uint64_t total, std::uint64_t bytes) override {
        bar_.advanced(done, total, bytes);
    }
    bool stop_requested() override { return bar_.stop_requested(); }

private:
    ProgressBar& bar_;
};

// `argument` is kept so write-pt can compare the backup path with the device's own path.
struct OpenedDevice {
    DeviceArgument argument;
    std::unique_ptr<BlockDevice> device;
    // Stays 0 when an image's length cannot be determined.
    std::uint32_t sectors = 0;  // the Device's size in 512-byte sectors
};

// Resolves and opens DEVICE, for writing after the guard and the question
// when `write_caption` is given; an exit status when that failed.
std::variant<OpenedDevice, int> open_for(CommandContext& ctx, const std::string& argument,
                                         const std::string& write_caption = "") {
    // An empty write_caption, the default, opens for reading without asking. A non-empty one asks
    // first, and a refusal or error comes back as the int alternative. The permit's presence then
    // chooses between the writing and reading open.
    std::string problem;
    auto device = resolve_device(argument, ctx.env.drives, problem);
    if (!device) return ctx.usage_error(problem);
    std::optional<WritePermit> permit;
    if (!write_caption.empty()) {
        auto confirmed = confirm_drive_write(ctx, *device, write_caption, disk_texts::ARE_YOU_SURE);
        if (auto* status = std::get_if<int>(&confirmed)) return *status;
        permit = std::get<WritePermit>(confirmed);
    }
    DeviceState state;
    if (auto selected = select_argument(*device, ctx.env.drives, state); !selected)
        return ctx.fail(selection_refused(*device, selected.error()));
    auto opened = permit ? open_for_writing(state, ctx.env.drives, *permit) : open_for_reading(state, ctx.env.drives);
    if (!opened) return ctx.fail(device_open_refused(*device, opened.error()));
    OpenedDevice out{*device, std::move(*opened), 0};
    // A drive's size comes from the sector count the selection recorded.
    if (device->drive) {
        out.sectors = static_cast<std::uint32_t>(state.sector_count);
        return out;
    }
    // An image file's disk starts at its data offset, as in the browser.
    out.device = std::make_unique<ComposedDevice>(std::move(out.device), raw_layout(state));
    // The length is taken from the composed device, so it counts from the data offset on.
    auto length = out.device->size();
    out.sectors = length ? static_cast<std::uint32_t>(sectors_of_length(*length)) : 0;
    return out;
}

// rows and lines are parallel: lines[k] is the text line for rows[k].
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
    // The search reads the device through a view of 512-byte sectors. A full table is only a
    // warning, since the rows found are still in the result. A failure or a stop returns a status.
    // Finding nothing is only reported and returns nullopt, so the command still ends with
    // EXIT_DONE.
    ProgressBar bar = make_progress(ctx);
    bar.started(cli_texts::SEEKING_PARTITIONS);
    SeekProgress progress(bar);
    SectorView raw(*opened.device, 512);
    result = seek_partitions(raw, opened.sectors, progress);
    bar.finish();
    if (result.table_full) ctx.err << atari_texts::seek_table_full().describe() << "\n";
    if (result.failure) return ctx.fail(*result.failure);
    if (result.stopped) {
        ctx.err << cli_texts::STOPPED << "\n";
        return EXIT_STOPPED;
    }
    if (result.rows.empty()) ctx.err << cli_texts::NO_PARTITION_FOUND << "\n";
    return std::nullopt;
}

int seek_command(CommandContext& ctx) {
    auto opened = open_for(ctx, ctx.args.positionals[0]);
    if (auto* status = std::get_if<int>(&opened)) return *status;
    SeekResult result;
    auto status = run_seek(ctx, std::get<OpenedDevice>(opened), result);
    // The result is printed even when a status came back, so rows found before a stop or failure
    // are still shown.
    print_seek(ctx, result);
    return status.value_or(EXIT_DONE);
}

// The Device's sector 0 as the browser keeps it, and whether the disk
// stores its words swapped: what the browser's start makes of it.
struct TableStart {
    Sector0 sector0{};
    bool gemdos_swapped = false;
};

// Sector 0 is read in full; a short or failed read becomes a device read error prefixed "sector 0:
// ". The recognition decides both the working copy and whether the disk stores its words swapped.
Result<TableStart> table_start(BlockDevice& device) {
    Sector0 as_read{};
    if (auto got = read_exact(device, 0, as_read); !got)
        return atari_texts::device_read_failed("sector 0: " + got.error().describe());
    const Recognition r = recognise_drive(as_read);
    return TableStart{working_sector0(as_read, r.content_kind, r.gemdos_swapped), r.gemdos_swapped};
}

// The partitions listed again after the table changed: the Atari scan on
// sector 0 as it is, one line each with start and size, as `atari parts`.
void print_atari_listing(const CommandContext& ctx, BlockDevice& device, const Sector0& sector0, bool swapped) {
    // The table is scanned again from the device, so the listing shows what is on disk now. Rows
    // are numbered from 1, as in `atari parts`.
    std::vector<ListedPartition> rows;
    atari_scan(device, sector0, swapped, rows);
    ctx.out << cli_texts::PARTITIONS_HEADING << "\n";
    for (std::size_t k = 0; k < rows.size(); ++k)
        ctx.out << (k + 1) << ": " << rows[k].line << "  start " << rows[k].part_start << ", " << rows[k].part_size
                << " sectors\n";
}

// The checks are ordered so nothing is written unless every one passes. First the backup path must
// not be a drive. Then the device is opened with confirmation, and the backup must not be the
// device itself. Then sector 0 must be readable and its table writable. These cheap checks come
// before the whole-device search.
int write_pt_command(CommandContext& ctx) {
    const std::string& backup_path = ctx.args.positionals[1];
    if (auto refusal = refuse_drive_as_target(backup_path)) return ctx.fail(*refusal);
    auto opened_or = open_for(ctx, ctx.args.positionals[0], atari_texts::CAPTION_WRITE_PT);
    if (auto* status = std::get_if<int>(&opened_or)) return *status;
    OpenedDevice& opened = std::get<OpenedDevice>(opened_or);
    if (same_file(backup_path, opened.argument.path))
        return ctx.fail(atari_texts::save_file_failed(backup_path + " is the device itself"));

    auto start = table_start(*opened.device);
    if (!start) return ctx.fail(start.error());
    Sector0& sector0 = start->sector0;
    if (auto writable = check_table_writable(sector0, opened.argument.path); !writable)
        return ctx.fail(writable.error());
    SeekResult found;
    auto status = run_seek(ctx, opened, found);
    print_seek(ctx, found);
    // A stopped or failed search writes nothing, and no backup file is created, because the backup
    // is only opened below.
    if (status) {
        ctx.err << cli_texts::NOTHING_WRITTEN << "\n";
        return *status;
    }
    auto backup = open_device(backup_path, OpenMode::Create);
    if (!backup) return ctx.fail(atari_texts::file_open_failed(reason_of(backup.error())));
    // write_partition_table receives the backup file along with the rows. The "saved" message
    // follows its success.
    auto written = write_partition_table(*opened.device, sector0, found.rows, **backup);
    if (!written) return ctx.fail(written.error());
    ctx.err << cli_texts::sector0_saved(backup_path) << "\n";
    // When no entry was filled the command fails, after the backup message has already been
    // printed.
    if (written->filled == 0) return ctx.fail(atari_texts::no_partition_found());
    ctx.err << cli_texts::entries_written(static_cast<std::uint32_t>(written->filled)) << "\n";
    // Listed as the window lists it: chain sectors swapped back on a disk
    // that stores its words swapped.
    print_atari_listing(ctx, *opened.device, sector0, start->gemdos_swapped);
    return EXIT_DONE;
}

// The file is opened and read as a table before the device is opened, so a bad file ends the
// command without asking any question.
int restore_pt_command(CommandContext& ctx) {
    const std::string& file_path = ctx.args.positionals[1];
    auto file = open_device(file_path, OpenMode::Read);
    if (!file) return ctx.fail(atari_texts::file_open_failed(reason_of(file.error())));
    auto sector0 = read_table_file(**file, file_path);
    if (!sector0) return ctx.fail(sector0.error());
    auto opened_or = open_for(ctx, ctx.args.positionals[0], atari_texts::CAPTION_PT_FROM_FILE);
    if (auto* status = std::get_if<int>(&opened_or)) return *status;
    OpenedDevice& opened = std::get<OpenedDevice>(opened_or);
    if (auto put = restore_partition_table(*opened.device, *sector0); !put) return ctx.fail(put.error());
    // The kind and swap reported come from the restored sector itself, and the same swap is used
    // to list the partitions afterwards.
    const TableKind kind = recognise_table_sector(*sector0);
    ctx.err << cli_texts::sector0_restored(file_path, disk_texts::content_kind_words(kind.content_kind),
                                          kind.gemdos_swapped)
            << "\n";
    print_atari_listing(ctx, *opened.device, *sector0, kind.gemdos_swapped);
    return EXIT_DONE;
}

// The browser's message boxes on the command line: each message on stderr
// as "CAPTION: TEXT"; the bytes written on the progress bar, when there is
// one; the poll is Ctrl-C's.
class AddReport final : public AddObserver {
public:
    // The bar is optional. mkdir passes none, and then only the messages and the stop poll are
    // active.
    explicit AddReport(const CommandContext& ctx, ProgressBar* bar = nullptr, std::uint64_t total_bytes = 0)
        : ctx_(ctx), bar_(bar), total_bytes_(total_bytes) {}
    void message(const Error& error) override {
        if (bar_) bar_->clear_line();
        ctx_.err << error.describe() << "\n";
    }
    void bytes_added(std::uint64_t bytes) override {
        done_ += bytes;
        if (bar_) bar_->advanced(done_, total_bytes_, done_);
    }
    // Sticky like the extraction listener's: once a stop was seen it stays, and a missing callback
    // counts as no stop.
    bool stop_requested() override {
        stopped_ = stopped_ || (ctx_.env.stop_requested && ctx_.env.stop_requested());
        return stopped_;
    }
    // True once a stop was asked for, polled or not: what came before it
    // was written whole (a signal no longer ends the program mid-write).
    bool stopped() { return stop_requested(); }

private:
    const CommandContext& ctx_;
    ProgressBar* bar_;
    std::uint64_t total_bytes_;
    std::uint64_t done_ = 0;
    bool stopped_ = false;
};

// The bytes of the PC files `paths` names, and with `trees` of the files
// in the folders among them, for the progress bar.
std::uint64_t pc_bytes(const std::vector<std::string>& paths, bool trees) {
    // The error_code overloads keep a missing path from throwing. With `trees`, a folder's files
    // are summed recursively. Files "A" (100 bytes) plus a folder holding two 50-byte files give
    // 100 without -r and 200 with it. Any error met in the walk ends that folder's count.
    std::uint64_t bytes = 0;
    std::error_code error;
    for (const std::string& path : paths) {
        const std::filesystem::path p = path_of(path);
        if (std::filesystem::is_regular_file(p, error)) {
            bytes += std::filesystem::file_size(p, error);
            continue;
        }
        if (!trees || !std::filesystem::is_directory(p, error)) continue;
        for (std::filesystem::recursive_directory_iterator it(p, error), end; !error && it != end; it.increment(error))
            if (it->is_regular_file(error)) bytes += it->file_size(error);
    }
    return bytes;
}

void print_added_json(const CommandContext& ctx, const FatVolume& volume, int files, int folders, bool stopped) {
    JsonWriter json;
    json.begin_object()
        .key("added").value(static_cast<std::int64_t>(files))
        .key("folders").value(static_cast<std::int64_t>(folders))
        .key("used_kb").value(volume.used_kb())
        .key("free_kb").value(volume.free_kb())
        .key("stopped").value(stopped)
        .end_object();
    ctx.out << json.str();
}

// Opens DEVICE for writing, chooses the row and walks into the folder.
std::optional<int> open_folder_of(CommandContext& ctx, GemdosSession& session, const RowPath& where,
                                  const WritePermit& permit) {
    // The permit opens the session for writing. An empty position leaves the session in the folder
    // walk_to stopped in. A position that is not a folder is refused.
    if (auto failed = open_gemdos(ctx, ctx.args.positionals[0], session, &permit)) return failed;
    if (auto failed = choose_row(ctx, session, where.row)) return failed;
    auto found = walk_to(session, where.path);
    if (!found) return ctx.fail(found.error());
    if (*found) {
        auto entered = open_folder(session, **found);
        if (!entered) return ctx.fail(entered.error());
        if (!*entered) return ctx.fail(cli_texts::not_a_folder(where.path));
    }
    return std::nullopt;
}

// The device is resolved here only to ask the question. open_gemdos resolves the argument again
// when the session opens.
std::variant<WritePermit, int> confirm_put(CommandContext& ctx, const std::string& caption) {
    std::string problem;
    auto device = resolve_device(ctx.args.positionals[0], ctx.env.drives, problem);
    if (!device) return ctx.usage_error(problem);
    return confirm_drive_write(ctx, *device, caption, disk_texts::ARE_YOU_SURE);
}

int put_command(CommandContext& ctx) {
    // ROW:FOLDER is parsed before the question, so a malformed argument never asks.
    auto where = parse_row_path(ctx, ctx.args.positionals[1]);
    if (!where) return EXIT_USAGE;
    auto confirmed = confirm_put(ctx, atari_texts::CAPTION_ADD_FILES);
    if (auto* status = std::get_if<int>(&confirmed)) return *status;
    DeviceState state;
    GemdosSession session(state);
    if (auto failed = open_folder_of(ctx, session, *where, std::get<WritePermit>(confirmed))) return *failed;
    // Every positional after DEVICE and ROW:FOLDER is a PC path to add.
    const std::vector<std::string> files(ctx.args.positionals.begin() + 2, ctx.args.positionals.end());
    const std::string selection = selection_caption(files);
    const bool trees = ctx.args.has("-r");
    const bool json = ctx.args.has("--json");
    AddFilesOptions options;
    options.use_file_time = !ctx.args.has("--current-time");
    // The clock is passed as a function, so each entry is stamped when it is written.
    options.now = current_unix_seconds;
    ProgressBar bar = make_progress(ctx);
    AddReport report(ctx, &bar, pc_bytes(files, trees));
    bar.started(cli_texts::ADDING_FILES);
    FatVolume& volume = *session.volume;
    if (trees) {
        const AddTreeOutcome out = add_tree(volume, session.directory, files, options, report);
        bar.finish();
        if (json) {
            print_added_json(ctx, volume, out.files, out.folders, report.stopped());
        } else {
            ctx.out << cli_texts::files_and_folders_added(static_cast<unsigned long>(out.files),
                                                          static_cast<unsigned long>(out.folders))
                    << "\n";
            ctx.out << volume.free_space_line() << "\n";
        }
        // stopped() polls again after the add finished, so a Ctrl-C that arrived after the last
        // file still yields EXIT_STOPPED.
        if (report.stopped()) {
            ctx.err << cli_texts::stopped_adding_tree(static_cast<unsigned long>(out.files)) << "\n";
            return EXIT_STOPPED;
        }
        // The tree mode succeeds only when no message was reported and the FATs were written.
        return out.messages.empty() && !out.fats_failed ? EXIT_DONE : EXIT_FAILED;
    }
    const AddFilesOutcome out = add_files(volume, session.directory, files, selection, options, report);
    bar.finish();
    // A stop is taken from either the outcome or a final poll.
    const bool stopped = out.stopped || report.stopped();
    if (json) {
        print_added_json(ctx, volume, out.added, 0, stopped);
    } else {
        ctx.out << cli_texts::files_added(static_cast<unsigned long>(out.added)) << "\n";
        ctx.out << volume.free_space_line() << "\n";
    }
    if (stopped) {
        ctx.err << atari_texts::stopped_adding_line(out.added, static_cast<int>(files.size())) << "\n";
        return EXIT_STOPPED;
    }
    // Every named file must be added: with three files and two added the status is EXIT_FAILED.
    return out.added == static_cast<int>(files.size()) && !out.fats_failed ? EXIT_DONE : EXIT_FAILED;
}

int mkdir_command(CommandContext& ctx) {
    const std::string& argument = ctx.args.positionals[1];
    // The name follows the last "/", which must come after the row's ":". "1:/AUTO/NEW" gives
    // folder "1:/AUTO" and name "NEW". "1NEW" has neither character and is a usage error.
    const std::size_t slash = argument.rfind('/');
    const std::size_t colon = argument.find(':');
    if (colon == std::string::npos || slash == std::string::npos || slash < colon)
        return ctx.usage_error(cli_texts::no_row_folder_name(argument));
    auto where = parse_row_path(ctx, argument.substr(0, slash));
    if (!where) return EXIT_USAGE;
    // The edit box of the window takes capitals only.
    std::string name = argument.substr(slash + 1);
    // The cast to unsigned char keeps toupper defined for bytes above 127.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    auto confirmed = confirm_put(ctx, atari_texts::CAPTION_NEW_FOLDER);
    if (auto* status = std::get_if<int>(&confirmed)) return *status;
    DeviceState state;
    GemdosSession session(state);
    if (auto failed = open_folder_of(ctx, session, *where, std::get<WritePermit>(confirmed))) return *failed;
    AddReport report(ctx);
    // A stop already requested means no folder is made. The second check below reports a stop that
    // came during creation, after the folder was made.
    if (report.stopped()) {
        ctx.err << cli_texts::STOPPED_NO_FOLDER << "\n";
        return EXIT_STOPPED;
    }
    auto made = new_folder(*session.volume, session.directory, name, current_unix_seconds(), report);
    if (!made) return ctx.fail(made.error());
    ctx.out << session.volume->free_space_line() << "\n";
    if (report.stopped()) {
        ctx.err << cli_texts::STOPPED_AFTER_FOLDER << "\n";
        return EXIT_STOPPED;
    }
    return EXIT_DONE;
}

int image_command(CommandContext& ctx) {
    // The row is limited to 1000 and counts from 1, so 0 is a usage error.
    const auto row = parse_number(ctx.args.positionals[1], 1000);
    if (!row || *row == 0) return ctx.usage_error(cli_texts::ROW_COUNTS_FROM_ONE);
    const std::string& target_path = ctx.args.positionals[2];
    if (auto refusal = refuse_drive_as_target(target_path)) return ctx.fail(*refusal);
    DeviceState state;
    GemdosSession session(state);
    if (auto failed = open_gemdos(ctx, ctx.args.positionals[0], session)) return *failed;
    // Rows index session.partitions from 1: row 3 with two partitions fails with
    // no_such_partition.
    if (*row > session.partitions.size())
        return ctx.fail(cli_texts::no_such_partition(*row, session.partitions.size()));
    const ListedPartition& part = session.partitions[*row - 1];
    if (same_file(target_path, state.device_path))
        return ctx.fail(atari_texts::save_file_failed(target_path + " is the device itself"));
    // The span the window hands back to the main window.
    ctx.out << cli_texts::span_lines(part.part_start, part.part_size);
    // The target is created only after the row and the same-file checks passed.
    auto target = open_device(target_path, OpenMode::Create);
    if (!target) return ctx.fail(atari_texts::file_open_failed(reason_of(target.error())));
    ProgressBar bar = make_progress(ctx);
    const PartitionImageOutcome out = copy_partition_to_image(*session.device, part.part_start, part.part_size,
                                                              ctx.args.has("--swap"), **target, bar);
    bar.finish();
    // The copied count is printed even after a failure or a stop. A failure is then reported
    // before a stop.
    ctx.out << cli_texts::sectors_copied(out.copied, target_path) << "\n";
    if (out.failure) return ctx.fail(*out.failure);
    if (out.stopped) {
        ctx.err << cli_texts::STOPPED << "\n";
        return EXIT_STOPPED;
    }
    return EXIT_DONE;
}

const OptionSpec SEEK_OPTIONS[] = {{"--json", "", "print one JSON document"}};
// Shared by the commands that write to the device.
const OptionSpec WRITE_OPTIONS[] = {{"--yes", "", "do not ask before writing to a drive"},
                                    {"--force", "", "write to a drive that holds a mounted volume"}};

const OptionSpec PUT_OPTIONS[] = {{"--current-time", "", "entries get the current time, not the files' own"},
                                  {"-r", "", "PC folders too, each made as a folder with everything in it"},
                                  {"--yes", "", "do not ask before writing to a drive"},
                                  {"--force", "", "write to a drive that holds a mounted volume"},
                                  {"--json", "", "print one JSON document instead of text"}};
const OptionSpec IMAGE_OPTIONS[] = {{"--swap", "", "exchange the two bytes of every word (\"SWAP L/H\")"}};

// Each row lists name, function, help, usage, the positional counts and options; put takes DEVICE,
// ROW:FOLDER and at least one FILE.
const Command COMMANDS[] = {
    {"put", put_command, "\"Add files\": PC files into a folder of a partition", "DEVICE ROW:FOLDER FILE... [-r] [--json]", 3,
     100000, PUT_OPTIONS},
    {"mkdir", mkdir_command, "\"New folder\": a folder in a folder of a partition", "DEVICE ROW:FOLDER/NAME", 2, 2,
     WRITE_OPTIONS},
    {"seek", seek_command, "\"Seek P\": search the whole Device for FAT16 partitions", "DEVICE", 1, 1, SEEK_OPTIONS},
    {"write-pt", write_pt_command,
     "\"Seek P\" then \"Write PT\": a new Atari root sector from the partitions found, the old sector 0 saved "
     "to BACKUP first",
     "DEVICE BACKUP", 2, 2, WRITE_OPTIONS},
    {"restore-pt", restore_pt_command, "\"PT from file\": sector 0 restored from a partition table file",
     "DEVICE FILE", 2, 2, WRITE_OPTIONS},
    {"image", image_command, "a partition copied into an image file, as a click on \"Partitions:\" does",
     "DEVICE ROW TARGET", 3, 3, IMAGE_OPTIONS},
};

}  // namespace

// The table has static storage, so the span stays valid.
std::span<const Command> atari_write_commands() { return COMMANDS; }

}  // namespace retrodisk::cli
