/*
 * Confirms writes from the command line. ask reads one answer line from the environment's answers
 * stream. guard_write runs the door's write guard with --force answering its mounted-volume
 * question. confirm_drive_write runs the guard and then, for a drive without --yes, asks the
 * question, turning a refusal, a no or a stop into an exit status.
 */
#include "cli/write_checks.h"

#include <algorithm>
#include <cctype>
#include <istream>

#include "cli/cli_texts.h"

namespace retrodisk::cli {

Answer ask(const CommandContext& ctx, const std::string& caption, const std::string& question) {
    // The prompt is flushed to stderr so it appears before getline blocks.
    ctx.err << caption << ": " << question << " [y/N] " << std::flush;
    std::string line;
    const bool got = static_cast<bool>(std::getline(ctx.env.answers, line));
    // At end of input the newline ends the prompt line, so later messages start on a fresh line.
    if (!got) ctx.err << "\n";
    // The stop is checked after reading, so a stop during the prompt gives Stopped whatever was
    // typed.
    if (ctx.env.stop_requested && ctx.env.stop_requested()) return Answer::Stopped;
    // The answer is lowercased and trailing whitespace is trimmed, but leading whitespace stays:
    // "YES \r" becomes "yes" and goes on, while " y" is No.
    std::transform(line.begin(), line.end(), line.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    return got && (line == "y" || line == "yes") ? Answer::Yes : Answer::No;
}

namespace {

// The guard's question on the command line: --force answers it.
class ForceAnswers final : public WriteQuestions {
public:
    explicit ForceAnswers(const CommandContext& ctx) : ctx_(ctx) {}
    // The caption is ignored; the answer is whether --force was given.
    bool write_to_mounted_drive(const std::string& /*caption*/) override { return ctx_.args.has("--force"); }

private:
    const CommandContext& ctx_;
};

}  // namespace

std::variant<WritePermit, Error> guard_write(const CommandContext& ctx, const DeviceArgument& device,
                                             const std::string& caption) {
    ForceAnswers questions(ctx);
    auto outcome = pass_write_guard(named_state(device), ctx.env.drives, caption, questions);
    if (auto* permit = std::get_if<WritePermit>(&outcome)) return *permit;
    Error refusal = std::get<WriteRefusal>(outcome).error;
    // The hint is added only when the argument matched neither listed drive info nor a holder.
    if (!device.info && !device.holder) refusal.text += cli_texts::NAME_A_LISTED_DRIVE;
    return refusal;
}

std::variant<WritePermit, int> confirm_drive_write(const CommandContext& ctx, const DeviceArgument& device,
                                                   const std::string& caption, const std::string& question) {
    auto guarded = guard_write(ctx, device, caption);
    if (auto* refusal = std::get_if<Error>(&guarded)) return ctx.fail(*refusal);
    const WritePermit permit = std::get<WritePermit>(guarded);
    // Image files and --yes skip the question, and the guard's permit is returned at once.
    if (!device.drive || ctx.args.has("--yes")) return permit;
    switch (ask(ctx, caption, question)) {
    case Answer::Yes: return permit;
    case Answer::Stopped: ctx.err << cli_texts::STOPPED_NOTHING_WRITTEN << "\n"; return EXIT_STOPPED;
    case Answer::No: break;
    }
    ctx.err << cli_texts::CANCELLED_NOTHING_WRITTEN << "\n";
    return EXIT_FAILED;
}

}  // namespace retrodisk::cli
