// retrodisk vardel list, cat, erase, guess, span, init: the Vardel
// browser's own operations and disk initialisation, over the same engine
// and with the same lines and messages as dialogs 155 and 201.
#include <algorithm>
#include <cctype>
#include <map>

#include "cli/cli_texts.h"
#include "cli/command_groups.h"
#include "cli/json.h"
#include "cli/vardel_device_open.h"
#include "disk/drive_list.h"
#include "vardel/vardel_guess.h"
#include "vardel/vardel_layout.h"
#include "vardel/vardel_lines.h"
#include "vardel/vardel_texts.h"

namespace retrodisk::cli {
namespace {

namespace texts = vardel_texts;

// Listing shows what it finds; when the CAT headers are not where the
// geometry places them, a line on stderr says so and where to look.
void hint_misplaced(const CommandContext& ctx, std::size_t count) {
    // A count of zero prints nothing. Otherwise the count and a hint built from the device
    // argument go to stderr, never to stdout, so the --json output stays one document.
    if (count == 0) return;
    ctx.err << texts::misplaced_cats(static_cast<unsigned>(count)) << " "
            << geometry_hint(ctx.args.positionals[0]) << "\n";
}

// Opens the disk with the third argument false, as cat, guess and span do; erase, and init without
// --dry-run, pass true. One line per table entry follows, in table order, then the misplaced-CAT
// hint.
int list_command(CommandContext& ctx) {
    int status = EXIT_DONE;
    // On failure open_vardel_disk has already set status, and that status is returned unchanged.
    auto disk = open_vardel_disk(ctx, ctx.args.positionals[0], false, status);
    if (!disk) return status;
    const VardelTable& table = disk->volume->table();
    if (ctx.args.has("--json")) {
        JsonWriter json;
        json.begin_array();
        // Each object carries the same vardel_list_line text that the plain listing prints, so the
        // two outputs agree. The letter goes through shown_char, and kb is size_units converted by
        // the table.
        for (const VardelEntry& e : table.entries) {
            json.begin_object()
                .key("letter").value(std::string(1, shown_char(e.letter)))
                .key("line").value(vardel_list_line(e, table))
                .key("first_cylinder").value(std::uint32_t{e.first_cylinder})
                .key("cat_sectors").value(std::uint32_t{e.cat_sectors})
                .key("size_units").value(std::uint32_t{e.size_units})
                .key("kb").value(table.units_kb(e.size_units))
                .end_object();
        }
        // The array is closed and written before the hint, so stdout holds the complete document
        // even when the hint is printed.
        ctx.out << json.end_array().str();
        hint_misplaced(ctx, disk->volume->misplaced_vardels().size());
        return EXIT_DONE;
    }
    for (const VardelEntry& e : table.entries) ctx.out << vardel_list_line(e, table) << "\n";
    hint_misplaced(ctx, disk->volume->misplaced_vardels().size());
    return EXIT_DONE;
}

// The letter is checked before the device is opened, so a bad letter ends with EXIT_USAGE without
// reading the disk.
int cat_command(CommandContext& ctx) {
    const auto index = vardel_letter_argument(ctx, ctx.args.positionals[1]);
    if (!index) return EXIT_USAGE;
    int status = EXIT_DONE;
    auto disk = open_vardel_disk(ctx, ctx.args.positionals[0], false, status);
    if (!disk) return status;
    // A failed CAT read ends the command through ctx.fail, with nothing printed on stdout.
    auto cat = disk->volume->read_cat(*index);
    if (!cat) return ctx.fail(cat.error());
    const VardelTable& table = disk->volume->table();
    const auto files = cat->files();
    // A CAT with no header never counts as misplaced. Only a header that is present but not where
    // the geometry puts it gives a count of 1. The hint comes before the file lines in both output
    // modes.
    hint_misplaced(ctx, cat->has_header() && !disk->volume->cat_in_place(*index, *cat) ? 1 : 0);
    if (ctx.args.has("--json")) {
        JsonWriter json;
        json.begin_object().key("files").begin_array();
        // index is the zero-based position in files(), the same order the text listing uses.
        for (std::size_t i = 0; i < files.size(); ++i) {
            const CatEntry& f = files[i];
            json.begin_object()
                .key("index").value(static_cast<std::uint64_t>(i))
                .key("line").value(cat_line(f))
                .key("name").value(name_text(f.name))
                .key("type").value(std::uint32_t{f.type})
                .key("length").value(std::uint32_t{f.length})
                .key("param1").value(std::uint32_t{f.param1})
                .key("param2").value(std::uint32_t{f.param2})
                .key("first_unit").value(std::uint32_t{f.first_unit})
                .key("units").value(std::uint32_t{f.units})
                .key("frame").value(std::uint32_t{f.frame})
                .end_object();
        }
        // Used and free space go through the table's units_kb, the same conversion list uses for a
        // Vardel's size.
        json.end_array()
            .key("used_kb").value(table.units_kb(cat->used_units()))
            .key("free_kb").value(table.units_kb(cat->free_units()))
            .end_object();
        ctx.out << json.str();
        return EXIT_DONE;
    }
    for (const CatEntry& f : files) ctx.out << cat_line(f) << "\n";
    // The text listing ends with a single used/free line after the file lines.
    ctx.out << used_free_line(*cat, table) << "\n";
    return EXIT_DONE;
}

// Refusals on stderr as they come; Ctrl-C (or SIGTERM) between files.
class EraseOutput final : public VardelVolume::EraseObserver {
public:
    // Only a reference to ctx is kept, so an EraseOutput must not outlive its context;
    // erase_command keeps it local.
    explicit EraseOutput(const CommandContext& ctx) : ctx_(ctx) {}
    // Each refusal is printed as it is reported, and erasing goes on with the next pick.
    void refused(const Error& error) override { ctx_.err << error.describe() << "\n"; }
    // stop_requested is an optional callable. When it is empty, erasing is never stopped.
    bool stop_requested() override { return ctx_.env.stop_requested && ctx_.env.stop_requested(); }

private:
    const CommandContext& ctx_;
};

// Picks are parsed before the disk is opened for writing, and every pick is resolved to a CAT
// entry before anything is erased. Then erase_files runs, the device is flushed, and the count is
// printed.
int erase_command(CommandContext& ctx) {
    // LETTER:NAME picks, in order; each is found when picked, as in the list.
    const auto named = named_file_arguments(ctx);
    if (!named) return EXIT_USAGE;
    int status = EXIT_DONE;
    auto disk = open_vardel_disk(ctx, ctx.args.positionals[0], true, status);
    if (!disk) return status;
    // The number of picks is checked only after the disk has opened; a usage error still writes
    // nothing.
    if (named->size() > MAX_PICKS)
        return ctx.usage_error(cli_texts::too_many_picks(MAX_PICKS));

    std::vector<VardelVolume::ErasePick> picks;
    for (const NamedFile& n : *named) {
        // The CAT is read again for each pick. A read failure, a misplaced header or a missing
        // name returns before erase_files, so either every pick resolves or nothing is erased.
        auto cat = disk->volume->read_cat(n.vardel);
        if (!cat) return ctx.fail(cat.error());
        if (cat->has_header() && !disk->volume->cat_in_place(n.vardel, *cat))
            return ctx.fail(texts::cat_misplaced(vardel_letter(n.vardel), geometry_hint(ctx.args.positionals[0])));
        const auto entry = find_file(*cat, n.name);
        if (!entry)
            return ctx.fail(cli_texts::no_such_file(std::string(1, vardel_letter(n.vardel)) + ":" + n.name));
        // A pick is the Vardel index paired with the entry that find_file returned.
        picks.push_back({n.vardel, *entry});
    }
    EraseOutput output(ctx);
    Cat cat;
    const auto report = disk->volume->erase_files(picks, output, cat);
    // The flush runs whether the erase was stopped or files were refused, so any files already
    // erased reach the device. A failed flush ends the command before any count is printed.
    if (auto flushed = disk->device->flush(); !flushed) return ctx.fail(texts::write_failed(flushed.error()));
    ctx.out << texts::files_erased(report.erased) << "\n";
    // Stopping takes precedence over refusals: the taken-of-total line goes to stderr and the exit
    // is EXIT_STOPPED.
    if (report.stopped) {
        ctx.err << cli_texts::stopped_erasing(report.taken, picks.size()) << "\n";
        return EXIT_STOPPED;
    }
    // A single refusal gives EXIT_FAILED, even when the other files were erased.
    return report.refused != 0 ? EXIT_FAILED : EXIT_DONE;
}

int guess_command(CommandContext& ctx) {
    int status = EXIT_DONE;
    auto disk = open_vardel_disk(ctx, ctx.args.positionals[0], false, status);
    if (!disk) return status;
    const auto found = guess_geometry(disk->sectors(), disk->volume->table());
    // When no geometry is found, the message goes to stdout and the exit is EXIT_FAILED.
    if (!found) {
        ctx.out << texts::NOT_GUESSED << "\n";
        return EXIT_FAILED;
    }
    ctx.out << texts::guessed(found->sectors_per_cylinder) << "\n";
    DeviceState& s = disk->state;
    // Heads and sectors per track are replaced only when the guess gives both. Otherwise the
    // state's own values stay and are used for the line below.
    if (found->heads && found->sectors_per_track) {
        s.heads = *found->heads;
        s.sectors_per_track = *found->sectors_per_track;
    }
    // Negative heads or sectors per track count as 0, and the product is taken in 64 bits. For
    // example, 8 heads × 32 sectors gives 256 per cylinder; 1,000,000 sectors then give 3906
    // cylinders, and the remainder is dropped.
    const std::uint64_t per_cylinder =
        static_cast<std::uint64_t>(std::max(s.heads, 0)) * static_cast<std::uint64_t>(std::max(s.sectors_per_track, 0));
    // A zero per-cylinder count prints 0 cylinders instead of dividing by zero.
    const std::uint64_t cylinders = per_cylinder == 0 ? 0 : s.sector_count / per_cylinder;
    ctx.out << cli_texts::geometry_line(s.sectors_per_track, s.heads, static_cast<long long>(cylinders)) << "\n";
    return EXIT_DONE;
}

int span_command(CommandContext& ctx) {
    const auto index = vardel_letter_argument(ctx, ctx.args.positionals[1]);
    if (!index) return EXIT_USAGE;
    int status = EXIT_DONE;
    auto disk = open_vardel_disk(ctx, ctx.args.positionals[0], false, status);
    if (!disk) return status;
    // The place is read from the volume's layout for that index; the disk is only read, never
    // written.
    const VardelPlace p = disk->volume->place(*index);
    if (ctx.args.has("--json")) {
        JsonWriter json;
        json.begin_object()
            .key("letter").value(std::string(1, vardel_letter(*index)))
            .key("start").value(p.first_sector)
            .key("count").value(p.sector_span())
            .end_object();
        ctx.out << json.str();
        return EXIT_DONE;
    }
    // No newline is added here, unlike the other text outputs.
    ctx.out << cli_texts::span_lines(p.first_sector, p.sector_span());
    return EXIT_DONE;
}

// --size L=CYL and --slots L=N, in the order given.
bool apply_settings(const CommandContext& ctx, VardelLayout& layout) {
    // Options are visited in the order they were given, so a later setting for the same letter is
    // applied after an earlier one. Options other than --size and --slots are skipped.
    for (const auto& [option, value] : ctx.args.options) {
        if (option != "--size" && option != "--slots") continue;
        const std::size_t eq = value.find('=');
        // The number is parsed from the text after the first '=' and limited by 1u << 30. A value
        // with no '=' or with a bad number is a usage error. For example, "B=40" gives eq 1,
        // number 40 and letter text "B".
        const auto number = eq == std::string::npos ? std::nullopt : parse_number(value.substr(eq + 1), 1u << 30);
        if (!number) {
            ctx.usage_error(cli_texts::letter_number_wanted(option, value));
            return false;
        }
        // A bad letter returns false with no message of its own here; vardel_letter_argument
        // reports it, as it does for cat and span.
        const auto index = vardel_letter_argument(ctx, value.substr(0, eq));
        if (!index) return false;
        // Both slot bounds are inclusive; --size has only the parse limit.
        if (option == "--slots" && (*number < MIN_SLOT_SECTORS || *number > MAX_SLOT_SECTORS)) {
            ctx.usage_error(cli_texts::slot_sectors_range(MIN_SLOT_SECTORS, MAX_SLOT_SECTORS, *number));
            return false;
        }
        if (option == "--size") layout.set_cylinders(*index, static_cast<std::int64_t>(*number));
        else layout.set_slot_sectors(*index, static_cast<std::uint32_t>(*number));
    }
    // A false return can leave earlier settings already applied to the layout, but init then ends
    // with EXIT_USAGE.
    return true;
}

int init_command(CommandContext& ctx) {
    std::optional<std::uint64_t> data_at;
    // --data-at is limited to UINT64_MAX / 2. A missing --chs is refused before the device is
    // opened.
    if (!number_option(ctx, "--data-at", UINT64_MAX / 2, data_at)) return EXIT_USAGE;
    if (!ctx.args.has("--chs")) return ctx.usage_error(cli_texts::CHS_NEEDED_FOR_LAYOUT);
    const bool dry_run = ctx.args.has("--dry-run");
    int status = EXIT_DONE;
    // The device is opened for writing only when this is not a dry run.
    auto disk = open_vardel_disk(ctx, ctx.args.positionals[0], !dry_run, status, false);
    if (!disk) return status;
    DeviceState& s = disk->state;

    // Images in HDF256 format get 256-byte sectors; every other format gets 512.
    VardelLayout layout(s.image_format == HDF256 ? 256 : 512, s.heads, s.sectors_per_track, s.cylinders);
    if (data_at) layout.set_data_at(*data_at);
    // With --big, the layout sets its own geometry and the device state is made to follow it, with
    // the sector count capped at UINT32_MAX. Without it, propose() fills in the layout.
    if (ctx.args.has("--big")) {
        const std::int64_t disk_sectors = layout.set_big_sectors(true);
        s.heads = layout.heads(), s.sectors_per_track = layout.sectors_per_track(), s.cylinders = layout.cylinders();
        s.sector_count = static_cast<std::uint32_t>(std::min<std::int64_t>(disk_sectors, UINT32_MAX));
    } else {
        layout.propose();
    }
    // User settings are applied after propose or --big, so they take precedence over what was
    // chosen there.
    if (!apply_settings(ctx, layout)) return EXIT_USAGE;

    for (int k = 0; k < VARDEL_COUNT; ++k) ctx.out << layout.line(k) << "\n";
    ctx.out << "Total disk capacity: " << layout.kb(layout.disk_sectors()) << " KB\n"
            << "Place for Vardels: " << layout.kb(layout.place_sectors()) << " KB\n"
            << "Total sizes, KB: " << layout.kb(layout.total_sectors()) << "\n"
            << "Free: " << layout.kb(layout.free_sectors()) << "\n"
            << cli_texts::geometry_line(layout.sectors_per_track(), layout.heads(), layout.cylinders()) << "\n";
    // A dry run ends here without check(), so it exits EXIT_DONE even for a layout that check
    // would refuse.
    if (dry_run) return EXIT_DONE;

    // The layout is checked before any question is asked, so a bad layout never prompts the user.
    if (auto ok = layout.check(); !ok) return ctx.fail(ok.error());
    // Only drives are asked about, and only without --yes. The PC-disk question is asked only when
    // the first answer is yes and the listed size matches probably_pc_disk.
    if (disk->argument.drive) {
        if (!ctx.args.has("--yes")) {
            const std::uint64_t sectors = s.listed_sectors;
            if (!ask_yes(ctx, texts::CAPTION_DATA_LOSS, texts::ARE_YOU_SURE) ||
                (probably_pc_disk(sectors) && !ask_yes(ctx, texts::CAPTION_WARNING, texts::PROBABLY_PC_DISK))) {
                ctx.err << cli_texts::CANCELLED_NOTHING_WRITTEN << "\n";
                return EXIT_FAILED;
            }
        }
    }
    // Nothing has been written before this call. The closing message goes to stderr.
    if (auto written = write_vardel_layout(disk->sectors(), layout); !written) return ctx.fail(written.error());
    ctx.err << texts::INIT_DONE << "\n";
    return EXIT_DONE;
}

// LIST_OPTIONS is shared by list, cat and span, so --json is accepted by all three.
constexpr OptionSpec LIST_OPTIONS[] = {
    VARDEL_FORMAT_OPTION,
    VARDEL_CHS_OPTION,
    {"--json", "", "print one JSON document instead of text"},
};
constexpr OptionSpec PLAIN_OPTIONS[] = {VARDEL_FORMAT_OPTION, VARDEL_CHS_OPTION};
constexpr OptionSpec ERASE_OPTIONS[] = {
    VARDEL_FORMAT_OPTION,
    VARDEL_CHS_OPTION,
    {"--force", "", "write to a drive that holds a mounted volume"},
};
constexpr OptionSpec INIT_OPTIONS[] = {
    {"--chs", "C,H,S", "cylinders, heads, sectors per track to lay the Vardels out in (needed)"},
    VARDEL_FORMAT_OPTION,
    {"--big", "", "big sectors: 1024-byte allocation units, geometry 8 heads x 32 sectors (Big sectors)"},
    {"--data-at", "D", "the cylinder where Vardel A begins, modulo 256, 0 giving 1 (Data at:)"},
    {"--size", "L=CYL", "Vardel L gets CYL cylinders, within the limits of the buttons (repeatable)"},
    {"--slots", "L=N", "Vardel L gets N slot sectors, 1 to 254 (repeatable)"},
    {"--dry-run", "", "print the layout, write nothing"},
    {"--yes", "", "do not ask before writing to a drive"},
    {"--force", "", "write to a drive that holds a mounted volume"},
};

}  // namespace

std::span<const Command> vardel_volume_commands() {
    // The two numbers are the least and most positional arguments. erase allows the device plus up
    // to MAX_PICKS picks.
    static const Command table[] = {
        {"list", list_command, "the 36 Vardel lines", "DEVICE [--json]", 1, 1, LIST_OPTIONS},
        {"cat", cat_command, "one Vardel's CAT lines and its used and free space", "DEVICE LETTER [--json]", 2, 2,
         LIST_OPTIONS},
        {"erase", erase_command, "erase files, in the order given (Erase sel.)", "DEVICE LETTER:NAME...", 2, 1 + MAX_PICKS,
         ERASE_OPTIONS},
        {"guess", guess_command, "find the sectors per cylinder the Vardels were laid out with (Guess geo.)", "DEVICE",
         1, 1, PLAIN_OPTIONS},
        {"span", span_command, "a Vardel's first sector and sector count (a click on Vardels:)", "DEVICE LETTER [--json]",
         2, 2, LIST_OPTIONS},
        {"init", init_command, "lay the disk out as 36 new Vardels (Disk initialization)",
         "DEVICE --chs C,H,S [--big] [--data-at D] [--size L=CYL]... [--slots L=N]... [--dry-run] [--yes]", 1, 1,
         INIT_OPTIONS},
    };
    return table;
}

}  // namespace retrodisk::cli
