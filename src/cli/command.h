// The command table and what a command handler gets.
//
// Each command declares its positional arguments and options; the
// dispatcher parses them strictly (unknown options are usage errors) and
// hands the handler a CommandContext. Handlers return an exit status.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli.h"
#include "core/result.h"
#include "disk/device_state.h"
#include "disk/recognition.h"

namespace retrodisk::cli {

struct OptionSpec {
    std::string_view name;   // "--format"
    std::string_view value;  // "F" for an option with a value, empty for a flag
    std::string_view help;
};

struct ParsedArgs {
    std::vector<std::string> positionals;
    // In the order given; flags have an empty value. An option may repeat.
    std::vector<std::pair<std::string, std::string>> options;

    bool has(std::string_view name) const { return value(name) != nullptr; }
    // The last value given for `name`, or null.
    const std::string* value(std::string_view name) const;
    // Every value given for `name`, in order.
    std::vector<std::string> values(std::string_view name) const;
};

struct Command;

struct CommandContext {
    const Command& command;
    std::string command_path;  // "read", "vardel list"
    const ParsedArgs& args;
    std::ostream& out;
    std::ostream& err;
    CliEnvironment& env;

    // "retrodisk read: TEXT" and the usage line on err; EXIT_USAGE.
    int usage_error(const std::string& text) const;
    // "CAPTION: TEXT" on err; EXIT_FAILED.
    int fail(const Error& error) const;
    // Several messages in a row, as the windows show one box after another.
    int fail(std::initializer_list<Error> errors) const;
};

using Handler = int (*)(CommandContext&);

struct Command {
    std::string_view name;
    Handler handler = nullptr;  // null for a group
    std::string_view help;      // one line
    std::string_view usage;     // arguments after the name
    std::size_t min_args = 0;
    std::size_t max_args = 0;
    std::span<const OptionSpec> options;
    // A group's subcommands ("vardel list"); empty for a plain command.
    std::span<const Command> (*subcommands)() = nullptr;
};

// The tables, one per file of commands.
std::span<const Command> top_commands();
std::span<const Command> vardel_commands();
std::span<const Command> atari_commands();

// Strict parsing of option values. Each option reader writes the usage
// error itself and returns false on a bad value; an absent option leaves
// `into` empty.
std::optional<std::uint64_t> parse_number(std::string_view text, std::uint64_t max);  // digits only
std::optional<Geometry> parse_chs(std::string_view text);                             // "C,H,S"
bool number_option(const CommandContext& ctx, std::string_view name, std::uint64_t max,
                   std::optional<std::uint64_t>& into);
bool chs_option(const CommandContext& ctx, std::optional<Geometry>& into);
// --format raw|hdf|hdf256|auto; auto (or absent) leaves `into` empty.
bool format_option(const CommandContext& ctx, std::optional<ImageFormat>& into);

}  // namespace retrodisk::cli
