/*
 * Settles how an imaging command's image file is compressed, and makes sure a compressed source's
 * length is known before anything is written. compression_option starts from what the target's
 * name suggests, lets --compress replace the kind, and then checks --level against that kind's
 * range, in that order. Each bad value writes its usage error and returns false. measure_source
 * makes a pass over the file only when the headers do not hold the size.
 */
#include "cli/compressed_files.h"

#include "cli/cli_texts.h"
#include "cli/commands.h"
#include "cli/device_argument.h"

namespace retrodisk::cli {

bool compression_option(const CommandContext& ctx, const std::string& target_path, CompressionChoice& into) {
    into = chosen_by_name(target_path);
    if (const std::string* word = ctx.args.value("--compress")) {
        const auto kind = compression_named(*word);
        if (!kind) {
            ctx.usage_error(cli_texts::compress_wanted(*word));
            return false;
        }
        into.kind = *kind;
    }
    // --level is read after --compress, so "--compress none --level 5" is refused even when the
    // name alone would have chosen a compression.
    if (const std::string* text = ctx.args.value("--level")) {
        if (into.kind == Compression::None) {
            ctx.usage_error(cli_texts::LEVEL_WITHOUT_COMPRESSION);
            return false;
        }
        const int lowest = lowest_level(into.kind), highest = highest_level(into.kind);
        // parse_number enforces the top of the range and the next line enforces the bottom: with a
        // range of 1 to 9, "12" fails to parse and "0" fails the lowest check.
        const auto level = parse_number(*text, static_cast<std::uint64_t>(highest));
        if (!level || *level < static_cast<std::uint64_t>(lowest)) {
            ctx.usage_error(cli_texts::level_wanted(*text, lowest, highest));
            return false;
        }
        into.level = static_cast<int>(*level);
    }
    return true;
}

std::optional<int> measure_source(const CommandContext& ctx, ImageSource& source) {
    // An empty result tells the caller to go on.
    if (!source.compressed || source.compressed->size_in_headers()) return std::nullopt;
    ProgressBar progress = make_progress(ctx);
    auto measured = source.compressed->measure(progress);
    progress.finish();
    // The stop is checked before the measuring result, so a stop gives EXIT_STOPPED rather than
    // whatever error the stopped pass returned.
    if (progress.stopped()) {
        ctx.err << cli_texts::STOPPED_MEASURING << "\n";
        return EXIT_STOPPED;
    }
    if (!measured) return ctx.fail(measured.error());
    return std::nullopt;
}

}  // namespace retrodisk::cli
