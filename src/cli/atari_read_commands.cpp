// retrodisk atari parts, ls, get: the GemDos browser's reading side.
#include <filesystem>
#include <set>
#include <vector>

#include "atari/atari_texts.h"
#include "atari/dos_time.h"
#include "atari/extract.h"
#include "atari/pc_names.h"
#include "cli/atari_device.h"
#include "cli/command_groups.h"
#include "cli/json.h"
#include "platform/file_names.h"

namespace retrodisk::cli {
namespace {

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
};

int parts_command(CommandContext& ctx) {
    DeviceState state;
    GemdosSession session(state);
    if (auto failed = open_gemdos(ctx, ctx.args.positionals[0], session)) return *failed;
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
    if (session.partitions.empty())
        return ctx.fail(Error{"No partition found.", "Partitions", MessageIcon::Warning,
                              state.device_path + ": sector 0 holds no partition table that lists one"});
    return EXIT_DONE;
}

// One line of `atari ls`, with where it is.
struct Listed {
    std::string path;  // "/AUTO/GAMES.OLD"
    DirEntry entry;
};

// The entries of `directory` (and with `recursive` of every folder below,
// each folder's entries right after its own line), a folder already on the
// path of the walk not entered again; folders that cannot be read go to
// `unreadable`, with their paths.
void collect(FatVolume& volume, const Directory& directory, const std::string& above, bool recursive,
             std::vector<std::uint32_t>& on_path, std::vector<Listed>& out, std::vector<Error>& unreadable) {
    for (std::size_t q : directory.listed_positions()) {
        const DirEntry e = directory.entry(q);
        const std::string path = above + "/" + dotted_name(e.name, volume.code_page());
        out.push_back({path, e});
        if (!recursive || !e.is_directory() || e.is_volume_label()) continue;
        bool looping = e.first_cluster == 0;
        for (std::uint32_t c : on_path) looping = looping || c == e.first_cluster;
        if (looping) continue;
        Directory folder;
        if (auto loaded = folder.load_subdirectory(volume, e.first_cluster); !loaded) {
            unreadable.push_back(loaded.error());
            unreadable.back().detail = path;
            continue;
        }
        on_path.push_back(e.first_cluster);
        collect(volume, folder, path, true, on_path, out, unreadable);
        on_path.pop_back();
    }
}

std::string joined_path(const std::vector<ShortName>& stack, CodePage page) {
    std::string path;
    for (const ShortName& level : stack) path += "/" + dotted_name(level, page);
    return path;
}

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
        if (e.is_directory()) {
            auto opened = open_folder(session, **found);
            if (!opened) return ctx.fail(opened.error());
        } else {
            listed.push_back({joined_path(session.name_stack, volume.code_page()) + "/" +
                                  dotted_name(e.name, volume.code_page()),
                              e});
        }
    }
    if (listed.empty()) {
        if (!session.directory.is_root()) on_path.push_back(session.directory.current_dir_cluster());
        collect(volume, session.directory, joined_path(session.name_stack, volume.code_page()), ctx.args.has("-r"),
                on_path, listed, unreadable);
    }
    for (const Error& error : unreadable) ctx.err << error.describe() << "\n";
    const int status = unreadable.empty() ? EXIT_DONE : EXIT_FAILED;

    if (ctx.args.has("--json")) {
        JsonWriter json;
        json.begin_object().key("entries").begin_array();
        for (const Listed& l : listed) {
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
        json.end_array()
            .key("used_kb").value(volume.used_kb())
            .key("free_kb").value(volume.free_kb())
            .end_object();
        ctx.out << json.str();
        return status;
    }
    const bool recursive = ctx.args.has("-r");
    for (const Listed& l : listed) {
        if (recursive) ctx.out << l.path << (l.entry.is_directory() ? "/" : "") << "\t";
        ctx.out << entry_line(l.entry, volume.code_page()) << "\n";
    }
    ctx.out << volume.free_space_line() << "\n";
    return status;
}

// Prints what an extraction does: files written on out, failures and
// skipped files on err; its poll is Ctrl-C's. A PC file that is there
// already is replaced with --overwrite only, and never one this run wrote
// (two files of one name from different folders).
class CliExtractListener final : public ExtractListener {
public:
    CliExtractListener(CommandContext& ctx, std::filesystem::path base, bool overwrite)
        : ctx_(ctx), base_(std::move(base)), overwrite_(overwrite) {}
    void entry_failed(const Error& error, bool /*message*/) override {
        ctx_.err << error.describe() << "\n";
        ++failed;
    }
    void file_done(const std::filesystem::path& pc_path, std::uint32_t size) override {
        written_.insert(utf8_of(pc_path));
        ctx_.out << shown(pc_path) << "  " << size << "\n";
    }
    void file_skipped(const std::filesystem::path& pc_path, const std::string& why) override {
        ++skipped;
        ctx_.err << shown(pc_path) << ": skipped, "
                 << (written_.contains(utf8_of(pc_path)) ? "a file of that name was extracted before it in this run"
                                                          : why + " (--overwrite replaces it)")
                 << "\n";
    }
    bool stop_requested() override {
        stopped = stopped || (ctx_.env.stop_requested && ctx_.env.stop_requested());
        return stopped;
    }
    ReplaceQuestion replace_question() {
        if (!overwrite_) return {};
        return [this](const std::string& utf8_path) { return !written_.contains(utf8_path); };
    }
    int failed = 0;
    int skipped = 0;
    bool stopped = false;

private:
    std::string shown(const std::filesystem::path& pc_path) const {
        // The path was built below the base: no need to ask the file
        // system (a canonical path costs a look-up per component).
        auto relative = pc_path.lexically_relative(base_);
        if (relative.empty()) relative = pc_path;
        return reinterpret_cast<const char*>(relative.generic_u8string().c_str());
    }
    CommandContext& ctx_;
    std::filesystem::path base_;
    bool overwrite_;
    std::set<std::string> written_;  // the PC files this run wrote
};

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
    if (!std::filesystem::is_directory(destination, error))
        return ctx.fail(Error{"The destination folder does not exist.", folder ? *folder : ".", MessageIcon::Error, {}});

    DeviceState state;
    GemdosSession session(state);
    if (auto failed = open_gemdos(ctx, ctx.args.positionals[0], session)) return *failed;
    CliExtractListener listener(ctx, destination, ctx.args.has("--overwrite"));
    ExtractOptions options;
    options.entry_times = !ctx.args.has("--current-time");
    options.replace_existing = listener.replace_question();
    bool ended_early = false;
    unsigned long files = 0;
    for (const RowPath& where : wanted) {
        if (listener.stop_requested()) break;
        if (auto failed = choose_row(ctx, session, where.row)) return *failed;
        auto found = walk_to(session, where.path);
        if (!found) {
            ctx.err << found.error().describe() << "\n";
            ++listener.failed;
            continue;
        }
        // The root itself: everything it holds.
        const std::vector<std::size_t> positions =
            *found ? std::vector<std::size_t>{**found} : session.directory.listed_positions();
        const ExtractSummary summary = extract_entries(*session.volume, session.directory, session.name_stack,
                                                       positions, destination, options, listener);
        files += summary.files;
        if (summary.ended_early) {
            ctx.err << "Extraction ended: " << summary.ended_because << "\n";
            ended_early = true;
            break;
        }
    }
    // How far it came, after a stop or when files were left out.
    if (listener.stopped || listener.skipped > 0)
        ctx.err << atari_texts::extracted_line(files, static_cast<unsigned long>(listener.skipped), listener.stopped)
                << "\n";
    if (listener.stopped) return EXIT_STOPPED;
    return listener.failed > 0 || listener.skipped > 0 || ended_early ? EXIT_FAILED : EXIT_DONE;
}

constexpr Command ATARI_READ[] = {
    {"parts", parts_command, "the partition list lines with start and size", "DEVICE [--json]", 1, 1, PARTS_OPTIONS},
    {"ls", ls_command, "the file list lines of a folder and the used/free line", "DEVICE ROW[:PATH] [-r] [--json]", 2,
     2, LS_OPTIONS},
    {"get", get_command, "extract files and folder trees into DIR (Extract)",
     "DEVICE ROW:PATH... [-C DIR] [--current-time] [--overwrite]", 2, 1000, GET_OPTIONS},
};

}  // namespace

std::span<const Command> atari_read_commands() { return ATARI_READ; }

}  // namespace retrodisk::cli
