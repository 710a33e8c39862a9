// The Linux drive scan: whole disks from sysfs, and which of them hold the
// root file system or any mounted volume or swap area.
//
// Only plain files are read (no ioctls, no device opens), so the scan runs
// on a fake tree in tests. Names from sysfs become paths under /dev only
// when they are plain device names: nothing with '/' or "..".
#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <variant>

#include "platform/drives.h"

namespace retrodisk {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t ATTRIBUTE_CHARS = 256;  // sysfs attributes are short lines
constexpr int MAX_STACK_DEPTH = 8;            // dm on md on partitions, and so on

// A name that is safe to put after "/dev/": letters, digits and . _ : -,
// never "." or ".." or anything with a slash.
bool plain_device_name(std::string_view name) {
    if (name.empty() || name.front() == '.' || name.find("..") != std::string_view::npos) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
               c == '_' || c == ':' || c == '-';
    });
}

std::string trimmed(std::string text) {
    const auto not_space = [](unsigned char c) { return c != ' ' && c != '\t' && c != '\n' && c != '\r'; };
    text.erase(text.begin(), std::find_if(text.begin(), text.end(), not_space));
    text.erase(std::find_if(text.rbegin(), text.rend(), not_space).base(), text.end());
    return text;
}

// The first line of a sysfs attribute, trimmed; empty when it is missing.
std::string read_attribute(const fs::path& file) {
    std::ifstream in(file);
    if (!in) return {};
    std::string line;
    line.resize(ATTRIBUTE_CHARS);
    in.getline(line.data(), static_cast<std::streamsize>(line.size()));
    line.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    while (!line.empty() && line.back() == '\0') line.pop_back();
    return trimmed(line);
}

std::uint64_t read_number(const fs::path& file) {
    const std::string text = read_attribute(file);
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        if (value > (UINT64_MAX - digit) / 10) return 0;
        value = value * 10 + digit;
    }
    return value;
}

// A product text as the list shows it: printable ASCII only (a device
// could report anything, including terminal escapes), at most 30 chars.
std::string product_text(std::string raw) {
    for (char& c : raw)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
    raw = trimmed(raw);
    if (raw.size() > DRIVE_PRODUCT_CHARS) raw.resize(DRIVE_PRODUCT_CHARS);
    return trimmed(raw);
}

std::vector<std::string> entry_names(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (plain_device_name(name)) names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool all_digits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Not a disk one would image: virtual, optical, floppy, RAID sets, the
// boot areas of eMMC chips, hidden multipath paths, unconnected nbd.
bool skipped_disk(const std::string& name, std::uint64_t sectors, const fs::path& folder) {
    for (std::string_view prefix : {"loop", "ram", "zram", "dm-", "md", "sr", "fd"})
        if (starts_with(name, prefix)) return true;
    if (starts_with(name, "nbd") && sectors == 0) return true;
    if (starts_with(name, "mmcblk")) {
        const auto boot = name.find("boot");
        if (boot != std::string::npos && all_digits(name.substr(boot + 4))) return true;
    }
    return read_attribute(folder / "hidden") == "1";
}

// Natural order of device names: digit runs compare as numbers, and the
// letters after sd/vd/xvd/hd count like numbers too (sdz < sdaa).
using NameToken = std::variant<std::uint64_t, std::string>;

std::vector<NameToken> name_key(const std::string& name) {
    std::vector<NameToken> key;
    for (std::string_view family : {"xvd", "sd", "vd", "hd"}) {
        const std::string_view rest = std::string_view(name).substr(std::min(name.size(), family.size()));
        if (starts_with(name, family) && !rest.empty() &&
            std::all_of(rest.begin(), rest.end(), [](char c) { return c >= 'a' && c <= 'z'; }) && rest.size() <= 8) {
            std::uint64_t value = 0;
            for (char c : rest) value = value * 26 + static_cast<std::uint64_t>(c - 'a' + 1);
            key.emplace_back(std::string(family));
            key.emplace_back(value);
            return key;
        }
    }
    std::size_t i = 0;
    while (i < name.size()) {
        const bool digit = name[i] >= '0' && name[i] <= '9';
        std::size_t j = i;
        while (j < name.size() && ((name[j] >= '0' && name[j] <= '9') == digit)) ++j;
        const std::string run = name.substr(i, j - i);
        if (digit && run.size() <= 18) key.emplace_back(std::stoull(run));
        else key.emplace_back(run);
        i = j;
    }
    return key;
}

bool natural_less(const std::string& a, const std::string& b) {
    const auto ka = name_key(a), kb = name_key(b);
    if (ka != kb) return ka < kb;  // numbers before texts where kinds differ
    return a < b;
}

// "\040" and friends in /proc/self/mountinfo and /proc/swaps.
std::string unescape_octal(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size()) {
            const char a = text[i + 1], b = text[i + 2], c = text[i + 3];
            if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
                out += static_cast<char>((a - '0') * 64 + (b - '0') * 8 + (c - '0'));
                i += 3;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::vector<std::string> fields(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string f; in >> f;) out.push_back(f);
    return out;
}

// What sysfs says about every block device and partition, by name and by
// "major:minor".
struct BlockTree {
    std::map<std::string, std::string> disk_of;              // "sda1" -> "sda", "sda" -> "sda"
    std::map<std::string, std::string> name_of_number;       // "8:1" -> "sda1"
    std::map<std::string, std::vector<std::string>> slaves;  // "dm-0" -> {"sda2"}
    std::map<std::string, std::string> mapper_name;          // "vg-root" -> "dm-0"

    explicit BlockTree(const fs::path& block) {
        for (const std::string& name : entry_names(block)) {
            const fs::path folder = block / name;
            disk_of[name] = name;
            if (auto number = read_attribute(folder / "dev"); !number.empty()) name_of_number[number] = name;
            for (const std::string& part : entry_names(folder)) {
                std::error_code ec;
                if (!fs::exists(folder / part / "partition", ec)) continue;
                disk_of[part] = name;
                if (auto number = read_attribute(folder / part / "dev"); !number.empty())
                    name_of_number[number] = part;
            }
            slaves[name] = entry_names(folder / "slaves");
            if (auto mapped = read_attribute(folder / "dm" / "name"); plain_device_name(mapped))
                mapper_name[mapped] = name;
        }
    }

    // The whole disks under a device or partition, through dm and md stacks.
    void add_disks_under(const std::string& name, std::set<std::string>& into, int depth = 0) const {
        const auto disk = disk_of.find(name);
        if (disk == disk_of.end()) return;
        const auto below = slaves.find(disk->second);
        if (below == slaves.end() || below->second.empty() || depth >= MAX_STACK_DEPTH) {
            into.insert(disk->second);
            return;
        }
        for (const std::string& slave : below->second) add_disks_under(slave, into, depth + 1);
    }

    void add_disks_of_number(const std::string& number, std::set<std::string>& into) const {
        if (const auto it = name_of_number.find(number); it != name_of_number.end()) add_disks_under(it->second, into);
    }

    // "/dev/sda2", "/dev/dm-1", "/dev/mapper/vg-swap".
    void add_disks_of_path(const std::string& path, std::set<std::string>& into) const {
        if (!starts_with(path, "/dev/")) return;
        std::string name = path.substr(5);
        if (starts_with(name, "mapper/")) {
            const auto it = mapper_name.find(name.substr(7));
            if (it == mapper_name.end()) return;
            name = it->second;
        }
        if (plain_device_name(name)) add_disks_under(name, into);
    }
};

struct MountUse {
    std::set<std::string> system;
    std::set<std::string> mounted;
};

MountUse mount_use(const BlockTree& tree, const fs::path& proc_root) {
    MountUse use;
    std::ifstream mountinfo(proc_root / "self" / "mountinfo");
    std::set<std::string> root_disks;
    for (std::string line; std::getline(mountinfo, line);) {
        // id parent major:minor root mount-point options... - type source options
        const auto f = fields(line);
        const auto dash = std::find(f.begin(), f.end(), "-");
        if (f.size() < 5 || dash == f.end() || f.end() - dash < 3) continue;
        std::set<std::string> disks;
        tree.add_disks_of_number(f[2], disks);
        tree.add_disks_of_path(unescape_octal(*(dash + 2)), disks);
        use.mounted.insert(disks.begin(), disks.end());
        if (unescape_octal(f[4]) == "/") root_disks = disks;  // the last mount on "/" is the one in use
    }
    use.system = root_disks;
    std::ifstream swaps(proc_root / "swaps");
    std::string header;
    std::getline(swaps, header);
    for (std::string line; std::getline(swaps, line);) {
        const auto f = fields(line);
        if (!f.empty()) tree.add_disks_of_path(unescape_octal(f[0]), use.mounted);
    }
    return use;
}

}  // namespace

std::vector<DriveInfo> scan_sysfs_drives(const fs::path& sys_root, const fs::path& proc_root) {
    const fs::path block = sys_root / "block";
    std::vector<std::string> names;
    for (const std::string& name : entry_names(block))
        if (!skipped_disk(name, read_number(block / name / "size"), block / name)) names.push_back(name);
    std::sort(names.begin(), names.end(), natural_less);
    if (names.size() > static_cast<std::size_t>(DRIVE_COUNT)) names.resize(DRIVE_COUNT);

    const BlockTree tree(block);
    const MountUse use = mount_use(tree, proc_root);
    std::vector<DriveInfo> drives;
    for (const std::string& name : names) {
        const fs::path folder = block / name;
        DriveInfo d;
        d.number = static_cast<int>(drives.size());
        d.path = "/dev/" + name;
        d.sectors = read_number(folder / "size");  // always in 512-byte units
        d.removable = read_attribute(folder / "removable") == "1";
        std::string model = read_attribute(folder / "device" / "model");
        if (model.empty()) model = read_attribute(folder / "device" / "name");  // SD and MMC cards
        d.product = product_text(model);
        d.system = use.system.count(name) > 0;
        d.mounted = use.mounted.count(name) > 0;
        drives.push_back(std::move(d));
    }
    return drives;
}

}  // namespace retrodisk
