// retrodisk mount: every partition of an Atari or DOS disk, or every
// Vardel of a Vardel disk, as a folder at a mount point (FUSE 3 on Linux).
// Where the build has no FUSE, the command says mounting is not available.
#include <filesystem>

#include "cli/cli_texts.h"
#include "cli/commands.h"

#ifdef RETRODISK_HAVE_FUSE
#include <syslog.h>

#include <iostream>

#include "atari/atari_texts.h"
#include "cli/atari_device.h"
#include "cli/vardel_device_open.h"
#include "cli/write_checks.h"
#include "mount/fat_mount.h"
#include "mount/mount_fuse.h"
#include "mount/vardel_mount.h"
#endif

namespace retrodisk::cli {

#ifndef RETRODISK_HAVE_FUSE

// Without FUSE every mount fails with a warning that names what the build lacks.
int mount_command(CommandContext& ctx) {
    return ctx.fail(Error{cli_texts::MOUNT_NOT_AVAILABLE, cli_texts::MOUNT_CAPTION, MessageIcon::Warning,
                          "this build has no FUSE (on Linux: libfuse3-dev); the README plans macOS and Windows"});
}

#else

namespace {

// The lines of a running mount: stderr in the foreground, the system's log
// once the mount runs in the background (stderr is closed then).
mount::MountLog mount_log(bool foreground) {
    // In the foreground each line goes to stderr with the program's prefix and is flushed at once
    // by std::endl.
    if (foreground)
        return [](const std::string& line) { std::cerr << "retrodisk mount: " << line << std::endl; };
    ::openlog("retrodisk", LOG_PID, LOG_USER);
    return [](const std::string& line) { ::syslog(LOG_WARNING, "%s", line.c_str()); };
}

// `changes_as_asked`: every change shows only at the paths it names.
int serve(CommandContext& ctx, mount::MountTree& tree, const std::string& mount_point, bool foreground,
          bool read_only, bool changes_as_asked) {
    mount::FuseOptions options;
    options.foreground = foreground;
    options.read_only = read_only;
    // Attributes are kept an hour when the mount is read-only or each change shows only at the
    // paths it names (FAT mounts); a writable Vardel mount keeps them one second.
    options.kept_seconds = read_only || changes_as_asked ? 3600.0 : 1.0;
    // The source passed to FUSE is the disk argument as the user typed it.
    options.source = ctx.args.positionals[0];
    std::string problem;
    if (!mount::serve_fuse_mount(tree, mount_point, options, problem))
        return ctx.fail(cli_texts::mount_failed(mount_point + ": " + problem));
    return EXIT_DONE;
}

}  // namespace

int mount_command(CommandContext& ctx) {
    const std::string& argument = ctx.args.positionals[0];
    std::error_code error;
    // The mount point is made absolute and must be an existing folder; the error_code forms report
    // failure without throwing.
    const std::string mount_point = std::filesystem::absolute(ctx.args.positionals[1], error).string();
    if (error || !std::filesystem::is_directory(mount_point, error))
        return ctx.fail(cli_texts::mount_point_no_folder(ctx.args.positionals[1]));
    std::optional<std::uint64_t> partition;
    // --partition goes up to 1000, and 0 is refused because rows are counted from 1.
    if (!number_option(ctx, "--partition", 1000, partition)) return EXIT_USAGE;
    if (partition && *partition == 0) return ctx.usage_error("--partition counts the lines of 'atari parts' from 1");
    const bool foreground = ctx.args.has("--foreground");
    const bool read_only = ctx.args.has("--read-only");

    // Opened for writing as `atari put` opens it, after the same write guard.
    std::optional<WritePermit> permit;
    // The write guard runs only for a writable mount; its permit is handed to open_gemdos, and a
    // null permit opens the disk without it.
    if (!read_only) {
        std::string problem;
        auto device = resolve_device(argument, ctx.env.drives, problem);
        if (!device) return ctx.usage_error(problem);
        auto guarded = guard_write(ctx, *device, cli_texts::MOUNT_CAPTION);
        if (auto* refusal = std::get_if<Error>(&guarded)) return ctx.fail(*refusal);
        permit = std::get<WritePermit>(guarded);
    }
    DeviceState state;
    GemdosSession session(state);
    if (auto failed = open_gemdos(ctx, argument, session, permit ? &*permit : nullptr, ctx.args.has("--swap")))
        return *failed;

    // A Vardel disk drops the GEMDOS device before open_vardel_disk opens the same argument again,
    // and refuses --swap and --partition.
    if (state.content_kind == CONTENT_VARDEL) {
        session.device.reset();
        if (ctx.args.has("--swap") || partition)
            return ctx.usage_error("--swap and --partition are for Atari and DOS disks; this is a Vardel disk");
        int status = EXIT_DONE;
        auto disk = open_vardel_disk(ctx, argument, !read_only, status);
        if (!disk) return status;
        mount::VardelMountTree tree(*disk->volume, !read_only, mount_log(foreground));
        return serve(ctx, tree, mount_point, foreground, read_only, false);
    }

    // An Atari or DOS disk with no listed partition is an error.
    if (session.partitions.empty())
        return ctx.fail(cli_texts::no_partition_listed(state.device_path));
    std::vector<mount::MountedVolume> volumes;
    // Rows are numbered from 1, as the lines of 'atari parts' are; with --partition only the row
    // it names is opened.
    for (std::size_t i = 0; i < session.partitions.size(); ++i) {
        const int row = static_cast<int>(i) + 1;
        if (partition && *partition != static_cast<std::uint64_t>(row)) continue;
        // A partition that cannot be opened is reported with its row and left out; the others are
        // still mounted.
        if (auto chosen = choose_partition(session, static_cast<int>(i)); !chosen) {
            ctx.err << "partition " << row << ": " << chosen.error().describe() << " (left out)\n";
            continue;
        }
        // The volume this choice opened in the session is moved into the list, under a folder
        // named from its row and its line.
        volumes.push_back({mount::partition_folder_name(row, session.partitions[i].line), std::move(session.volume)});
    }
    // Checked after the loop so a row past the end fails with the real count: --partition 5 on a
    // disk with 3 partitions.
    if (partition && *partition > session.partitions.size())
        return ctx.fail(cli_texts::no_such_partition(*partition, session.partitions.size()));
    if (volumes.empty())
        return ctx.fail(Error{cli_texts::MOUNT_NOTHING_TO_SHOW, cli_texts::MOUNT_CAPTION, MessageIcon::Error, argument});
    // One chosen partition or a FAT16 disk sets the tree's root flag.
    const bool volume_is_root = partition.has_value() || state.content_kind == CONTENT_FAT16;
    mount::FatMountTree tree(std::move(volumes), volume_is_root, !read_only, mount_log(foreground));
    return serve(ctx, tree, mount_point, foreground, read_only, true);
}

#endif

}  // namespace retrodisk::cli
