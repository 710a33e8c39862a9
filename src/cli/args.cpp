// Strict parsing of option values, and the context's error helpers.
#include <charconv>
#include <limits>

#include "cli/cli_texts.h"
#include "cli/command.h"

namespace retrodisk::cli {

// Searches from the back, so when an option is given more than once, the last value wins; null
// when the option is absent.
const std::string* ParsedArgs::value(std::string_view name) const {
    for (auto it = options.rbegin(); it != options.rend(); ++it)
        if (it->first == name) return &it->second;
    return nullptr;
}

// Every value of the option, in the order given; empty when it is absent.
std::vector<std::string> ParsedArgs::values(std::string_view name) const {
    std::vector<std::string> all;
    for (const auto& [option, value] : options)
        if (option == name) all.push_back(value);
    return all;
}

int CommandContext::usage_error(const std::string& text) const {
    err << "retrodisk " << command_path << ": " << text << "\n"
        << "usage: retrodisk " << command_path << " " << command.usage << "\n";
    return EXIT_USAGE;
}

int CommandContext::fail(const Error& error) const { return fail({error}); }

// Writes each error's description on a line of its own and returns EXIT_FAILED, also for an empty
// list.
int CommandContext::fail(std::initializer_list<Error> errors) const {
    for (const Error& e : errors) err << e.describe() << "\n";
    return EXIT_FAILED;
}

// Only digits pass, so signs, spaces and empty text are refused. The length cap lets through at
// most the 20 digits a 64-bit value can have, and from_chars refuses anything larger as out of
// range. Example: "007" with max 10 gives 7, while "11" gives nothing.
std::optional<std::uint64_t> parse_number(std::string_view text, std::uint64_t max) {
    if (text.empty() || text.size() > 20) return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value > max) return std::nullopt;
    return value;
}

std::optional<Geometry> parse_chs(std::string_view text) {
    std::uint64_t parts[3] = {};
    for (int i = 0; i < 3; ++i) {
        const std::size_t comma = text.find(',');
        const bool last = i == 2;
        // Each of the first two parts needs a comma after it, and the third must have none: "1,2"
        // fails on its second part and "1,2,3,4" on its third.
        if (last != (comma == std::string_view::npos)) return std::nullopt;
        const auto number =
            parse_number(last ? text : text.substr(0, comma), static_cast<std::uint64_t>(INT32_MAX));
        if (!number) return std::nullopt;
        parts[i] = *number;
        if (!last) text.remove_prefix(comma + 1);
    }
    return Geometry{static_cast<std::int32_t>(parts[0]), static_cast<std::int32_t>(parts[1]),
                    static_cast<std::int32_t>(parts[2])};
}

bool number_option(const CommandContext& ctx, std::string_view name, std::uint64_t max,
                   std::optional<std::uint64_t>& into) {
    const std::string* text = ctx.args.value(name);
    // An absent option is no error and leaves `into` as it was.
    if (!text) return true;
    into = parse_number(*text, max);
    if (!into) {
        ctx.usage_error(cli_texts::number_wanted(std::string(name), max, *text));
        return false;
    }
    return true;
}

bool chs_option(const CommandContext& ctx, std::optional<Geometry>& into) {
    const std::string* text = ctx.args.value("--chs");
    if (!text) return true;
    into = parse_chs(*text);
    if (!into) {
        ctx.usage_error(cli_texts::chs_wanted(*text));
        return false;
    }
    return true;
}

bool format_option(const CommandContext& ctx, std::optional<ImageFormat>& into) {
    const std::string* text = ctx.args.value("--format");
    // Unlike the other helpers, this one clears `into` first, so an absent option or "auto" both
    // leave it empty.
    into.reset();
    if (!text || *text == "auto") return true;
    if (*text == "raw") into = RAW;
    else if (*text == "hdf") into = HDF;
    else if (*text == "hdf256") into = HDF256;
    else {
        ctx.usage_error(cli_texts::format_wanted(*text));
        return false;
    }
    return true;
}

}  // namespace retrodisk::cli
