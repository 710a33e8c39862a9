/*
 * Builds and inspects FAT disk images with external tools driven through the shell. run_output
 * runs a command with stderr merged into stdout and the sbin folders on PATH. make_blank_disk and
 * make_fat16 create an image. fsck_findings, mtools and mtools_read check a partition that begins
 * at a raw 512-byte sector offset.
 */
#include "support/gemdos_disks.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace retrodisk::testing {

ToolOutput run_output(const std::string& command) {
    ToolOutput out;
    const std::string full = "PATH=\"$PATH:/sbin:/usr/sbin\" MTOOLS_SKIP_CHECK=1 MTOOLS_NO_VFAT=0; " + command + " 2>&1";
    FILE* pipe = popen(full.c_str(), "r");
    if (!pipe) return out;
    std::array<char, 4096> buf{};
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) out.text.append(buf.data(), n);
    const int status = pclose(pipe);
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

bool have_fat_tools() {
    for (const char* tool : {"parted", "sfdisk", "mkfs.fat", "fsck.fat", "mdir", "mcopy", "mtype"})
        if (!have_tool(tool)) return false;
    return true;
}

void make_blank_disk(const std::string& path, std::uint64_t sectors) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // Seeks to the last byte and writes one zero, so the file reaches sectors * 512 bytes: 2048
    // sectors give 1,048,576 bytes, and the skipped part reads as zeros.
    out.seekp(static_cast<std::streamoff>(sectors * 512 - 1));
    out.put('\0');
}

// The size argument is sectors / 2 because mkfs.fat counts size in 1 KiB blocks, so 4096 raw
// sectors give 2048. With 2048-byte logical sectors, start 2048 becomes offset 512.
int make_fat16(const std::string& path, std::uint64_t start, std::uint64_t sectors, const std::string& options,
               std::uint32_t sector_size) {
    // mkfs.fat counts its offset in logical sectors.
    return run("mkfs.fat -F 16 -S " + std::to_string(sector_size) + " " + options +
               " --offset=" + std::to_string(start * 512 / sector_size) + " '" + path + "' " +
               std::to_string(sectors / 2) + " >/dev/null 2>&1");
}

std::string fsck_findings(const std::string& path, std::uint64_t start, std::uint64_t sectors,
                          const TempDir& scratch) {
    const std::string part = scratch.file("fsck-part.img");
    // skip_bytes and count_bytes make dd copy exactly the partition's bytes, so fsck.fat sees only
    // the volume.
    run("dd if='" + path + "' of='" + part + "' bs=1M iflag=skip_bytes,count_bytes skip=" + std::to_string(start * 512) +
        " count=" + std::to_string(sectors * 512) + " status=none");
    const ToolOutput out = run_output("fsck.fat -n '" + part + "'");
    std::remove(part.c_str());
    // Exit statuses 0 and 1 both yield findings; any other status returns the tool's output with a
    // failure prefix.
    if (out.status != 0 && out.status != 1) return "fsck.fat failed: " + out.text;
    // Keep the findings: drop the banner, the summary and the label quirk
    // of Atari volumes (a boot sector label of spaces or zeros).
    std::string findings, line;
    std::istringstream lines(out.text);
    while (std::getline(lines, line)) {
        if (line.empty() || line.rfind("fsck.fat ", 0) == 0 || line == "Leaving filesystem unchanged." ||
            line.find(" files, ") != std::string::npos || line.find("stored in boot sector is not valid") != std::string::npos ||
            line.find("Auto-removing label from boot sector") != std::string::npos)
            continue;
        findings += line + "\n";
    }
    return findings;
}

ToolOutput mtools(const std::string& tool, const std::string& path, std::uint64_t start, const std::string& args) {
    // path@@bytes points mtools at the partition's byte offset, start * 512.
    return run_output(tool + " -i '" + path + "@@" + std::to_string(start * 512) + "' " + args);
}

std::vector<std::uint8_t> mtools_read(const std::string& path, std::uint64_t start, const std::string& dos_path,
                                      const TempDir& scratch) {
    const std::string out = scratch.file("mcopy-out.bin");
    // The output file is removed first, so a failed mcopy gives an empty vector rather than bytes
    // left from an earlier call.
    std::remove(out.c_str());
    mtools("mcopy -n", path, start, "'::" + dos_path + "' '" + out + "'");
    auto bytes = read_file(out);
    std::remove(out.c_str());
    return bytes;
}

}  // namespace retrodisk::testing
