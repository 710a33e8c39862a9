// retrodisk atari parts, ls, get: the GemDos browser's reading side.
#include <filesystem>
#include <set>
#include <vector>

#include "atari/atari_texts.h"
#include "atari/dos_time.h"
#include "atari/extract.h"
#include "atari/folder_walk.h"
#include "atari/pc_names.h"
#include "cli/atari_device.h"
#include "cli/cli_texts.h"
#include "cli/command_groups.h"
#include "cli/commands.h"
#include "cli/json.h"
#include "platform/file_names.h"

namespace retrodisk::cli {
namespace {

// Each option table is paired with its command in ATARI_READ at the end of the file. The command
// functions read the flags back through ctx.args.has or ctx.args.value.
constexpr OptionSpec PARTS_OPTIONS[] = {
    {"--json", "", "print one JSON document instead of text"},
};
constexpr OptionSpec LS_OPTIONS[] = {
    {"-r", "", "the whole tree below the folder"},
    {"--json", "", "print one JSON document instead of text"},
};
constexpr OptionSpec GET_OPTIONS[] = {
    {"-C", "DIR", "the folder to extract into (default: the current folder)"},
    {"--current-time", "", "give the files the time of writing instead of their own (Current time:)"},
    {"--overwrite", "", "replace PC files that are there already (never what a link points to)"},
    {"--json", "", "print one JSON document instead of text"},
};

// Opens the DEVICE argument as a GemDos session and prints every partition it listed. The printed
// row is the index into session.partitions plus one. bytes_wanted takes that same number back as
// where.row and subtracts one, so `parts` shows the ROW that ls and get expect.
int parts_command(CommandContext& ctx) {
    DeviceState state;
    GemdosSession session(state);
    if (auto failed = open_gemdos(ctx, ctx.args.positionals[0], session)) return *failed;
    // With --json all rows go into one array. Text mode prints one line per row instead.
    if (ctx.args.has("--json")) {
        JsonWriter json;
        json.begin_array();
        for (std::size_t i = 0; i < session.partitions.size(); ++i) {
            const ListedPartition& p = session.partitions[i];
            json.begin_object()
                .key("row").value(static_cast<std::uint64_t>(i + 1))
                .key("line").value(p.line)
                .key("start").value(p.part_start)
                .key("size").value(p.part_size)
                .end_object();
        }
        json.end_array();
        ctx.out << json.str();
    } else {
        for (std::size_t i = 0; i < session.partitions.size(); ++i) {
            const ListedPartition& p = session.partitions[i];
            ctx.out << (i + 1) << ": " << p.line << "  start " << p.part_start << "  size " << p.part_size << "\n";
        }
    }
    // The empty check runs after printing, so a device with no partitions still prints "[]" (JSON)
    // or nothing (text) before the failure status.
    if (session.partitions.empty())
        return ctx.fail(cli_texts::no_partition_listed(state.device_path));
    return EXIT_DONE;
}

// One line of `atari ls`, with where it is.
struct Listed {
    // Built by TreeListing::entry or by ls_command from the folder path and the dotted short name.
    std::string path;  // "/AUTO/GAMES.OLD"
    DirEntry entry;
};

// The lines of a listing: each entry with its path, and with `recursive`
// each folder's entries right after its own line; folders that cannot be
// read go to `unreadable`, with their paths.
class TreeListing final : public FolderWalkVisitor {
public:
    // paths_ starts with `above`, the folder being listed. The root's path is empty, so its
    // entries come out as "/AUTO" rather than "//AUTO".
    TreeListing(CodePage page, std::string above, bool recursive, std::vector<Listed>& out,
                std::vector<Error>& unreadable)
        : page_(page), recursive_(recursive), paths_{std::move(above)}, out_(out), unreadable_(unreadable) {}

    // The path is recorded and the line pushed before the walk decides whether to descend, so a
    // folder's own line always precedes its contents. Only directories that are not volume labels
    // and have a nonzero first cluster are entered, and only with `recursive`. Other entries,
    // including directories with cluster 0, are listed but not entered.
    WalkStep entry(const DirEntry& e) override {
        entered_path_ = paths_.back() + "/" + dotted_name(e.name, page_);
        out_.push_back({entered_path_, e});
        const bool walked = recursive_ && e.is_directory() && !e.is_volume_label() && e.first_cluster != 0;
        return walked ? WalkStep::Enter : WalkStep::Next;
    }
    // The folder that could not be read is the one whose line entry() pushed last, so
    // entered_path_ still names it. That path goes into the copied error's detail.
    bool unreadable(const DirEntry& /*e*/, const Error& error) override {
        unreadable_.push_back(error);
        unreadable_.back().detail = entered_path_;
        return true;
    }
    // Pushing the entered folder's path makes the entries inside it build their paths on it.
    // left() pops it again, so each entered call must be balanced by one left call.
    bool entered(const DirEntry& /*e*/) override {
        paths_.push_back(entered_path_);
        return true;
    }
    void left(const DirEntry& /*e*/) override { paths_.pop_back(); }

private:
    CodePage page_;
    bool recursive_;
    std::vector<std::string> paths_;  // the folder listed, then one per folder entered
    std::string entered_path_;        // the path of the entry last listed
    std::vector<Listed>& out_;
    std::vector<Error>& unreadable_;
};

// The entries of `directory`, whose path is `above` (and with `recursive`
// every folder below it, a folder on `on_path` not entered again).
void collect(FatVolume& volume, const Directory& directory, const std::string& above, bool recursive,
             const std::vector<std::uint32_t>& on_path, std::vector<Listed>& out, std::vector<Error>& unreadable) {
    // Each top-level entry goes through listing.entry first. Only those it answers with Enter are
    // handed to walk_folder, which then drives the same listing for everything below. on_path
    // carries the clusters of folders already on the path, so a folder met again below is not
    // re-entered.
    TreeListing listing(volume.code_page(), above, recursive, out, unreadable);
    for (std::size_t q : directory.listed_positions()) {
        const DirEntry e = directory.entry(q);
        if (listing.entry(e) == WalkStep::Enter) walk_folder(volume, e, on_path, listing);
    }
}

// Each level adds "/" and its dotted name: a stack of AUTO then GAMES gives "/AUTO/GAMES", and an
// empty stack (the root) gives "".
std::string joined_path(const std::vector<ShortName>& stack, CodePage page) {
    std::string path;
    for (const ShortName& level : stack) path += "/" + dotted_name(level, page);
    return path;
}

// ROW[:PATH] is parsed before the device is opened, so a malformed argument ends with EXIT_USAGE
// without touching the device. choose_row selects the partition and walk_to resolves the path
// inside it. walk_to's error ends the command. An empty position means the listing covers the
// folder the session already stands in.
int ls_command(CommandContext& ctx) {
    auto where = parse_row_path(ctx, ctx.args.positionals[1]);
    if (!where) return EXIT_USAGE;
    DeviceState state;
    GemdosSession session(state);
    if (auto failed = open_gemdos(ctx, ctx.args.positionals[0], session)) return *failed;
    if (auto failed = choose_row(ctx, session, where->row)) return *failed;
    auto found = walk_to(session, where->path);
    if (!found) return ctx.fail(found.error());
    FatVolume& volume = *session.volume;

    std::vector<Listed> listed;
    std::vector<std::uint32_t> on_path;
    std::vector<Error> unreadable;
    if (*found) {
        // A folder is listed with what it holds; a file alone.
        const DirEntry e = session.directory.entry(**found);
        // For a folder, open_folder moves the session into it and `listed` stays empty, so the
        // collect below lists its contents.
        if (e.is_directory()) {
            auto opened = open_folder(session, **found);
            if (!opened) return ctx.fail(opened.error());
        } else {
            // A file is listed alone. For "1:/AUTO/X.PRG" the single line is "/AUTO/X.PRG".
            // Because `listed` is now non-empty, the collect below is skipped.
            listed.push_back({joined_path(session.name_stack, volume.code_page()) + "/" +
                                  dotted_name(e.name, volume.code_page()),
                              e});
        }
    }
    if (listed.empty()) {
        // The root has no cluster to record. Any other starting folder puts its own cluster on the
        // path, so a folder below that leads back to it is not walked into.
        if (!session.directory.is_root()) on_path.push_back(session.directory.current_dir_cluster());
        collect(volume, session.directory, joined_path(session.name_stack, volume.code_page()), ctx.args.has("-r"),
                on_path, listed, unreadable);
    }
    // Unreadable folders are reported on err but do not stop the listing. Everything readable is
    // still printed, and the status becomes EXIT_FAILED.
    for (const Error& error : unreadable) ctx.err << error.describe() << "\n";
    const int status = unreadable.empty() ? EXIT_DONE : EXIT_FAILED;

    if (ctx.args.has("--json")) {
        JsonWriter json;
        json.begin_object().key("entries").begin_array();
        for (const Listed& l : listed) {
            // The DOS date and time fields are converted once per entry for the two text fields
            // below.
            const CivilTime t = civil_from_dos(l.entry.date, l.entry.time);
            json.begin_object()
                .key("path").value(l.path)
                .key("line").value(entry_line(l.entry, volume.code_page()))
                .key("size").value(l.entry.size)
                .key("dir").value(l.entry.is_directory())
                .key("volume").value(l.entry.is_volume_label())
                .key("date").value(date_text(t))
                .key("time").value(time_text(t))
                .key("cluster").value(static_cast<std::uint32_t>(l.entry.first_cluster))
                .end_object();
        }
        // The volume's used and free kilobytes follow the entries in the same object.
        json.end_array()
            .key("used_kb").value(volume.used_kb())
            .key("free_kb").value(volume.free_kb())
            .end_object();
        ctx.out << json.str();
        return status;
    }
    // In text mode only -r prefixes each line with its path, adding a trailing "/" for folders and
    // a tab before the entry line. Without -r every line belongs to the same folder, so the bare
    // entry line is enough.
    const bool recursive = ctx.args.has("-r");
    for (const Listed& l : listed) {
        if (recursive) ctx.out << l.path << (l.entry.is_directory() ? "/" : "") << "\t";
        ctx.out << entry_line(l.entry, volume.code_page()) << "\n";
    }
    // The free space line always ends the text listing, after the entries.
    ctx.out << volume.free_space_line() << "\n";
    return status;
}

// Prints what an extraction does: files written on out (or kept for the
// JSON document), failures and skipped files on err, the bytes written on
// the progress bar; its poll is Ctrl-C's. A PC file that is there already
// is replaced with --overwrite only, and never one this run wrote (two
// files of one name from different folders).
class CliExtractListener final : public ExtractListener {
public:
    // `base` is the extraction destination. shown() prints paths relative to it. total_bytes is
    // set by the caller after construction and before extraction starts.
    CliExtractListener(CommandContext& ctx, std::filesystem::path base, bool overwrite, bool json, ProgressBar& bar)
        : ctx_(ctx), base_(std::move(base)), overwrite_(overwrite), json_(json), bar_(bar) {}
    // The progress bar's line is cleared before writing, so the message does not run into the bar.
    // get_command turns a nonzero `failed` into EXIT_FAILED.
    void entry_failed(const Error& error, bool /*message*/) override {
        bar_.clear_line();
        ctx_.err << error.describe() << "\n";
        ++failed;
    }
    // done_ is the running total. It is passed both as the progress value and as the byte count
    // shown, against total_bytes computed by bytes_wanted.
    void bytes_extracted(std::uint64_t bytes) override {
        done_ += bytes;
        bar_.advanced(done_, total_bytes, done_);
    }
    // The path is recorded before anything else, so a later file that maps to the same PC path is
    // recognised as written by this run. With --json the line is kept for print_extraction_json
    // instead of being printed.
    void file_done(const std::filesystem::path& pc_path, std::uint32_t size) override {
        written_.insert(utf8_of(pc_path));
        if (json_) {
            files.push_back({shown(pc_path), size});
            return;
        }
        bar_.clear_line();
        ctx_.out << shown(pc_path) << "  " << size << "\n";
    }
    // If this run already wrote the path, the extractor's own reason is replaced with that fact.
    // Otherwise the hint about --overwrite is appended. Skips are printed on err and also kept for
    // the JSON document, and each one makes get_command end with EXIT_FAILED.
    void file_skipped(const std::filesystem::path& pc_path, const std::string& why) override {
        const std::string because = written_.contains(utf8_of(pc_path))
                                        ? "a file of that name was extracted before it in this run"
                                        : why + " (--overwrite replaces it)";
        skipped.push_back({shown(pc_path), because});
        bar_.clear_line();
        ctx_.err << shown(pc_path) << ": skipped, " << because << "\n";
    }
    // The answer is sticky: once a stop was seen it stays true even if the environment's callback
    // later says otherwise. A missing callback counts as no stop.
    bool stop_requested() override {
        stopped = stopped || (ctx_.env.stop_requested && ctx_.env.stop_requested());
        return stopped;
    }
    // Without --overwrite a default-constructed question is returned. With it, the lambda answers
    // yes only for paths not written this run. It captures `this`, so the listener must outlive
    // the ExtractOptions holding it; in get_command both live in the same scope.
    ReplaceQuestion replace_question() {
        if (!overwrite_) return {};
        return [this](const std::string& utf8_path) { return !written_.contains(utf8_path); };
    }
    // A PC file, by its path below the destination, and its size or why it was skipped.
    struct PcFileLine {
        std::string path;
        std::uint32_t size = 0;
    };
    struct SkippedLine {
        std::string path;
        std::string why;
    };
    // Set by get_command from bytes_wanted; unreachable rows and paths add nothing to it.
    std::uint64_t total_bytes = 0;  // what the whole run extracts
    // Incremented here for extraction failures and by get_command for ROW:PATH arguments that
    // cannot be found.
    int failed = 0;
    std::vector<SkippedLine> skipped;
    std::vector<PcFileLine> files;  // with --json
    bool stopped = false;

private:
    std::string shown(const std::filesystem::path& pc_path) const {
        // The path was built below the base: no need to ask the file
        // system (a canonical path costs a look-up per component).
        auto relative = pc_path.lexically_relative(base_);
        // lexically_relative yields an empty path when pc_path cannot be expressed below base_,
        // and then the full path is shown instead.
        if (relative.empty()) relative = pc_path;
        // The generic form uses "/" separators on every platform. The char8_t text is copied into
        // the returned std::string before the temporary u8string is destroyed.
        return reinterpret_cast<const char*>(relative.generic_u8string().c_str());
    }
    CommandContext& ctx_;
    std::filesystem::path base_;
    bool overwrite_;
    bool json_;
    ProgressBar& bar_;
    std::uint64_t done_ = 0;
    std::set<std::string> written_;  // the PC files this run wrote
};

// The entries of the current folder that `where` names: the one it walks
// to, or everything the root holds.
std::optional<std::vector<std::size_t>> wanted_positions(GemdosSession& session, const RowPath& where,
                                                         Error& error) {
    // A walk error is copied into `error` and signalled by nullopt. A found position becomes a
    // one-element list. No position means every listed entry of the current folder.
    auto found = walk_to(session, where.path);
    if (!found) {
        error = found.error();
        return std::nullopt;
    }
    return *found ? std::vector<std::size_t>{**found} : session.directory.listed_positions();
}

// What the whole extraction writes, for the progress bar: the partitions
// and paths that cannot be reached count nothing (the extraction says why).
std::uint64_t bytes_wanted(GemdosSession& session, const std::vector<RowPath>& wanted) {
    // Rows outside 1..partitions.size() and partitions that cannot be chosen are skipped here.
    // get_command reports them itself when it reaches them. This leaves the session on the last
    // partition chosen, and get_command chooses each row again before extracting.
    std::uint64_t bytes = 0;
    for (const RowPath& where : wanted) {
        if (where.row < 1 || static_cast<std::size_t>(where.row) > session.partitions.size()) continue;
        if (!choose_partition(session, where.row - 1)) continue;
        Error ignored;
        if (const auto positions = wanted_positions(session, where, ignored))
            bytes += extraction_bytes(*session.volume, session.directory, *positions);
    }
    return bytes;
}

// Folders are passed in because the listener does not count them; get_command sums them from each
// ExtractSummary.
void print_extraction_json(const CommandContext& ctx, const CliExtractListener& listener, unsigned long folders,
                           bool ended_early) {
    JsonWriter json;
    json.begin_object().key("files").begin_array();
    for (const auto& f : listener.files)
        json.begin_object().key("path").value(f.path).key("size").value(f.size).end_object();
    json.end_array().key("skipped").begin_array();
    for (const auto& s : listener.skipped)
        json.begin_object().key("path").value(s.path).key("why").value(s.why).end_object();
    json.end_array()
        .key("folders").value(static_cast<std::uint64_t>(folders))
        .key("failed").value(static_cast<std::int64_t>(listener.failed))
        .key("ended_early").value(ended_early)
        .key("stopped").value(listener.stopped)
        .end_object();
    ctx.out << json.str();
}

// Every ROW:PATH from the second positional on is parsed first, so one malformed argument ends
// with EXIT_USAGE before the destination or device is looked at.
int get_command(CommandContext& ctx) {
    std::vector<RowPath> wanted;
    for (std::size_t i = 1; i < ctx.args.positionals.size(); ++i) {
        auto where = parse_row_path(ctx, ctx.args.positionals[i]);
        if (!where) return EXIT_USAGE;
        wanted.push_back(*where);
    }
    const std::string* folder = ctx.args.value("-C");
    const std::filesystem::path destination = path_of(folder ? *folder : std::string("."));
    std::error_code error;
    // The error_code overload makes a missing or unreadable destination return false instead of
    // throwing.
    if (!std::filesystem::is_directory(destination, error))
        return ctx.fail(cli_texts::destination_missing(folder ? *folder : "."));

    DeviceState state;
    GemdosSession session(state);
    if (auto failed = open_gemdos(ctx, ctx.args.positionals[0], session)) return *failed;
    const bool json = ctx.args.has("--json");
    ProgressBar bar = make_progress(ctx);
    CliExtractListener listener(ctx, destination, ctx.args.has("--overwrite"), json, bar);
    // The total is computed before the bar starts, so the bar's scale covers all the arguments
    // together.
    listener.total_bytes = bytes_wanted(session, wanted);
    ExtractOptions options;
    // By default files keep the entries' own times. --current-time turns that off.
    options.entry_times = !ctx.args.has("--current-time");
    options.replace_existing = listener.replace_question();
    bar.started(cli_texts::EXTRACTING);
    bool ended_early = false;
    unsigned long files = 0;
    unsigned long folders = 0;
    for (const RowPath& where : wanted) {
        // A stop requested during one argument's extraction keeps the remaining arguments from
        // starting.
        if (listener.stop_requested()) break;
        if (auto failed = choose_row(ctx, session, where.row)) return *failed;
        Error not_found;
        const auto positions = wanted_positions(session, where, not_found);
        // A path that cannot be found counts as one failure, and the loop moves on to the next
        // argument.
        if (!positions) {
            bar.clear_line();
            ctx.err << not_found.describe() << "\n";
            ++listener.failed;
            continue;
        }
        const ExtractSummary summary = extract_entries(*session.volume, session.directory, session.name_stack,
                                                       *positions, destination, options, listener);
        files += summary.files;
        folders += summary.folders;
        // An extraction that ended early ends the whole run. The remaining arguments are not
        // tried.
        if (summary.ended_early) {
            bar.clear_line();
            ctx.err << cli_texts::extraction_ended(summary.ended_because) << "\n";
            ended_early = true;
            break;
        }
    }
    // The bar is finished before the JSON document or the summary line is written.
    bar.finish();
    if (json) print_extraction_json(ctx, listener, folders, ended_early);
    // How far it came, after a stop or when files were left out.
    const auto skipped = static_cast<unsigned long>(listener.skipped.size());
    // The summary line is written only after a stop or when files were skipped. A clean run prints
    // only the per-file lines.
    if (listener.stopped || skipped > 0)
        ctx.err << atari_texts::extracted_line(files, skipped, listener.stopped) << "\n";
    // A stop takes precedence over failures. Otherwise any failure, skipped file or early end
    // gives EXIT_FAILED: one skipped file among ten written still fails the run.
    if (listener.stopped) return EXIT_STOPPED;
    return listener.failed > 0 || skipped > 0 || ended_early ? EXIT_FAILED : EXIT_DONE;
}

// Each row gives name, function, help text, usage and two counts, then the option table. The
// counts agree with the positionals each function reads: one for parts, two for ls, and DEVICE
// plus at least one ROW:PATH for get.
constexpr Command ATARI_READ[] = {
    {"parts", parts_command, "the partition list lines with start and size", "DEVICE [--json]", 1, 1, PARTS_OPTIONS},
    {"ls", ls_command, "the file list lines of a folder and the used/free line", "DEVICE ROW[:PATH] [-r] [--json]", 2,
     2, LS_OPTIONS},
    {"get", get_command, "extract files and folder trees into DIR (Extract)",
     "DEVICE ROW:PATH... [-C DIR] [--current-time] [--overwrite] [--json]", 2, 1000, GET_OPTIONS},
};

}  // namespace

// The array has static storage, so the returned span stays valid for the program's lifetime.
std::span<const Command> atari_read_commands() { return ATARI_READ; }

}  // namespace retrodisk::cli
