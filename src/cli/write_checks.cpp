#include "cli/write_checks.h"

#include <algorithm>
#include <cctype>
#include <istream>

#include "cli/cli_texts.h"

namespace retrodisk::cli {

Answer ask(const CommandContext& ctx, const std::string& caption, const std::string& question) {
    ctx.err << caption << ": " << question << " [y/N] " << std::flush;
    std::string line;
    const bool got = static_cast<bool>(std::getline(ctx.env.answers, line));
    if (!got) ctx.err << "\n";
    if (ctx.env.stop_requested && ctx.env.stop_requested()) return Answer::Stopped;
    std::transform(line.begin(), line.end(), line.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    return got && (line == "y" || line == "yes") ? Answer::Yes : Answer::No;
}

std::optional<Error> refuse_drive(const CommandContext& ctx, const DeviceArgument& device, const std::string& caption) {
    const DriveInfo* drive = device.info ? &*device.info : device.holder ? &*device.holder : nullptr;
    if (!drive)
        return Error{"This drive is not in the drive list, so what it holds cannot be checked; nothing is "
                     "written to it. Name it as drive:N from 'retrodisk drives'.",
                     caption, MessageIcon::Error, ""};
    if (drive->system)
        return Error{"This drive holds the running system; nothing is ever written to it.", caption,
                     MessageIcon::Error, ""};
    if (drive->mounted && !ctx.args.has("--force"))
        return Error{"This drive holds a mounted volume; unmount it first, or add --force.", caption,
                     MessageIcon::Error, ""};
    return std::nullopt;
}

std::optional<int> confirm_drive_write(const CommandContext& ctx, const DeviceArgument& device,
                                       const std::string& caption, const std::string& question) {
    if (!device.drive) return std::nullopt;
    if (auto refusal = refuse_drive(ctx, device, caption)) return ctx.fail(*refusal);
    if (ctx.args.has("--yes")) return std::nullopt;
    switch (ask(ctx, caption, question)) {
    case Answer::Yes: return std::nullopt;
    case Answer::Stopped: ctx.err << cli_texts::STOPPED_NOTHING_WRITTEN << "\n"; return EXIT_STOPPED;
    case Answer::No: break;
    }
    ctx.err << cli_texts::CANCELLED_NOTHING_WRITTEN << "\n";
    return EXIT_FAILED;
}

}  // namespace retrodisk::cli
