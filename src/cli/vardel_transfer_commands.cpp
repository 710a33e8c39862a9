// retrodisk vardel get, put: "Save sel." and "PC > Var." on the command
// line, through the same export and import as the browser's buttons.
#include <algorithm>
#include <cctype>
#include <filesystem>

#include "cli/cli_texts.h"
#include "cli/command_groups.h"
#include "cli/commands.h"
#include "cli/json.h"
#include "cli/vardel_device_open.h"
#include "platform/file_names.h"
#include "vardel/vardel_texts.h"
#include "zx/zx_export.h"
#include "zx/zx_import.h"

namespace retrodisk::cli {

namespace {

// The selection of the browser holds this many files.
constexpr std::size_t MOST_PICKS = 32;

void print_saved_json(const CommandContext& ctx, const zx::ExportReport& report) {
    JsonWriter json;
    json.begin_object().key("written").begin_array();
    for (const std::string& file : report.written) json.value(file);
    json.end_array().key("skipped").begin_array();
    for (const zx::SkippedPcFile& file : report.skipped)
        json.begin_object().key("name").value(file.name).key("why").value(file.why).end_object();
    json.end_array()
        .key("tapes").value(static_cast<std::int64_t>(report.tapes))
        .key("others").value(static_cast<std::int64_t>(report.others))
        .key("stopped").value(report.stopped)
        .end_object();
    ctx.out << json.str();
}

int get_command(CommandContext& ctx) {
    const auto named = named_file_arguments(ctx);
    if (!named) return EXIT_USAGE;
    // More than MOST_PICKS picks are refused before the disk is opened.
    if (named->size() > MOST_PICKS) return ctx.usage_error(cli_texts::too_many_picks(MOST_PICKS));

    int status = EXIT_DONE;
    // get only reads, so the disk is opened without the write guard.
    auto disk = open_vardel_disk(ctx, ctx.args.positionals[0], false, status);
    if (!disk) return status;

    ProgressBar bar = make_progress(ctx);
    zx::ExportRequest request;
    request.bin = ctx.args.has("--bin");
    // The export polls the same stop as the bar, so Ctrl-C ends it between files.
    request.stop_requested = [&bar] { return bar.stop_requested(); };
    if (ctx.args.has("--overwrite")) request.replace_existing = [](const std::string&) { return true; };
    if (const std::string* folder = ctx.args.value("-C")) request.folder = *folder;
    std::vector<std::uint64_t> pick_bytes;  // what each pick's units hold, for the progress bar
    for (const NamedFile& n : *named) {
        // Each pick reads its Vardel's CAT again, even when two picks share a Vardel.
        auto cat = disk->volume->read_cat(n.vardel);
        if (!cat) return ctx.fail(cat.error());
        const auto entry = find_file(*cat, n.name);
        // A name find_file cannot settle, missing or ambiguous, fails the whole command before
        // anything is saved.
        if (!entry) return ctx.fail(cli_texts::no_such_file(std::string(1, vardel_letter(n.vardel)) + ":" + n.name));
        request.files.push_back({n.vardel, *entry});
        // The size is taken in 64 bits: the pick's units times the table's unit size.
        pick_bytes.push_back(std::uint64_t{cat->slot(*entry).units} * disk->volume->table().unit_bytes());
    }
    std::uint64_t total = 0;
    for (std::uint64_t bytes : pick_bytes) total += bytes;
    std::uint64_t done = 0;
    // The export reports each saved pick by its index; the bar moves by that pick's bytes, and the
    // same count feeds its MB/s.
    request.file_saved = [&](std::size_t pick) {
        done += pick_bytes[pick];
        bar.advanced(done, total, done);
    };
    bar.started(cli_texts::SAVING_FILES);
    const zx::ExportReport report = zx::export_files(*disk->volume, request);
    // The bar's line is ended before the per-file lines, so they start on lines of their own.
    bar.finish();
    for (const std::string& file : report.written) ctx.err << cli_texts::wrote_file(file) << "\n";
    for (const zx::SkippedPcFile& file : report.skipped)
        ctx.err << cli_texts::skipped_file(file.name, file.why) << "\n";
    // An export error fails the command only after the written and skipped files were listed.
    if (report.error) return ctx.fail(*report.error);
    if (ctx.args.has("--json"))
        print_saved_json(ctx, report);
    else
        ctx.out << report.summary() << "\n";
    // A stop returns EXIT_STOPPED after the summary; otherwise any skipped file makes the exit
    // failed.
    if (report.stopped) {
        ctx.err << cli_texts::stopped_saving(report.files_looked_at, request.files.size()) << "\n";
        return EXIT_STOPPED;
    }
    return report.skipped.empty() ? EXIT_DONE : EXIT_FAILED;
}

// Prints what the browser's list and message boxes show (the entries
// stored are kept for the JSON document with --json), and moves the
// progress bar on by each PC file as the next one is taken.
class ConsoleImportListener final : public zx::ImportListener {
public:
    // A file whose size cannot be read counts as 0 bytes in the bar's total.
    ConsoleImportListener(CommandContext& ctx, ProgressBar& bar, const std::vector<std::string>& files, bool json)
        : ctx_(ctx), bar_(bar), json_(json) {
        std::error_code error;
        for (const std::string& file : files) {
            const auto size = std::filesystem::file_size(path_of(file), error);
            file_bytes_.push_back(error ? 0 : size);
            total_ += file_bytes_.back();
        }
    }
    void working_on(std::string_view /*file_name*/) override {
        // Each file's bytes are added when the next one is started, so the bar shows finished
        // files: with sizes 100 and 200, the first call shows 0 and the second 100.
        if (next_ > 0) done_ += file_bytes_[next_ - 1];
        ++next_;
        bar_.advanced(done_, total_, done_);
    }
    void stored(int vardel, const zx::CatName& name) override {
        std::string text = name_text(name);
        while (!text.empty() && text.back() == ' ') text.pop_back();
        // With --json the entry is only kept for the document; the text line is printed otherwise,
        // after taking the bar off its line.
        if (json_) {
            stored_entries.push_back({std::string(1, vardel_letter(vardel)), text});
            return;
        }
        bar_.clear_line();
        ctx_.out << vardel_letter(vardel) << ":" << text << "\n";
    }
    // Refusals go to stderr even with --json, and do not stop the import.
    void refused(const Error& error) override {
        bar_.clear_line();
        ctx_.err << error.describe() << "\n";
    }
    bool stop_requested() override { return bar_.stop_requested(); }
    // The bar at its end, once every file was taken.
    void all_taken() { bar_.advanced(total_, total_, total_); }

    struct StoredEntry {
        std::string letter;
        std::string name;
    };
    std::vector<StoredEntry> stored_entries;

private:
    CommandContext& ctx_;
    ProgressBar& bar_;
    bool json_;
    std::vector<std::uint64_t> file_bytes_;
    std::uint64_t total_ = 0;
    std::uint64_t done_ = 0;
    std::size_t next_ = 0;  // the PC files taken so far
};

void print_imported_json(const CommandContext& ctx, const ConsoleImportListener& listener,
                         const zx::ImportReport& report) {
    JsonWriter json;
    json.begin_object().key("stored").begin_array();
    for (const auto& e : listener.stored_entries)
        json.begin_object().key("letter").value(e.letter).key("name").value(e.name).end_object();
    json.end_array()
        .key("files_taken").value(static_cast<std::int64_t>(report.files_taken))
        .key("entries").value(static_cast<std::int64_t>(report.entries))
        .key("refusals").value(static_cast<std::int64_t>(report.refusals))
        .key("skipped").value(static_cast<std::int64_t>(report.skipped))
        .key("stopped").value(report.stopped)
        .end_object();
    ctx.out << json.str();
}

// The first two characters of a prefix option, as the edit box gives them.
std::string prefix_option(const CommandContext& ctx, std::string_view name, const char* fallback) {
    // Only the first two characters count: "abc" gives "ab", a single character or an empty value
    // stays as given.
    const std::string* value = ctx.args.value(name);
    return value ? value->substr(0, 2) : fallback;
}

int put_command(CommandContext& ctx) {
    int status = EXIT_DONE;
    // put writes, so the disk goes through the write guard; --force is read there.
    auto disk = open_vardel_disk(ctx, ctx.args.positionals[0], true, status);
    if (!disk) return status;
    // The prefixes and counters live for this one command.
    zx::ImportNaming naming;
    naming.headerless_prefix = prefix_option(ctx, "--hl", "hl");
    naming.rename_prefix = prefix_option(ctx, "--re", "re");
    // Every positional after DEVICE is a PC file.
    const std::vector<std::string> files(ctx.args.positionals.begin() + 1, ctx.args.positionals.end());
    const bool json = ctx.args.has("--json");
    ProgressBar bar = make_progress(ctx);
    ConsoleImportListener listener(ctx, bar, files, json);
    bar.started(cli_texts::ADDING_FILES);
    Cat cat;
    const zx::ImportReport report = zx::import_files(*disk->volume, files, naming, listener, cat);
    // Only an import that was not stopped moves the bar to its end; the last file's bytes are
    // otherwise never added by working_on.
    if (!report.stopped) listener.all_taken();
    bar.finish();
    // The device is flushed before anything is reported, so a write that fails at flush time fails
    // the command.
    if (auto flushed = disk->device->flush(); !flushed) return ctx.fail(vardel_texts::write_failed(flushed.error()));
    if (json) print_imported_json(ctx, listener, report);
    if (report.skipped != 0) ctx.err << cli_texts::no_zx_kind_skipped(report.skipped) << "\n";
    if (report.stopped) {
        ctx.err << cli_texts::stopped_importing(static_cast<std::size_t>(report.files_looked_at), files.size(),
                                                report.entries)
                << "\n";
        return EXIT_STOPPED;
    }
    // A run where every file was skipped for having no ZX kind, and nothing else happened, is a
    // failure and not a done.
    if (report.refusals == 0 && report.entries == 0 && report.skipped != 0) {
        ctx.err << cli_texts::NOTHING_ADDED_NO_ZX_KIND << "\n";
        return EXIT_FAILED;
    }
    return report.refusals == 0 ? EXIT_DONE : EXIT_FAILED;
}

// The options get takes: the shared format and geometry, then those of the save itself.
const OptionSpec GET_OPTIONS[] = {
    VARDEL_FORMAT_OPTION,
    VARDEL_CHS_OPTION,
    {"--bin", "", "every file as a raw binary (.bin), as with Save bin. ticked"},
    {"-C", "DIR", "the folder to write into (default: the current folder)"},
    {"--overwrite", "", "replace PC files that are there already (never what a link points to)"},
    {"--json", "", "print one JSON document instead of text"},
};
const OptionSpec PUT_OPTIONS[] = {
    VARDEL_FORMAT_OPTION,
    VARDEL_CHS_OPTION,
    {"--hl", "XX", "prefix of headerless tape blocks (default hl; the first two characters count)"},
    {"--re", "XX", "prefix of new names on a name clash (default re)"},
    {"--force", "", "write to a drive that holds a mounted volume"},
    {"--json", "", "print one JSON document instead of text"},
};

}  // namespace

// get takes DEVICE and 1 to MOST_PICKS picks; put takes DEVICE and at least one file, up to its
// high limit.
std::span<const Command> vardel_transfer_commands() {
    static const Command table[] = {
        {"get", get_command, "save files as .tap, .z80 or .bin PC files (Save sel.)",
         "DEVICE LETTER:NAME... [--bin] [-C DIR] [--overwrite] [--json]", 2, 1 + MOST_PICKS, GET_OPTIONS},
        {"put", put_command, "add .scr, .sna, .z80, .tap and raw binary files to the Vardels (PC > Var.)",
         "DEVICE FILE... [--hl XX] [--re XX] [--json]", 2, 100000, PUT_OPTIONS},
    };
    return table;
}

}  // namespace retrodisk::cli
