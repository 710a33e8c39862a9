/*
 * Checks the Linux drive scan against fake sysfs and procfs trees built in a temporary folder, the
 * lookup of a drive number from a name, and the detection of this machine's drives. FakeSystem
 * writes the small text files the scanner reads: dev numbers, sizes, removable flags, models,
 * partition and slaves folders, mountinfo and swaps. Each scan test then calls scan_sysfs_drives
 * on the sys and proc paths and compares paths, numbers and flags. ListedDrives answers detect
 * from a fixed map and fails every open, so name lookup needs no devices.
 */
#include "platform/drives.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "support/fixtures.h"

namespace retrodisk {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// A fake /sys and /proc in a temp folder.
class FakeSystem {
public:
    // sys and proc are sibling folders under the one temp folder, and the tests pass them to
    // scan_sysfs_drives as its two roots.
    fs::path sys() const { return dir_.path() / "sys"; }
    fs::path proc() const { return dir_.path() / "proc"; }

    // Missing parent folders are created first, so a file can be written at any depth in one call.
    // The stream is a temporary, so the text is flushed and closed before the next statement.
    void file(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
    // A whole disk: /sys/block/NAME with dev, size, removable, model.
    void disk(const std::string& name, const std::string& dev, std::uint64_t sectors, bool removable = false,
              const std::string& model = "") {
        const fs::path d = sys() / "block" / name;
        file(d / "dev", dev + "\n");
        file(d / "size", std::to_string(sectors) + "\n");
        file(d / "removable", removable ? "1\n" : "0\n");
        // The model file is written only when one is given, so a disk can lack device/model
        // entirely.
        if (!model.empty()) file(d / "device" / "model", model + "\n");
    }
    // A partition is a subfolder of its disk's folder, with its own dev and a partition file
    // holding 1. This is how mounts on it lead back to the disk.
    void partition(const std::string& disk, const std::string& name, const std::string& dev) {
        const fs::path p = sys() / "block" / disk / name;
        file(p / "dev", dev + "\n");
        file(p / "partition", "1\n");
    }
    // A device-mapper or md device built on `slaves`.
    void stacked(const std::string& name, const std::string& dev, const std::vector<std::string>& slaves,
                 const std::string& mapper_name = "") {
        // Stacked devices are written like disks of 1000 sectors, yet the tests never expect them
        // in the listing; only their slaves folders matter.
        disk(name, dev, 1000);
        for (const auto& s : slaves) fs::create_directories(sys() / "block" / name / "slaves" / s);
        // dm/name is what lets a /dev/mapper/NAME source in mountinfo or swaps lead back to this
        // device.
        if (!mapper_name.empty()) file(sys() / "block" / name / "dm" / "name", mapper_name + "\n");
    }
    void mountinfo(const std::string& text) { file(proc() / "self" / "mountinfo", text); }
    // The kernel's header line is written first, so the scan meets it as it would on a real
    // system.
    void swaps(const std::string& text) {
        file(proc() / "swaps", "Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n" + text);
    }

private:
    TempDir dir_;
};

// Paths in scan order, so a whole listing can be compared at once.
std::vector<std::string> paths_of(const std::vector<DriveInfo>& drives) {
    std::vector<std::string> paths;
    for (const auto& d : drives) paths.push_back(d.path);
    return paths;
}

TEST(SysfsScan, NumbersWholeDisksInNaturalOrderAndSkipsVirtualOnes) {
    FakeSystem sys;
    // The names are written out of order and all share dev 8:0, so the expected order below comes
    // from the names alone.
    for (const char* name : {"sdaa", "sdz", "sdb", "sda", "nvme10n1", "nvme1n1", "nvme0n1", "mmcblk0", "vda", "sdc"})
        sys.disk(name, "8:0", 1000);
    sys.disk("nbd1", "43:32", 1000);  // a connected network disk counts
    // nbd0 gets 0 sectors and, unlike nbd1, must be left out; so must every other name in this
    // list.
    for (const char* name : {"loop0", "ram0", "zram0", "dm-0", "md127", "sr0", "fd0", "nbd0", "mmcblk0boot0"})
        sys.disk(name, "7:0", std::string(name) == "nbd0" ? 0 : 1000);
    // nvme0c0n1 has a hidden file holding 1 and must be left out too.
    sys.disk("nvme0c0n1", "0:0", 1000);
    sys.file(sys.sys() / "block" / "nvme0c0n1" / "hidden", "1\n");

    const auto drives = scan_sysfs_drives(sys.sys(), sys.proc());
    // Natural order compares digit runs as numbers (nvme1n1 before nvme10n1) and puts a shorter sd
    // name first (sdz before sdaa). vda would sort after sdaa.
    const std::vector<std::string> expected{"/dev/mmcblk0", "/dev/nbd1", "/dev/nvme0n1", "/dev/nvme1n1",
                                            "/dev/nvme10n1", "/dev/sda", "/dev/sdb", "/dev/sdc",
                                            "/dev/sdz", "/dev/sdaa"};  // vda is the eleventh: no number
    EXPECT_EQ(expected, paths_of(drives));
    // Numbers run from 0 upward in that order.
    for (std::size_t i = 0; i < drives.size(); ++i) EXPECT_EQ(static_cast<int>(i), drives[i].number);
}

TEST(SysfsScan, ReadsSizeRemovableAndModel) {
    FakeSystem sys;
    // Padding around the model is trimmed, so "  Cruzer Blade    " is read as "Cruzer Blade".
    sys.disk("sda", "8:0", 3987456, true, "  Cruzer Blade    ");
    sys.disk("sdb", "8:16", 4294967296ull + 2048);  // 2 TiB and a bit: the 32-bit size wraps
    // The escape byte becomes '?', and the product is cut to the 30 characters expected below.
    sys.disk("sdc", "8:32", 0, true, "Card\x1b[2JReader with a much too long model name");
    sys.disk("mmcblk0", "179:0", 31116288, false);
    // mmcblk devices take their product from device/name.
    sys.file(sys.sys() / "block" / "mmcblk0" / "device" / "name", "SD32G\n");

    const auto drives = scan_sysfs_drives(sys.sys(), sys.proc());
    ASSERT_EQ(4u, drives.size());
    struct Expected {
        const char* path;
        std::uint64_t sectors;
        bool removable;
        const char* product;
        const char* line;
    };
    // MB is sectors / 2048, rounded down: 31116288 / 2048 = 15193.5 gives 15193, and 4294969344 /
    // 2048 = 2097153. A size of 0 prints dashes instead, and "Removable, " appears only for
    // removable disks.
    const Expected expected[] = {
        {"/dev/mmcblk0", 31116288, false, "SD32G", "0: 31116288 sectors = 15193 MB"},
        {"/dev/sda", 3987456, true, "Cruzer Blade", "1: Removable, 3987456 sectors = 1947 MB"},
        // Past 2^32 sectors the true count, never its low 32 bits.
        {"/dev/sdb", 4294969344ull, false, "", "2: 4294969344 sectors = 2097153 MB"},
        {"/dev/sdc", 0, true, "Card?[2JReader with a much too", "3:  - - - -"},
    };
    for (std::size_t i = 0; i < drives.size(); ++i) {
        SCOPED_TRACE(expected[i].path);
        EXPECT_EQ(expected[i].path, drives[i].path);
        EXPECT_EQ(expected[i].sectors, drives[i].sectors);
        EXPECT_EQ(expected[i].removable, drives[i].removable);
        EXPECT_EQ(expected[i].product, drives[i].product);
        EXPECT_EQ(expected[i].line, drive_list_line(drives[i]));
    }
}

TEST(SysfsScan, MarksTheRootDiskAndDisksWithMountsOrSwap) {
    FakeSystem sys;
    sys.disk("nvme0n1", "259:0", 1000);
    sys.partition("nvme0n1", "nvme0n1p1", "259:1");
    sys.partition("nvme0n1", "nvme0n1p2", "259:2");
    // "/" is mounted from 254:0, which is dm-0 (vg-root). The scan must follow dm-0's slaves to
    // nvme0n1p2 and from there to its disk.
    sys.stacked("dm-0", "254:0", {"nvme0n1p2"}, "vg-root");
    sys.disk("sda", "8:0", 1000);
    sys.partition("sda", "sda1", "8:1");
    sys.disk("sdb", "8:16", 1000);
    sys.partition("sdb", "sdb1", "8:17");
    sys.disk("sdc", "8:32", 1000);
    sys.partition("sdc", "sdc1", "8:33");
    sys.disk("sdd", "8:48", 1000);
    sys.disk("sde", "8:64", 1000);
    sys.partition("sde", "sde1", "8:65");
    // sde1 feeds md0, which feeds dm-1 named vg-swap, so the swap entry reaches sde only through
    // three levels.
    sys.stacked("md0", "9:0", {"sde1"});
    sys.stacked("dm-1", "254:1", {"md0"}, "vg-swap");
    // The USB mount point escapes its space as \040, and the btrfs mount has an anonymous 0:45
    // device. The /mnt/garbage line and the garbage line are malformed, and neither may stop the
    // other lines being read.
    sys.mountinfo(
        "21 1 0:20 / /proc rw - proc proc rw\n"
        "25 1 254:0 / / rw,relatime shared:1 - ext4 /dev/mapper/vg-root rw\n"
        "30 25 259:1 / /boot/efi rw - vfat /dev/nvme0n1p1 rw\n"
        "31 25 8:1 / /media/me/USB\\040STICK rw - vfat /dev/sda1 rw\n"
        "32 25 0:45 / /srv rw - btrfs /dev/sdb1 rw\n"
        "33 25 0:46 / /mnt/garbage rw -\n"
        "garbage line\n");
    // /swapfile is a file, not a device, so it marks no disk.
    sys.swaps("/dev/mapper/vg-swap                     partition\t1000\t0\t-2\n"
              "/swapfile                               file\t\t1000\t0\t-3\n");

    struct Expected {
        const char* path;
        bool system, mounted;
    };
    // Only the chain under "/" makes a disk system; other mounts and swap make it mounted only.
    // The dm and md devices never appear themselves.
    const Expected expected[] = {
        {"/dev/nvme0n1", true, true},   // "/" on device-mapper on its second partition
        {"/dev/sda", false, true},      // a partition mounted by major:minor
        {"/dev/sdb", false, true},      // btrfs: anonymous major:minor, found by source name
        {"/dev/sdc", false, false},
        {"/dev/sdd", false, false},
        {"/dev/sde", false, true},      // swap on dm on md on its partition
    };
    const auto drives = scan_sysfs_drives(sys.sys(), sys.proc());
    ASSERT_EQ(std::size(expected), drives.size());
    for (std::size_t i = 0; i < drives.size(); ++i) {
        SCOPED_TRACE(expected[i].path);
        EXPECT_EQ(expected[i].path, drives[i].path);
        EXPECT_EQ(expected[i].system, drives[i].system);
        EXPECT_EQ(expected[i].mounted, drives[i].mounted);
    }
}

TEST(SysfsScan, NamesThatCouldLeaveDevAreNeverUsed) {
    FakeSystem sys;
    sys.disk("sda", "8:0", 1000);
    // Names beginning ".." or holding a space must be left out rather than turned into /dev paths.
    sys.disk("..sdb", "8:16", 1000);
    sys.disk("sd b", "8:32", 1000);
    // The ".." slave is ignored while the sda slave still counts, so the root mount on 254:0
    // reaches sda and marks it system.
    sys.stacked("dm-0", "254:0", {"..", "sda"});
    sys.mountinfo("25 1 254:0 / / rw - ext4 /dev/../dev/sda rw\n");
    const auto drives = scan_sysfs_drives(sys.sys(), sys.proc());
    EXPECT_EQ(std::vector<std::string>{"/dev/sda"}, paths_of(drives));
    ASSERT_EQ(1u, drives.size());
    EXPECT_TRUE(drives[0].system);
}

// Missing folders are not an error; the scan returns an empty list.
TEST(SysfsScan, NoSysfsGivesNoDrives) {
    TempDir empty;
    EXPECT_TRUE(scan_sysfs_drives(empty.path() / "sys", empty.path() / "proc").empty());
}

// --- Names of drives ---------------------------------------------------------

class ListedDrives final : public DriveAccess {
public:
    explicit ListedDrives(std::map<int, std::string> paths) : paths_(std::move(paths)) {}
    // Every number gets a DriveInfo carrying that number. Only numbers in the map also get a path
    // and 1000 sectors.
    DriveInfo detect(int n) override {
        DriveInfo d;
        d.number = n;
        if (paths_.count(n)) d.path = paths_[n], d.sectors = 1000;
        return d;
    }
    // Every open fails, so these tests reach no device.
    Result<std::unique_ptr<BlockDevice>> open(int, OpenMode) override {
        return Error{"File open failed.", "Error", MessageIcon::Error, ""};
    }

private:
    std::map<int, std::string> paths_;
};

TEST(DriveNumberForName, AcceptsDriveNAndTheSystemsNames) {
    ListedDrives drives({{0, "/dev/sda"}, {1, "/dev/sdb"}, {2, "\\\\.\\PhysicalDrive2"}, {4, "/dev/disk4"}});
    struct Case {
        const char* name;
        std::optional<int> number;
    };
    // "drive:7" is accepted even though nothing is listed there, but "drive:10" and an empty
    // number are not. System names must match a listed path. Windows names match regardless of
    // case and with / for \, and /dev/rdiskN matches /dev/diskN.
    const Case cases[] = {
        {"drive:0", 0},           {"drive:7", 7},         {"drive:10", std::nullopt}, {"drive:", std::nullopt},
        {"/dev/sdb", 1},          {"/dev/sdc", std::nullopt},  {"\\\\.\\PhysicalDrive2", 2},
        {"\\\\.\\physicaldrive2", 2}, {"//./PhysicalDrive2", 2}, {"/dev/disk4", 4}, {"/dev/rdisk4", 4},
        {"/dev/rdisk40", std::nullopt}, {"image.img", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(c.number, drive_number_for_name(drives, c.name)) << c.name;
}

// --- This machine -----------------------------------------------------------

TEST(SystemDrives, DetectingEveryNumberGivesAnAnswer) {
    // This runs on the real machine, so it checks only the shape of each answer, not which drives
    // exist.
    auto drives = system_drive_access({});
    const auto all = detect_all(*drives);
    ASSERT_EQ(static_cast<std::size_t>(DRIVE_COUNT), all.size());
    for (int n = 0; n < DRIVE_COUNT; ++n) {
        const DriveInfo& d = all[static_cast<std::size_t>(n)];
        EXPECT_EQ(n, d.number);
        EXPECT_LE(d.product.size(), DRIVE_PRODUCT_CHARS);
        // Each list line starts with the number, a colon and a space; three characters cover
        // one-digit numbers.
        EXPECT_EQ(std::to_string(n) + ": ", drive_list_line(d).substr(0, 3));
        if (d.path.empty()) {
            // A number with no path must refuse to open.
            EXPECT_FALSE(drives->open(n, OpenMode::Read).ok());
        }
    }
    // One past the last number must refuse as well.
    EXPECT_FALSE(drives->open(DRIVE_COUNT, OpenMode::Read).ok());
}

}  // namespace
}  // namespace retrodisk
