// read --map with the real binary on a failing card (a FUSE file of this
// process whose chosen sectors answer EIO): a run with failures, a second
// run that reads the failed sectors alone, and Ctrl-C part way leaving a
// map that the same command takes up again.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "core/sha256.h"
#include "disk/read_map.h"
#include "support/failing_fuse_file.h"
#include "support/fixtures.h"
#include "support/imaging_support.h"
#include "support/mounts.h"

// This is handed to posix_spawn so the child runs with this process's environment.
extern char** environ;

namespace retrodisk::testing {
namespace {

using Data = std::vector<std::uint8_t>;

std::string sha256_of(const Data& bytes) {
    Sha256 hash;
    hash.update(Bytes(bytes.data(), bytes.size()));
    return hex_digest(hash.finish());
}

std::string text_of(const std::string& path) {
    const Data b = read_file(path);
    return std::string(b.begin(), b.end());
}

// Starts the binary with `args`, its stderr into `err_file`.
pid_t start(const std::vector<std::string>& args, const std::string& err_file) {
    // The binary's path is both argv[0] and the file that posix_spawn runs. argv points into
    // `all`, which must stay alive until the spawn returns.
    std::vector<std::string> all = {RETRODISK_CLI};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // stderr goes to `err_file`, truncated on each start. stdin and stdout go to /dev/null, so the
    // child never waits on a terminal.
    posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

int exit_status(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    // A death by signal is mapped to 128 plus the signal, as a shell reports it, so SIGINT gives
    // 130.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs the binary to its end; its exit status and stderr.
std::pair<int, std::string> run_read(const std::vector<std::string>& args, const TempDir& dir) {
    const std::string err = dir.file("err.txt");
    const int status = exit_status(start(args, err));
    return {status, text_of(err)};
}

// Every read the card saw lies in `runs` (device sectors), but the look at
// sector 0 with which read chooses the target's format.
void expect_reads_inside(const std::vector<FuseRead>& reads, const std::vector<SectorRange>& runs) {
    for (const FuseRead& r : reads) {
        // A read at offset 0 of at most 512 bytes is the format probe, so it is allowed outside
        // the runs.
        if (r.offset == 0 && r.size <= 512) continue;
        bool inside = false;
        for (const SectorRange& run : runs)
            inside = inside || (r.offset >= run.first * 512 && r.offset + r.size <= (run.first + run.count) * 512);
        EXPECT_TRUE(inside) << "read of " << r.size << " bytes at " << r.offset << " outside the runs left to read";
    }
}

// `dir` is declared first because `mount_point` is built from it. `card` is declared last, so it
// is destroyed, and so unmounted, before the folder goes.
struct Rig {
    TempDir dir;
    std::string mount_point = dir.file("card");
    Data disk;
    std::unique_ptr<FailingFuseFile> card;

    explicit Rig(std::size_t sectors) : disk(patterned_bytes(sectors * 512)) {
        std::filesystem::create_directories(mount_point);
        card = std::make_unique<FailingFuseFile>(mount_point, disk);
    }
};

TEST(CliReadMap, ASecondRunReadsOnlyTheFailedSectors) {
    if (const std::string why = why_no_mounts(); !why.empty()) GTEST_SKIP() << why;
    Rig rig(2048);
    ASSERT_TRUE(rig.card->mounted());
    // Sectors 100 and 101 are adjacent, so they form one failed run of 2 in the map.
    rig.card->fail_sectors({100, 101, 700, 1500});
    const std::string image = rig.dir.file("card.hdf"), map = rig.dir.file("card.map");
    const std::vector<std::string> args = {"read", rig.card->path(), image, "--format", "hdf", "--map", map, "--sha256"};

    const auto [failing, failing_err] = run_read(args, rig.dir);
    EXPECT_EQ(failing, 1) << failing_err;
    EXPECT_NE(failing_err.find("Warning: 4 sectors could not be read and were written as zeros."), std::string::npos)
        << failing_err;
    EXPECT_NE(failing_err.find("No SHA-256: the image is not whole yet (4 sectors failed, 0 missing)"),
              std::string::npos)
        << failing_err;
    EXPECT_EQ(failing_err.find("SHA-256 of the data"), std::string::npos) << failing_err;
    EXPECT_FALSE(std::filesystem::exists(image + ".sha256"));
    const std::string first_map = text_of(map);
    // The failed sectors split the card into runs. 102..699 is 598 read, 701..1499 is 799 read,
    // and 1500 is the last failed sector.
    EXPECT_NE(first_map.find("\n100 2 failed\n102 598 read\n700 1 failed\n701 799 read\n1500 1 failed\n"),
              std::string::npos)
        << first_map;
    const auto left = ReadMap::parse(first_map, map);
    ASSERT_TRUE(left.ok());

    // Clearing the failures and the read log means reads() below holds only the second run's
    // requests.
    rig.card->fail_sectors({});
    rig.card->forget_reads();
    const auto [mended, mended_err] = run_read(args, rig.dir);
    EXPECT_EQ(mended, 0) << mended_err;
    expect_reads_inside(rig.card->reads(), left->to_read());
    EXPECT_NE(text_of(map).find("count: 2048\n0 2048 read\n"), std::string::npos) << text_of(map);
    const Data file = read_file(image);
    // The HDF image carries a 128-byte header before the disk's sectors.
    ASSERT_EQ(file.size(), 128 + rig.disk.size());
    EXPECT_BYTES_EQ(rig.disk, slice(file, 128, rig.disk.size()));
    EXPECT_NE(mended_err.find("SHA-256 of the data: " + sha256_of(rig.disk) + "\n"), std::string::npos) << mended_err;
    // The .sha256 file written beside the image must verify with the standard tool, run from the
    // image's own folder.
    EXPECT_EQ(0, run("cd '" + rig.dir.path().string() + "' && sha256sum -c --status card.hdf.sha256"));

    // A map of another read is refused, naming it; the target stays as it is.
    const auto [other, other_err] =
        run_read({"read", rig.card->path(), image, "--format", "raw", "--map", map}, rig.dir);
    // The same map with the raw format belongs to a different read, so the tool must refuse it and
    // leave the image byte for byte as it was.
    EXPECT_EQ(other, 1);
    EXPECT_NE(other_err.find(map + " is the map of another read (source " + rig.card->path() + ", format hdf"),
              std::string::npos)
        << other_err;
    EXPECT_BYTES_EQ(file, read_file(image));
}

TEST(CliReadMap, CtrlCLeavesAMapThatTheSameCommandTakesUp) {
    if (const std::string why = why_no_mounts(); !why.empty()) GTEST_SKIP() << why;
    Rig rig(16384);  // 8 MiB
    ASSERT_TRUE(rig.card->mounted());
    // The card is slowed so the read is still under way when the signal arrives.
    rig.card->slow_down(40);
    const std::string image = rig.dir.file("card.img"), map = rig.dir.file("card.map");
    const std::vector<std::string> args = {"read", rig.card->path(), image, "--map", map};

    const pid_t pid = start(args, rig.dir.file("err.txt"));
    ASSERT_GT(pid, 0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The test waits up to 20 seconds for at least 4 reads, so the interrupt lands part way
    // through.
    while (rig.card->reads().size() < 4 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ::kill(pid, SIGINT);
    EXPECT_EQ(exit_status(pid), 130) << text_of(rig.dir.file("err.txt"));
    const auto left = ReadMap::parse(text_of(map), map);
    ASSERT_TRUE(left.ok()) << text_of(map);
    // Having both read and missing sectors shows the map was saved mid-read, not at the start or
    // end.
    EXPECT_GT(left->sectors(SectorStatus::Read), 0u) << text_of(map);
    EXPECT_GT(left->sectors(SectorStatus::Missing), 0u) << text_of(map);

    rig.card->slow_down(0);
    rig.card->forget_reads();
    const auto [resumed, resumed_err] = run_read(args, rig.dir);
    EXPECT_EQ(resumed, 0) << resumed_err;
    // The resumed run may touch only what the interrupted map still listed as to be read.
    expect_reads_inside(rig.card->reads(), left->to_read());
    // The raw format has no header, so the image must equal the disk exactly.
    EXPECT_BYTES_EQ(rig.disk, read_file(image));
    EXPECT_NE(resumed_err.find("SHA-256 of the data: " + sha256_of(rig.disk) + "\n"), std::string::npos)
        << resumed_err;
}

}  // namespace
}  // namespace retrodisk::testing
