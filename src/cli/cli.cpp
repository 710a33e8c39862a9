// The dispatcher: the command table, strict argument parsing, --help and
// --version.
#include "cli/cli.h"

#include <algorithm>
#include <ostream>

#include "cli/cli_texts.h"
#include "cli/command.h"
#include "cli/commands.h"
#include "disk/compression_libraries.h"

namespace retrodisk::cli {
namespace {

// Printed by --version and at the head of the program help, so both show the same number.
constexpr const char* VERSION = "1.36";

// Each OptionSpec gives the spelling parse matches exactly, a value placeholder and a help line.
// An empty placeholder makes the option a flag, so "--json=yes" is refused because the option
// takes no value.
constexpr OptionSpec JSON_OPTION[] = {
    {"--json", "", "print one JSON document instead of text"},
};
constexpr OptionSpec INFO_OPTIONS[] = {
    {"--format", "F", "raw, hdf, hdf256 or auto (default): how to open an image file"},
    {"--json", "", "print one JSON document instead of text"},
};
// Only the spellings listed here pass parse for read. The usage line written in TOP is separate
// text and does not follow this table, while command_help lists the table itself.
constexpr OptionSpec READ_OPTIONS[] = {
    {"--format", "F", "the target's format: raw, hdf, hdf256 or auto (default: hdf256 for an 8-bit disk, else raw)"},
    {"--start", "N", "first sector to read (default 0)"},
    {"--count", "N", "sectors to read (default: to the end of the source)"},
    {"--swap", "", "exchange the two bytes of every 16-bit word (SWAP L/H)"},
    {"--chs", "C,H,S", "geometry for the HDF header (default: as selecting the drive gives)"},
    {"--sha256", "", "keep the SHA-256 of the image beside it as TARGET.sha256 (for sha256sum -c)"},
    {"--compress", "C", "gz, zst or none (default: by the target's name, .gz or .zst)"},
    {"--level", "N", "compression level: gzip 1-9 (default 6), zstd 1-19 (default 3)"},
    {"--no-sparse", "", "write every zero into the image file (default: whole blocks of zeros become holes)"},
    {"--used", "", "read only up to the end of the last partition or Vardel (all of an unrecognised disk)"},
    {"--map", "FILE", "keep which sectors were read, failed or are missing in FILE; run again to read the rest"},
};
constexpr OptionSpec WRITE_OPTIONS[] = {
    {"--format", "F", "the source's format: raw, hdf, hdf256 or auto (default: by its header)"},
    {"--start", "N", "first sector of the device to write (default 0)"},
    {"--count", "N", "write at most N sectors (default: all of the source)"},
    {"--swap", "", "exchange the two bytes of every 16-bit word (SWAP L/H)"},
    {"--verify", "", "read the written sectors back and compare them"},
    {"--yes", "", "do not ask before writing to a drive"},
    {"--force", "", "write to a drive that holds a mounted volume"},
    {"--no-sparse", "", "onto an image file: write every zero (default: whole blocks of zeros become holes)"},
};
// Both options take a value. That --chs is needed is not enforced by parse, which only checks that
// an option is known and that its value is present.
constexpr OptionSpec CREATE_OPTIONS[] = {
    {"--chs", "C,H,S", "cylinders, heads, sectors per track of the new image (needed)"},
    {"--format", "F", "raw (default), hdf or hdf256"},
};
constexpr OptionSpec CONVERT_OPTIONS[] = {
    {"--format", "F", "the source's format: raw (to HDF), hdf or hdf256 (to RAW), or auto (default: by its header)"},
    {"--count", "N", "512-byte blocks to copy (default: all of the source)"},
    {"--chs", "C,H,S", "geometry for the HDF header of a RAW source (default: 8 heads, 32 sectors, by length)"},
    {"--compress", "C", "the target's compression: gz, zst or none (default: by its name, .gz or .zst)"},
    {"--level", "N", "compression level: gzip 1-9 (default 6), zstd 1-19 (default 3)"},
    {"--no-sparse", "", "write every zero into the image file (default: whole blocks of zeros become holes)"},
};
constexpr OptionSpec SWAP_OPTIONS[] = {
    {"--start", "N", "first 512-byte block of the source (default 0)"},
    {"--count", "N", "blocks to swap (default: to the end of the source)"},
};
constexpr OptionSpec MOUNT_OPTIONS[] = {
    {"--read-only", "", "never write to the disk"},
    {"--partition", "N", "only partition N (a line of 'atari parts'), as the mount's root"},
    {"--swap", "", "read the disk with the two bytes of every word exchanged (SWAP L/H)"},
    {"--foreground", "", "stay in the foreground; Ctrl-C unmounts"},
    {"--force", "", "mount a drive that holds a mounted volume"},
    {"--format", "F", "raw, hdf, hdf256 or auto (default): how to open a Vardel disk"},
    {"--chs", "C,H,S", "the geometry that places the Vardels (default: as selecting it sets)"},
};

constexpr OptionSpec VERIFY_OPTIONS[] = {
    {"--format", "F", "the image's format: raw, hdf, hdf256 or auto (default: by its header)"},
    {"--start", "N", "the device's sector where the image starts (default 0)"},
    {"--count", "N", "compare at most N sectors (default: all of the image)"},
    {"--swap", "", "the image holds the words byte-swapped (SWAP L/H)"},
};

// The top-level commands, in the order the program help lists them. Each row gives the name,
// handler, help line, usage line, the least and most positional arguments, and the options. The
// last two rows have no handler and instead a function returning their subcommand table, which
// run_command follows before any handler could be called. find takes the first row whose name
// matches, so a repeated name would hide its later row.
constexpr Command TOP[] = {
    {"drives", drives_command, "list the drives 0 to 9", "[--json]", 0, 0, JSON_OPTION},
    {"info", info_command, "what a drive or image file holds, its format and geometry",
     "DEVICE [--format F] [--json]", 1, 1, INFO_OPTIONS},
    {"read", read_command, "read a drive's sectors into an image file (Read from sel'd)",
     "SOURCE TARGET [--format F] [--start N] [--count N] [--swap] [--chs C,H,S] [--sha256] [--compress C] [--level N]"
     " [--no-sparse] [--used] [--map FILE]",
     2, 2, READ_OPTIONS},
    {"write", write_command, "write an image file onto a drive or image (Write to sel'd)",
     "SOURCE DEVICE [--format F] [--start N] [--count N] [--swap] [--verify] [--yes] [--force] [--no-sparse]", 2, 2,
     WRITE_OPTIONS},
    {"create", create_command, "create an image file of zero sectors (Create img.)", "TARGET --chs C,H,S [--format F]",
     1, 1, CREATE_OPTIONS},
    {"convert", convert_command, "convert an image between RAW and HDF",
     "SOURCE TARGET [--format F] [--count N] [--chs C,H,S] [--compress C] [--level N] [--no-sparse]", 2, 2,
     CONVERT_OPTIONS},
    {"swap", swap_command, "copy an image with the bytes of every word exchanged (Swap L-H)",
     "SOURCE TARGET [--start N] [--count N]", 2, 2, SWAP_OPTIONS},
    {"mount", mount_command, "every partition or Vardel of a disk as a folder (FUSE)",
     "DEVICE MOUNTPOINT [--read-only] [--partition N] [--swap] [--foreground] [--force]", 2, 2, MOUNT_OPTIONS},
    {"verify", verify_command, "compare a drive with an image file, naming the first sector that differs",
     "DEVICE IMAGE [--format F] [--start N] [--count N] [--swap]", 2, 2, VERIFY_OPTIONS},
    {"vardel", nullptr, "ZX Spectrum Vardel volumes and their files", "SUBCOMMAND ...", 0, 0, {}, vardel_commands},
    {"atari", nullptr, "Atari and DOS partitions and GemDos files", "SUBCOMMAND ...", 0, 0, {}, atari_commands},
};

// Both spellings count wherever a command's arguments are scanned; the bare word "help" is
// accepted only as the first argument of run_cli.
bool is_help(std::string_view arg) { return arg == "--help" || arg == "-h"; }

// A linear, exact, case-sensitive match. It returns a pointer to the matching row, or nullptr when
// none matches, so every caller checks it before use.
const Command* find(std::span<const Command> table, std::string_view name) {
    auto it = std::find_if(table.begin(), table.end(), [&](const Command& c) { return c.name == name; });
    return it == table.end() ? nullptr : &*it;
}

// Pads each name to the longest name plus two spaces so the help texts line up. With "drives" (6)
// and "convert" (7) the width is 7, so "drives" is followed by three spaces and "convert" by two.
// An empty table prints nothing.
void print_table(std::ostream& out, std::span<const Command> table) {
    std::size_t width = 0;
    for (const Command& c : table) width = std::max(width, c.name.size());
    for (const Command& c : table)
        out << "  " << c.name << std::string(width - c.name.size() + 2, ' ') << c.help << "\n";
}

// Goes to out and is followed by EXIT_DONE, while usage errors go to err with EXIT_USAGE.
void program_help(std::ostream& out) {
    out << "retrodisk " << VERSION << ": imaging and file transfer for the disks of retro computers\n\n"
        << "usage: retrodisk COMMAND ARGUMENTS... [--help]\n"
        << "       retrodisk --version\n\ncommands:\n";
    print_table(out, TOP);
    out << "\nDEVICE is an image file, drive:N (N as 'retrodisk drives' shows it), or the system's\n"
        << "name of a drive (/dev/sdb, \\\\.\\PhysicalDrive1). Results go to stdout; progress,\n"
        << "questions and errors to stderr.\n"
        << "Exit status: 0 done, 1 failed or refused, 2 usage error, 130 stopped (Ctrl-C).\n";
}

// path is the whole command as typed, such as "atari" and a subcommand word, so the usage line
// reads as it is typed. The subcommand table is fetched here and an empty one is reported with a
// note instead of an empty list. The options are then aligned like print_table, but on the name
// and placeholder together.
void command_help(std::ostream& out, const std::string& path, const Command& command) {
    out << "usage: retrodisk " << path << " " << command.usage << "\n\n" << command.help << "\n";
    if (command.subcommands) {
        const auto table = command.subcommands();
        if (table.empty()) out << "\nNo subcommands are available yet.\n";
        else {
            out << "\nsubcommands:\n";
            print_table(out, table);
        }
    }
    if (command.options.empty()) return;
    out << "\noptions:\n";
    std::size_t width = 0;
    // A flag shows only its name; a valued option shows its name, a space and the placeholder,
    // e.g. "--chs C,H,S", 11 characters, which sets the column when it is the longest.
    auto shown = [](const OptionSpec& o) {
        return std::string(o.name) + (o.value.empty() ? "" : " " + std::string(o.value));
    };
    for (const OptionSpec& o : command.options) width = std::max(width, shown(o).size());
    for (const OptionSpec& o : command.options)
        out << "  " << shown(o) << std::string(width - shown(o).size() + 2, ' ') << o.help << "\n";
}

// Returns EXIT_USAGE so callers can return its result directly. At the top level the path is empty
// and both lines drop it: "retrodisk: which command?" then "usage: retrodisk COMMAND ...".
int usage(std::ostream& err, const std::string& path, const std::string& usage_line, const std::string& problem) {
    err << "retrodisk" << (path.empty() ? "" : " " + path) << ": " << problem << "\n"
        << "usage: retrodisk " << (path.empty() ? "" : path + " ") << usage_line << "\n";
    return EXIT_USAGE;
}

// Parses the arguments of one command; a usage error is written to err.
std::optional<ParsedArgs> parse(const Command& command, const std::string& path, std::span<const std::string> args,
                                std::ostream& err) {
    // Positionals keep their order. Options are stored as name and value pairs in the order given,
    // and a repeated option is stored again, not merged.
    ParsedArgs parsed;
    const std::string usage_line(command.usage);
    bool options_ended = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // An argument is positional after "--", when it is shorter than two characters, or when it
        // does not begin with '-'. So "-" and the empty string are positionals, while "-5" is
        // taken as an option and refused as unknown unless a table lists it.
        if (options_ended || arg.size() < 2 || arg[0] != '-') {
            parsed.positionals.push_back(arg);
            continue;
        }
        if (arg == "--") {
            options_ended = true;
            continue;
        }
        // The name runs to the first '='. With no '=', find gives npos and substr takes the whole
        // argument, so "--start=5" and "--start" both yield "--start".
        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        auto known = std::find_if(command.options.begin(), command.options.end(),
                                 [&](const OptionSpec& o) { return o.name == name; });
        if (known == command.options.end()) {
            usage(err, path, usage_line, cli_texts::unknown_option(name));
            return std::nullopt;
        }
        // A flag's value is stored as the empty string, so handlers only need to test whether it
        // is present.
        if (known->value.empty()) {
            if (equals != std::string::npos) {
                usage(err, path, usage_line, cli_texts::takes_no_value(name));
                return std::nullopt;
            }
            parsed.options.emplace_back(name, "");
        } else if (equals != std::string::npos) {
            parsed.options.emplace_back(name, arg.substr(equals + 1));
        } else if (i + 1 < args.size()) {
            parsed.options.emplace_back(name, args[++i]);
        } else {
            usage(err, path, usage_line, cli_texts::needs_value(name, std::string(known->value)));
            return std::nullopt;
        }
    }
    // Counts are checked only after every argument is read, so an unknown option is reported
    // before a missing argument. With max_args 2 and three positionals, the third one,
    // positionals[2], is named as unexpected.
    if (parsed.positionals.size() < command.min_args) {
        usage(err, path, usage_line, cli_texts::TOO_FEW_ARGUMENTS);
        return std::nullopt;
    }
    if (parsed.positionals.size() > command.max_args) {
        usage(err, path, usage_line, cli_texts::unexpected_argument(parsed.positionals[command.max_args]));
        return std::nullopt;
    }
    return parsed;
}

int run_command(const Command& command, const std::string& path, std::span<const std::string> args,
                std::ostream& out, std::ostream& err, CliEnvironment& env) {
    // A command with a subcommand table is not handled itself. It takes help only as its very
    // first argument and fails with EXIT_FAILED when the table is empty. Otherwise it hands the
    // rest to the named subcommand, recursing with the path grown by that word, e.g. "atari"
    // becomes "atari parts".
    if (command.subcommands) {
        const auto table = command.subcommands();
        if (!args.empty() && is_help(args[0])) {
            command_help(out, path, command);
            return EXIT_DONE;
        }
        // Checked after help, so an empty group still shows its help text, and before the argument
        // checks, so the empty table is what gets reported.
        if (table.empty()) {
            err << "retrodisk " << path << ": " << cli_texts::NOT_AVAILABLE_YET << "\n";
            return EXIT_FAILED;
        }
        if (args.empty()) return usage(err, path, std::string(command.usage), cli_texts::WHICH_SUBCOMMAND);
        const Command* sub = find(table, args[0]);
        if (!sub) return usage(err, path, std::string(command.usage), cli_texts::unknown_subcommand(args[0]));
        return run_command(*sub, path + " " + args[0], args.subspan(1), out, err, env);
    }
    // --help before a "--" shows the command's help, whatever else is there.
    for (const std::string& a : args) {
        if (a == "--") break;
        if (is_help(a)) {
            command_help(out, path, command);
            return EXIT_DONE;
        }
    }
    auto parsed = parse(command, path, args, err);
    if (!parsed) return EXIT_USAGE;
    CommandContext ctx{command, path, *parsed, out, err, env};
    // The handler's return value becomes the exit status unchanged.
    return command.handler(ctx);
}

}  // namespace

std::span<const Command> top_commands() { return TOP; }

int run_cli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, CliEnvironment& env) {
    const std::string usage_line = "COMMAND ARGUMENTS... (retrodisk --help lists the commands)";
    if (args.empty()) return usage(err, "", usage_line, cli_texts::WHICH_COMMAND);
    const std::string& first = args[0];
    // "help", "--help" and "-h" all show the program help. Only "help NAME" with a known top-level
    // NAME shows that command's help, and an unknown NAME falls back to the program help. So "help
    // atari parts" shows the help of atari, not of its subcommand.
    if (is_help(first) || first == "help") {
        if (first == "help" && args.size() > 1)
            if (const Command* command = find(TOP, args[1])) {
                command_help(out, args[1], *command);
                return EXIT_DONE;
            }
        program_help(out);
        return EXIT_DONE;
    }
    // Recognised only as the first argument. After a command name it reaches parse and is refused
    // as an unknown option, since no option table lists it.
    if (first == "--version") {
        const CompressionLibraryVersions libraries = compression_library_versions();
        out << "retrodisk " << VERSION << "\n"
            << cli_texts::compression_libraries(libraries.zlib, libraries.zstd) << "\n";
        return EXIT_DONE;
    }
    // Any other first argument that begins with '-' is an unknown option; a lone "-" fails the
    // size test and is reported as an unknown command instead.
    if (first.size() > 1 && first[0] == '-') return usage(err, "", usage_line, cli_texts::unknown_option(first));
    const Command* command = find(TOP, first);
    if (!command) return usage(err, "", usage_line, cli_texts::unknown_command(first));
    // The command's own name starts the path that help and usage messages print.
    return run_command(*command, first, std::span<const std::string>(args).subspan(1), out, err, env);
}

}  // namespace retrodisk::cli
