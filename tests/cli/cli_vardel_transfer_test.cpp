// retrodisk vardel put and get on a Vardel image file: the same import and
// export as the browser's buttons, their lines and their exit status.
#include <gtest/gtest.h>

#include <filesystem>

#include "disk/block_device.h"
#include "support/cli_fake_drives.h"
#include "support/fixtures.h"
#include "support/zx_fixtures.h"
#include "vardel/vardel_layout.h"
#include "vardel/vardel_rig.h"
#include "zx/tape.h"

namespace retrodisk::testing {
namespace {

using Vec = std::vector<std::uint8_t>;

// A RAW image of 36 Vardels, one cylinder of 8 x 32 sectors each.
void write_vardel_image(const std::string& path) {
    // 37 cylinders of 256 sectors: cylinder 0 for the table and one for each of the 36 Vardels.
    // That is why every command passes --chs 37,8,32.
    VardelRig rig(DiskForm::Raw512, 37 * 256);
    const VardelTable t = simple_table(512, false, 256, 36, 1, 1, 5);
    ASSERT_TRUE(write_empty_vardels(rig.sectors(), t, 256).ok());
    // The table and the empty CATs exist only on the rig's device until this write puts them in
    // the file.
    write_file(path, rig.device->data());
}

Vec tape_of(std::string_view name, const Vec& data) {
    // A 17-byte ZX Spectrum header body starts as spaces, so a short name is padded to its 10
    // bytes; type 3 is a block of bytes.
    Vec body(17, ' ');
    body[0] = 3;
    std::copy(name.begin(), name.end(), body.begin() + 1);
    // Offsets 11, 13 and 15 hold the data length, then 32768 and 0, little-endian.
    put_le16(body, 11, static_cast<std::uint16_t>(data.size()));
    put_le16(body, 13, 32768);
    put_le16(body, 15, 0);
    Vec tap;
    // Each appended block grows by 4 bytes on the tape. The header becomes 21 bytes, the 500 data
    // bytes 504, and the 50 headerless bytes 54.
    zx::append_tape_block(tap, zx::TAPE_FLAG_HEADER, body);
    zx::append_tape_block(tap, zx::TAPE_FLAG_DATA, data);
    zx::append_tape_block(tap, zx::TAPE_FLAG_DATA, Vec(50, 0x11));  // headerless
    return tap;
}

TEST(CliVardelTransfer, PutThenGetGivesTheFilesBack) {
    FakeDrives drives;
    TempDir dir;
    const std::string image = dir.file("disk.img");
    write_vardel_image(image);
    const Vec tap = tape_of("Manic", Vec(500, 0x42));
    write_file(dir.file("game.tap"), tap);
    write_file(dir.file("game.z80"), z80_v1(Registers{}, sample_memory(5), true));
    write_file(dir.file("notes.doc"), Vec(3));

    const CliRun put = run_cli_in_process(drives, {"vardel", "put", image, dir.file("game.tap"), dir.file("game.z80"),
                                                   dir.file("notes.doc"), "--chs", "37,8,32", "--hl", "xyz"});
    EXPECT_EQ(put.status, 0) << put.err;
    // The tape gives M:Manic, and its headerless block is named from --hl as xy1game under X. The
    // Z80 snapshot becomes G:game, so each letter follows its name's first character.
    EXPECT_EQ(put.out, "M:Manic\nX:xy1game\nG:game\n");
    // notes.doc is skipped with a message, yet the status stays 0.
    EXPECT_NE(put.err.find("1 file of no ZX Spectrum kind skipped"), std::string::npos) << put.err;

    // The counters live for one command: a second run starts again at 1.
    const CliRun again = run_cli_in_process(drives, {"vardel", "put", image, dir.file("game.tap"), dir.file("game.z80"),
                                                     "--chs", "37,8,32"});
    // The Z80 clashes with the stored game and is refused, so the run ends with 1 even though two
    // entries were stored.
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.out, "R:re1game\nH:hl1game\n");
    EXPECT_NE(again.err.find("game           : Name already exists!"), std::string::npos) << again.err;
    // A third time the clash names take the next free numbers.
    const CliRun third = run_cli_in_process(drives, {"vardel", "put", image, dir.file("game.tap"), "--chs", "37,8,32"});
    EXPECT_EQ(third.status, 0) << third.err;
    // re1game was taken by the second run, so the counter starts again at 1 and moves on to 2 and
    // 3.
    EXPECT_EQ(third.out, "R:re2game\nR:re3game\n");

    const std::string out = dir.file("out");
    std::filesystem::create_directory(out);
    // Letter and name match regardless of case, as m:manic shows.
    const CliRun get = run_cli_in_process(
        drives, {"vardel", "get", image, "m:manic", "X:xy1game", "G:game", "-C", out, "--chs", "37,8,32"});
    EXPECT_EQ(get.status, 0) << get.err;
    // The two tape entries go into one file, Manic.tap, counted as one TAP.
    EXPECT_EQ(get.out, "1 TAP, 1 Z80/bin file saved.\n");
    // Manic's two blocks as they came, then the headerless block with a header made for it.
    const Vec exported = read_file(out + "/Manic.tap");
    // The tape keeps its 21 + 504 bytes of header and data. A 21-byte header made for the
    // headerless block follows, then that block's 54 bytes.
    ASSERT_EQ(exported.size(), 21u + 504u + 21u + 54u);
    // The first 525 bytes match the tape as built. The made header sits at 525 to 545, and the
    // headerless block follows from 546.
    EXPECT_BYTES_EQ(Vec(tap.begin(), tap.begin() + 525), Vec(exported.begin(), exported.begin() + 525));
    EXPECT_BYTES_EQ(Vec(tap.begin() + 525, tap.end()), Vec(exported.begin() + 546, exported.end()));
    // A 30-byte version-1 Z80 header followed by 49152 bytes of memory.
    EXPECT_EQ(read_file(out + "/game.z80").size(), 30u + 49152u);

    const CliRun bin = run_cli_in_process(drives, {"vardel", "get", image, "G:game", "--bin", "-C", out, "--chs",
                                                   "37,8,32"});
    EXPECT_EQ(bin.out, "0 TAP, 1 Z80/bin file saved.\n");
    // --bin writes the memory alone, with no header.
    EXPECT_EQ(read_file(out + "/game.bin").size(), 49152u);

    // The user's own game.z80 (a version 3, say) and a link where the tape
    // would go: nothing is replaced or written through without --overwrite,
    // and with it the names themselves are replaced.
    const Vec users_game = {'v', '3'};
    write_file(out + "/game.z80", users_game);
    write_file(dir.file("elsewhere.tap"), Vec{'e'});
    std::filesystem::remove(out + "/Manic.tap");
    std::filesystem::create_symlink(dir.file("elsewhere.tap"), out + "/Manic.tap");
    const std::vector<std::string> again_get = {"vardel", "get", image, "m:manic", "G:game", "-C", out, "--chs", "37,8,32"};
    // Without --overwrite both names are skipped and the status is 1. The user's file and the
    // link's target keep their bytes.
    const CliRun kept = run_cli_in_process(drives, again_get);
    EXPECT_EQ(kept.status, 1);
    EXPECT_EQ(kept.out, "0 TAP, 0 Z80/bin file saved. 2 skipped (there already).\n");
    EXPECT_NE(kept.err.find("game.z80: skipped, a file of that name is there already (--overwrite replaces it)"),
              std::string::npos) << kept.err;
    EXPECT_EQ(read_file(out + "/game.z80"), users_game);
    EXPECT_EQ(read_file(dir.file("elsewhere.tap")), Vec{'e'});
    std::vector<std::string> overwrite = again_get;
    overwrite.push_back("--overwrite");
    // --overwrite replaces the link itself with a regular file rather than writing through it, so
    // elsewhere.tap still holds e.
    const CliRun replaced = run_cli_in_process(drives, overwrite);
    EXPECT_EQ(replaced.status, 0) << replaced.err;
    EXPECT_EQ(replaced.out, "1 TAP, 1 Z80/bin file saved.\n");
    EXPECT_EQ(read_file(out + "/game.z80").size(), 30u + 49152u);
    EXPECT_FALSE(std::filesystem::is_symlink(out + "/Manic.tap"));
    EXPECT_EQ(read_file(out + "/Manic.tap").size(), 21u + 504u);  // Manic alone this time
    EXPECT_EQ(read_file(dir.file("elsewhere.tap")), Vec{'e'});

    // A name not on the disk is a failure with status 1; a spec with no colon is a usage error
    // with status 2.
    const CliRun missing = run_cli_in_process(drives, {"vardel", "get", image, "G:nothing", "--chs", "37,8,32"});
    EXPECT_EQ(missing.status, 1);
    const CliRun usage = run_cli_in_process(drives, {"vardel", "get", image, "Gnothing"});
    EXPECT_EQ(usage.status, 2);
}

TEST(CliVardelTransfer, PutAndGetShowTheProgressBarAndPrintJson) {
    FakeDrives drives;
    TempDir dir;
    const std::string image = dir.file("disk.img");
    write_vardel_image(image);
    write_file(dir.file("game.tap"), tape_of("Manic", Vec(500, 0x42)));
    write_file(dir.file("notes.doc"), Vec(3));

    // With the final true, stderr carries the progress bar, checked below alongside the JSON on
    // stdout.
    const CliRun put = run_cli_in_process(
        drives, {"vardel", "put", image, dir.file("game.tap"), dir.file("notes.doc"), "--chs", "37,8,32", "--json"}, "",
        0, true);
    EXPECT_EQ(put.status, 0) << put.err;
    // files_taken counts game.tap alone, which yields two entries; notes.doc is the one skipped.
    EXPECT_EQ(put.out,
              "{\"stored\":[{\"letter\":\"M\",\"name\":\"Manic\"},{\"letter\":\"H\",\"name\":\"hl1game\"}],"
              "\"files_taken\":1,\"entries\":2,\"refusals\":0,\"skipped\":1,\"stopped\":false}\n");
    EXPECT_NE(put.err.find("Adding files... ["), std::string::npos) << put.err;
    EXPECT_NE(put.err.find("] 100%"), std::string::npos) << put.err;
    EXPECT_NE(put.err.find("1 file of no ZX Spectrum kind skipped"), std::string::npos) << put.err;

    const std::string out = dir.file("out");
    std::filesystem::create_directory(out);
    const CliRun get = run_cli_in_process(
        drives, {"vardel", "get", image, "m:manic", "H:hl1game", "-C", out, "--chs", "37,8,32", "--json"}, "", 0, true);
    EXPECT_EQ(get.status, 0) << get.err;
    EXPECT_EQ(get.out, "{\"written\":[\"Manic.tap\"],\"skipped\":[],\"tapes\":1,\"others\":0,\"stopped\":false}\n");
    EXPECT_NE(get.err.find("Saving files... ["), std::string::npos) << get.err;
    EXPECT_NE(get.err.find("] 100%"), std::string::npos) << get.err;
    // Asking for both entries rebuilds the whole tape, made header included.
    EXPECT_EQ(read_file(out + "/Manic.tap").size(), 21u + 504u + 21u + 54u);
}

TEST(CliVardelTransfer, StopsBetweenFilesAndTellsHowFarItGot) {
    FakeDrives drives;
    TempDir dir;
    const std::string image = dir.file("disk.img");
    write_vardel_image(image);
    write_file(dir.file("alpha.scr"), Vec(6912, 1));
    write_file(dir.file("beta.scr"), Vec(6912, 2));
    write_file(dir.file("notes.doc"), Vec(3));

    // Only files of no kind: nothing added is a failure, with a message.
    const CliRun none = run_cli_in_process(drives, {"vardel", "put", image, dir.file("notes.doc"), "--chs", "37,8,32"});
    // A run that adds nothing fails with status 1, though no file was refused for a clash.
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("Nothing was added: none of the files is of a ZX Spectrum kind."), std::string::npos) << none.err;

    // The poll before the second file stops: the first is in, whole.
    const CliRun put = run_cli_in_process(
        drives, {"vardel", "put", image, dir.file("alpha.scr"), dir.file("beta.scr"), "--chs", "37,8,32"}, "", 2);
    EXPECT_EQ(put.status, 130);
    EXPECT_EQ(put.out, "A:alpha\n");
    EXPECT_EQ(put.err, "Stopped after 1 of 2 files; 1 entry stored, each whole; the files not reached were not read.\n");
    // B is where beta would go, and it is still empty.
    EXPECT_EQ(run_cli_in_process(drives, {"vardel", "cat", image, "B", "--chs", "37,8,32"}).out, "Used: 0 KB, Free: 125 KB\n");

    // beta is added now so that the get below has two entries to stop between.
    ASSERT_EQ(run_cli_in_process(drives, {"vardel", "put", image, dir.file("beta.scr"), "--chs", "37,8,32"}).status, 0);
    const std::string out = dir.file("out");
    std::filesystem::create_directory(out);
    const CliRun get = run_cli_in_process(
        drives, {"vardel", "get", image, "A:alpha", "B:beta", "--bin", "-C", out, "--chs", "37,8,32"}, "", 2);
    EXPECT_EQ(get.status, 130);
    EXPECT_EQ(get.out, "0 TAP, 1 Z80/bin file saved.\n");
    EXPECT_NE(get.err.find("Stopped after 1 of 2 files; what was written is whole.\n"), std::string::npos) << get.err;
    // alpha.bin holds the 6912 bytes put in, and no partial beta.bin is left behind.
    EXPECT_EQ(read_file(out + "/alpha.bin"), Vec(6912, 1));
    EXPECT_FALSE(std::filesystem::exists(out + "/beta.bin"));
}

}  // namespace
}  // namespace retrodisk::testing
