// retrodisk atari parts, ls, get: the GemDos browser's reading side.
#include <filesystem>
#include <vector>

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
};

int parts_command(CommandContext& ctx) {
    DeviceState state;
    GemdosSession session(state);
    if (auto failed = open_gemdos(ctx, ctx.args.positionals[0], OpenMode::Read, session)) return *failed;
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
// path of the walk not entered again.
void collect(FatVolume& volume, const Directory& directory, const std::string& above, bool recursive,
             std::vector<std::uint32_t>& on_path, std::vector<Listed>& out) {
    for (std::size_t q : directory.listed_positions()) {
        const DirEntry e = directory.entry(q);
        const std::string path = above + "/" + dotted_name(e.name);
        out.push_back({path, e});
        if (!recursive || !e.is_directory() || e.is_volume_label()) continue;
        bool looping = e.first_cluster == 0;
        for (std::uint32_t c : on_path) looping = looping || c == e.first_cluster;
        if (looping) continue;
        Directory folder;
        if (!folder.load_subdirectory(volume, e.first_cluster)) continue;
        on_path.push_back(e.first_cluster);
        collect(volume, folder, path, true, on_path, out);
        on_path.pop_back();
    }
}

std::string joined_path(const std::vector<ShortName>& stack) {
    std::string path;
    for (const ShortName& level : stack) path += "/" + dotted_name(level);
    return path;
}

int ls_command(CommandContext& ctx) {
    auto where = parse_row_path(ctx, ctx.args.positionals[1]);
    if (!where) return EXIT_USAGE;
    DeviceState state;
    GemdosSession session(state);
    if (auto failed = open_gemdos(ctx, ctx.args.positionals[0], OpenMode::Read, session)) return *failed;
    if (auto failed = choose_row(ctx, session, where->row)) return *failed;
    auto found = walk_to(session, where->path);
    if (!found) return ctx.fail(found.error());
    FatVolume& volume = *session.volume;

    std::vector<Listed> listed;
    std::vector<std::uint32_t> on_path;
    if (*found) {
        // A folder is listed with what it holds; a file alone.
        const DirEntry e = session.directory.entry(**found);
        if (e.is_directory()) {
            auto opened = open_folder(session, **found);
            if (!opened) return ctx.fail(opened.error());
        } else {
            listed.push_back({joined_path(session.name_stack) + "/" + dotted_name(e.name), e});
        }
    }
    if (listed.empty()) {
        if (!session.directory.is_root()) on_path.push_back(session.directory.current_dir_cluster());
        collect(volume, session.directory, joined_path(session.name_stack), ctx.args.has("-r"), on_path, listed);
    }

    if (ctx.args.has("--json")) {
        JsonWriter json;
        json.begin_object().key("entries").begin_array();
        for (const Listed& l : listed) {
            const CivilTime t = civil_from_dos(l.entry.date, l.entry.time);
            json.begin_object()
                .key("path").value(l.path)
                .key("line").value(entry_line(l.entry))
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
        return EXIT_DONE;
    }
    const bool recursive = ctx.args.has("-r");
    for (const Listed& l : listed) {
        if (recursive) ctx.out << l.path << (l.entry.is_directory() ? "/" : "") << "\t";
        ctx.out << entry_line(l.entry) << "\n";
    }
    ctx.out << volume.free_space_line() << "\n";
    return EXIT_DONE;
}

// Prints what an extraction does: files written on out, failures on err.
class CliExtractListener final : public ExtractListener {
public:
    CliExtractListener(CommandContext& ctx, std::filesystem::path base) : ctx_(ctx), base_(std::move(base)) {}
    void entry_failed(const Error& error, bool /*message*/) override {
        ctx_.err << error.describe() << "\n";
        ++failed;
    }
    void file_done(const std::filesystem::path& pc_path, std::uint32_t size) override {
        // The path was built below the base: no need to ask the file
        // system (a canonical path costs a look-up per component).
        auto relative = pc_path.lexically_relative(base_);
        if (relative.empty()) relative = pc_path;
        ctx_.out << reinterpret_cast<const char*>(relative.generic_u8string().c_str()) << "  " << size << "\n";
    }
    int failed = 0;

private:
    CommandContext& ctx_;
    std::filesystem::path base_;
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
    if (auto failed = open_gemdos(ctx, ctx.args.positionals[0], OpenMode::Read, session)) return *failed;
    ExtractOptions options;
    options.entry_times = !ctx.args.has("--current-time");
    CliExtractListener listener(ctx, destination);
    bool ended_early = false;
    for (const RowPath& where : wanted) {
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
        if (summary.ended_early) {
            ctx.err << "Extraction ended: " << summary.ended_because << "\n";
            ended_early = true;
            break;
        }
    }
    return listener.failed > 0 || ended_early ? EXIT_FAILED : EXIT_DONE;
}

constexpr Command ATARI_READ[] = {
    {"parts", parts_command, "the partition list lines with start and size", "DEVICE [--json]", 1, 1, PARTS_OPTIONS},
    {"ls", ls_command, "the file list lines of a folder and the used/free line", "DEVICE ROW[:PATH] [-r] [--json]", 2,
     2, LS_OPTIONS},
    {"get", get_command, "extract files and folder trees into DIR (Extract)",
     "DEVICE ROW:PATH... [-C DIR] [--current-time]", 2, 1000, GET_OPTIONS},
};

}  // namespace

std::span<const Command> atari_read_commands() { return ATARI_READ; }

}  // namespace retrodisk::cli
