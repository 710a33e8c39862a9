// retrodisk vardel get, put: "Save sel." and "PC > Var." on the command
// line, through the same export and import as the browser's buttons.
#include <algorithm>
#include <cctype>

#include "cli/command_groups.h"
#include "cli/vardel_device_open.h"
#include "vardel/vardel_texts.h"
#include "zx/zx_export.h"
#include "zx/zx_import.h"

namespace retrodisk::cli {

namespace {

// The selection of the browser holds this many files.
constexpr std::size_t MOST_PICKS = 32;

int get_command(CommandContext& ctx) {
    const auto named = named_file_arguments(ctx);
    if (!named) return EXIT_USAGE;
    if (named->size() > MOST_PICKS)
        return ctx.usage_error("at most " + std::to_string(MOST_PICKS) + " files at a time, as the selection holds");

    int status = EXIT_DONE;
    auto disk = open_vardel_disk(ctx, ctx.args.positionals[0], false, status);
    if (!disk) return status;

    zx::ExportRequest request;
    request.bin = ctx.args.has("--bin");
    request.stop_requested = [&ctx] { return ctx.env.stop_requested && ctx.env.stop_requested(); };
    if (ctx.args.has("--overwrite")) request.replace_existing = [](const std::string&) { return true; };
    if (const std::string* folder = ctx.args.value("-C")) request.folder = *folder;
    for (const NamedFile& n : *named) {
        auto cat = disk->volume->read_cat(n.vardel);
        if (!cat) return ctx.fail(cat.error());
        const auto entry = find_file(*cat, n.name);
        if (!entry)
            return ctx.fail(Error{"No such file.", std::string(1, vardel_letter(n.vardel)) + ":" + n.name,
                                  MessageIcon::Warning, ""});
        request.files.push_back({n.vardel, *entry});
    }
    const zx::ExportReport report = zx::export_files(*disk->volume, request);
    for (const std::string& file : report.written) ctx.err << "wrote " << file << "\n";
    for (const zx::SkippedPcFile& file : report.skipped)
        ctx.err << file.name << ": skipped, " << file.why << " (--overwrite replaces it)\n";
    if (report.error) return ctx.fail(*report.error);
    ctx.out << report.summary() << "\n";
    if (report.stopped) {
        ctx.err << "Stopped after " << report.files_looked_at << " of " << request.files.size()
                << " files; what was written is whole.\n";
        return EXIT_STOPPED;
    }
    return report.skipped.empty() ? EXIT_DONE : EXIT_FAILED;
}

// Prints what the browser's list and message boxes show.
class ConsoleImportListener final : public zx::ImportListener {
public:
    explicit ConsoleImportListener(CommandContext& ctx) : ctx_(ctx) {}
    void stored(int vardel, const zx::CatName& name) override {
        std::string text = zx::name_text(name);
        while (!text.empty() && text.back() == ' ') text.pop_back();
        ctx_.out << vardel_letter(vardel) << ":" << text << "\n";
    }
    void refused(const Error& error) override { ctx_.err << error.describe() << "\n"; }
    bool stop_requested() override { return ctx_.env.stop_requested && ctx_.env.stop_requested(); }

private:
    CommandContext& ctx_;
};

// The first two characters of a prefix option, as the edit box gives them.
std::string prefix_option(const CommandContext& ctx, std::string_view name, const char* fallback) {
    const std::string* value = ctx.args.value(name);
    return value ? value->substr(0, 2) : fallback;
}

int put_command(CommandContext& ctx) {
    int status = EXIT_DONE;
    auto disk = open_vardel_disk(ctx, ctx.args.positionals[0], true, status);
    if (!disk) return status;
    // The prefixes and counters live for this one command.
    zx::ImportNaming naming;
    naming.headerless_prefix = prefix_option(ctx, "--hl", "hl");
    naming.rename_prefix = prefix_option(ctx, "--re", "re");
    const std::vector<std::string> files(ctx.args.positionals.begin() + 1, ctx.args.positionals.end());
    ConsoleImportListener listener(ctx);
    Cat cat;
    const zx::ImportReport report = zx::import_files(*disk->volume, files, naming, listener, cat);
    if (auto flushed = disk->device->flush(); !flushed) return ctx.fail(vardel_texts::write_failed(flushed.error()));
    if (report.skipped != 0)
        ctx.err << report.skipped << (report.skipped == 1 ? " file" : " files")
                << " of no ZX Spectrum kind skipped (the last letter of the name tells the kind)\n";
    if (report.stopped) {
        ctx.err << "Stopped after " << report.files_looked_at << " of " << files.size() << " files; "
                << report.entries << (report.entries == 1 ? " entry" : " entries")
                << " stored, each whole; the files not reached were not read.\n";
        return EXIT_STOPPED;
    }
    if (report.refusals == 0 && report.entries == 0 && report.skipped != 0) {
        ctx.err << "Nothing was added: none of the files is of a ZX Spectrum kind.\n";
        return EXIT_FAILED;
    }
    return report.refusals == 0 ? EXIT_DONE : EXIT_FAILED;
}

const OptionSpec GET_OPTIONS[] = {
    VARDEL_FORMAT_OPTION,
    VARDEL_CHS_OPTION,
    {"--bin", "", "every file as a raw binary (.bin), as with Save bin. ticked"},
    {"-C", "DIR", "the folder to write into (default: the current folder)"},
    {"--overwrite", "", "replace PC files that are there already (never what a link points to)"},
};
const OptionSpec PUT_OPTIONS[] = {
    VARDEL_FORMAT_OPTION,
    VARDEL_CHS_OPTION,
    {"--hl", "XX", "prefix of headerless tape blocks (default hl; the first two characters count)"},
    {"--re", "XX", "prefix of new names on a name clash (default re)"},
    {"--force", "", "write to a drive that holds a mounted volume"},
};

}  // namespace

std::span<const Command> vardel_transfer_commands() {
    static const Command table[] = {
        {"get", get_command, "save files as .tap, .z80 or .bin PC files (Save sel.)",
         "DEVICE LETTER:NAME... [--bin] [-C DIR] [--overwrite]", 2, 1 + MOST_PICKS, GET_OPTIONS},
        {"put", put_command, "add .scr, .sna, .z80, .tap and raw binary files to the Vardels (PC > Var.)",
         "DEVICE FILE... [--hl XX] [--re XX]", 2, 100000, PUT_OPTIONS},
    };
    return table;
}

}  // namespace retrodisk::cli
