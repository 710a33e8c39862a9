// retrodisk vardel list, cat, erase, guess, span, init: on image files and
// on drives (a halved 8-bit card among them), with the windows' lines.
#include <gtest/gtest.h>

#include "support/cli_fake_drives.h"
#include "support/fixtures.h"
#include "vardel/vardel_layout.h"
#include "vardel/vardel_volume.h"

namespace retrodisk::testing {
namespace {

// 8 heads × 32 sectors × 64 cylinders make 16384 sectors, 8 MiB at 512 bytes. --chs takes
// cylinders,heads,sectors, so 64,8,32 fills the image exactly, with 256 sectors to a cylinder.
constexpr std::size_t SECTORS = 8 * 32 * 64;

// A blank RAW image of 8 x 32 x 64, initialised by the command line.
struct ImageRig {
    // The image must exist, zero-filled and full size, before init runs on it. A failed init is
    // only recorded, and the test goes on against an image with no table.
    ImageRig() {
        write_file(path, std::vector<std::uint8_t>(SECTORS * 512, 0));
        const CliRun init = run({"vardel", "init", path, "--chs", "64,8,32"});
        EXPECT_EQ(init.status, 0) << init.err;
    }
    // Every command of a rig shares its FakeDrives. answers is what the command reads as the
    // user's replies, empty for commands that ask nothing.
    CliRun run(const std::vector<std::string>& args, const std::string& answers = "") {
        return run_cli_in_process(drives, args, answers);
    }
    // Adds files to Vardel A through the engine, as an import would.
    void add_files(int count) {
        // The engine works on an in-memory copy of the whole image, and nothing reaches the file
        // until the write at the end. A failed ASSERT inside returns early and leaves the image as
        // init made it.
        auto bytes = read_file(path);
        MemoryDevice device(std::move(bytes));
        SectorView view(device, 512);
        // 256 is 8 × 32, the sectors in one cylinder of this image.
        VardelVolume volume(view, 256);
        ASSERT_TRUE(volume.load_table().ok());
        Cat cat;
        for (int i = 0; i < count; ++i) {
            NewVardelFile f;
            f.name = vardel_name("file" + std::to_string(i));
            // 1000 bytes take 2 units of 512 bytes, which is 1 KB; cat later reports that for each
            // file.
            f.length = f.data_bytes = 1000;
            // Index 0 is Vardel A, the one the tests then read with cat A.
            ASSERT_TRUE(volume.add_file(0, f, cat).added());
        }
        write_file(path, device.data());
    }

    TempDir dir;
    std::string path = dir.file("disk.img");
    FakeDrives drives;
};

TEST(CliVardel, InitThenListCatGuessSpan) {
    ImageRig rig;
    const CliRun list = rig.run({"vardel", "list", rig.path});
    ASSERT_EQ(list.status, 0) << list.err;
    // The 21 characters cover the first two lines. A is 3 cylinders of 256 sectors (768 × 512
    // bytes = 384 KB), and B is 4 cylinders (512 KB).
    EXPECT_EQ(list.out.substr(0, 21), "A:  384 KB\nB:  512 KB");
    // There is one line per Vardel, 36 in all, each ended by a newline.
    EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 36);
    const CliRun json = rig.run({"vardel", "list", rig.path, "--json"});
    // A starts at cylinder 1, after the table's cylinder 0, and its 4 CAT sectors count among its
    // 768 units.
    EXPECT_EQ(json.out.rfind("[{\"letter\":\"A\",\"line\":\"A:  384 KB\",\"first_cylinder\":1,\"cat_sectors\":4,"
                             "\"size_units\":768,\"kb\":384},",
                             0),
              0u)
        << json.out;

    rig.add_files(2);
    const CliRun cat = rig.run({"vardel", "cat", rig.path, "a"});
    // Free 380 KB is 384 KB less the 2 KB of the 4 CAT sectors and the 2 KB of the two files.
    EXPECT_EQ(cat.out, "file0            C 0    ,1000\nfile1            C 0    ,1000\nUsed: 2 KB, Free: 380 KB\n");
    const CliRun cat_json = rig.run({"vardel", "cat", rig.path, "A", "--json"});
    // Units 0 to 3 hold the CAT and file0 takes 4 and 5, so file1 starts at unit 6 and spans 2
    // units.
    EXPECT_NE(cat_json.out.find("{\"index\":1,\"line\":\"file1            C 0    ,1000\",\"name\":\"file1          \","
                                "\"type\":3,\"length\":1000,\"param1\":0,\"param2\":0,\"first_unit\":6,\"units\":2,"
                                "\"frame\":0}"),
              std::string::npos)
        << cat_json.out;
    EXPECT_NE(cat_json.out.find("\"used_kb\":2,\"free_kb\":380}"), std::string::npos);

    // Even given a --chs of 4 heads and 17 sectors, guess reports the layout init made: 32 × 8 =
    // 256 sectors to a cylinder.
    const CliRun guess = rig.run({"vardel", "guess", rig.path, "--chs", "64,4,17"});
    EXPECT_EQ(guess.status, 0);
    EXPECT_EQ(guess.out, "256 is Sec/tr*Heads \nSector/track: 32  Heads: 8  Cylinders: 64\n");
    const CliRun span = rig.run({"vardel", "span", rig.path, "B"});
    // B starts after cylinder 0 and A's 3 cylinders, at 4 × 256 = 1024 sectors, and its own 4
    // cylinders are another 1024.
    EXPECT_EQ(span.out, "Sectors from start: 1024\nSector count: 1024\n");

    // A letter that names no Vardel is a usage error with status 2, not the status 1 of a failed
    // command.
    EXPECT_EQ(rig.run({"vardel", "cat", rig.path, "#"}).status, 2);
    // A table whose CATs are nowhere: the geometry is not found.
    auto bytes = read_file(rig.path);
    // Zeroing everything after the first 512-byte sector keeps the table but wipes every CAT, so
    // no geometry fits.
    std::fill(bytes.begin() + 512, bytes.end(), 0);
    write_file(rig.path, bytes);
    const CliRun none = rig.run({"vardel", "guess", rig.path});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, "Not guessed.\n");
}

TEST(CliVardel, ADiskWithoutVardelsIsSaidPlainly) {
    TempDir dir;
    FakeDrives drives;
    const std::string zeros = dir.file("zeros.img"), fat = dir.file("fat.img");
    write_file(zeros, std::vector<std::uint8_t>(SECTORS * 512, 0));
    struct Case {
        std::string path;
        std::string holds;
    };
    // The zero image is always checked. The FAT16 case is added only when mkfs.fat is present and
    // succeeds, so the test still runs without it.
    std::vector<Case> cases = {{zeros, "(nothing that is recognised)"}};
    // With -C, mkfs.fat creates the file itself, and 8192 is its block count.
    if (have_tool("mkfs.fat") && run("mkfs.fat -C -F 16 '" + fat + "' 8192 >/dev/null 2>&1") == 0)
        cases.push_back({fat, "(it holds: FAT16 part.)"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto before = read_file(c.path);
        // put names game.scr, which this test never creates, yet the only error expected is about
        // the disk.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"vardel", "list", c.path}, {"vardel", "cat", c.path, "A"},
              {"vardel", "put", c.path, dir.file("game.scr")}, {"vardel", "erase", c.path, "A:game"}}) {
            SCOPED_TRACE(args[1]);
            const CliRun r = run_cli_in_process(drives, args);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, c.path + ": It holds no Vardel table " + c.holds + ".\n");
        }
        // Each refused command, put and erase included, leaves the image byte for byte as it was.
        EXPECT_TRUE(read_file(c.path) == before);
    }
}

TEST(CliVardel, AWrongGeometryIsRefusedBeforeAnyWrite) {
    // Laid out with 16 heads, used with the 8 that opening the image sets.
    TempDir dir;
    FakeDrives drives;
    const std::string path = dir.file("disk.img");
    write_file(path, std::vector<std::uint8_t>(SECTORS * 512, 0));
    // 32 cylinders × 16 heads × 32 sectors is the same 16384 sectors, but with 512 to a cylinder.
    // A reading with 8 heads therefore looks for each CAT in the wrong place.
    ASSERT_EQ(run_cli_in_process(drives, {"vardel", "init", path, "--chs", "32,16,32"}).status, 0);
    write_file(dir.file("game.scr"), std::vector<std::uint8_t>(6912, 0x47));
    const auto before = read_file(path);

    const CliRun list = run_cli_in_process(drives, {"vardel", "list", path});
    // list still succeeds and prints all 36 lines; the mismatch only goes to stderr as a warning.
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 36);
    // Every Vardel with a CAT (23 of them; the others are of 0 cylinders).
    EXPECT_NE(list.err.find("The CAT headers of 23 Vardels do not match the table at this geometry"), std::string::npos)
        << list.err;
    EXPECT_NE(list.err.find("'retrodisk vardel guess " + path + "'"), std::string::npos) << list.err;

    // put chooses Vardel G for game and checks that CAT before writing, refusing with status 1.
    const CliRun put = run_cli_in_process(drives, {"vardel", "put", path, dir.file("game.scr")});
    EXPECT_EQ(put.status, 1);
    EXPECT_EQ(put.out, "");
    EXPECT_NE(put.err.find("Vardel G: Its CAT is not where this geometry places it"), std::string::npos) << put.err;
    EXPECT_NE(put.err.find("nothing was written. Find the geometry with 'retrodisk vardel guess"), std::string::npos);
    const CliRun erase = run_cli_in_process(drives, {"vardel", "erase", path, "G:game"});
    EXPECT_EQ(erase.status, 1);
    EXPECT_NE(erase.err.find("Vardel G: Its CAT is not where"), std::string::npos) << erase.err;
    EXPECT_TRUE(read_file(path) == before) << "the disk was written to";

    // With the geometry the guess finds, the same file goes in.
    EXPECT_EQ(run_cli_in_process(drives, {"vardel", "guess", path}).out,
              "512 is Sec/tr*Heads \nSector/track: 32  Heads: 16  Cylinders: 32\n");
    // Given the geometry init used, the same put succeeds, and list then reports no mismatch.
    const CliRun good = run_cli_in_process(drives, {"vardel", "put", path, dir.file("game.scr"), "--chs", "32,16,32"});
    EXPECT_EQ(good.status, 0) << good.err;
    EXPECT_EQ(good.out, "G:game\n");
    EXPECT_EQ(run_cli_in_process(drives, {"vardel", "list", path, "--chs", "32,16,32"}).err, "");
}

TEST(CliVardel, EraseInTheOrderGiven) {
    {
        ImageRig rig;
        rig.add_files(3);
        // file2 is erased before file1. Letter and name match without regard to case, so a:FILE1
        // finds A's file1.
        const CliRun erase = rig.run({"vardel", "erase", rig.path, "A:file2", "a:FILE1"});
        EXPECT_EQ(erase.status, 0) << erase.err;
        EXPECT_EQ(erase.out, "2 files erased.\n");
        // Only file0 is left, 1 KB, so free goes from 379 KB with three files to 381 KB.
        EXPECT_EQ(rig.run({"vardel", "cat", rig.path, "A"}).out, "file0            C 0    ,1000\nUsed: 1 KB, Free: 381 KB\n");
    }
    {
        // Ctrl-C or SIGTERM between files: the first goes, the rest stay.
        ImageRig rig;
        rig.add_files(3);
        // The stop argument of 2 ends the run at the poll before the second file, so only file2
        // goes and the status is 130.
        const CliRun erase = run_cli_in_process(rig.drives, {"vardel", "erase", rig.path, "A:file2", "A:file1"}, "", 2);
        EXPECT_EQ(erase.status, 130);
        EXPECT_EQ(erase.out, "1 files erased.\n");
        EXPECT_EQ(erase.err, "Stopped after 1 of 2 files; the files not reached are still there.\n");
        const std::string cat = rig.run({"vardel", "cat", rig.path, "A"}).out;
        EXPECT_EQ(cat.substr(0, cat.find('\n')), "file0            C 0    ,1000");
        // file0 and file1 remain: two file lines and the Used line make 3 newlines.
        EXPECT_EQ(std::count(cat.begin(), cat.end(), '\n'), 3);
    }
    {
        ImageRig rig;
        rig.add_files(3);
        // file1 is not the last file while file2 exists, so it is refused. The run goes on, erases
        // file2 and ends with status 1.
        const CliRun erase = rig.run({"vardel", "erase", rig.path, "A:file1", "A:file2"});
        EXPECT_EQ(erase.status, 1);
        EXPECT_EQ(erase.out, "1 files erased.\n");
        EXPECT_EQ(erase.err, "file1          : Not last file!\n");
        const CliRun missing = rig.run({"vardel", "erase", rig.path, "A:nothing"});
        EXPECT_EQ(missing.status, 1);
        EXPECT_EQ(missing.err, "A:nothing: No such file.\n");
    }
}

TEST(CliVardel, InitOptionsAndRefusals) {
    TempDir dir;
    const std::string path = dir.file("disk.img");
    write_file(path, std::vector<std::uint8_t>(SECTORS * 512, 0));
    FakeDrives drives;
    const CliRun dry = run_cli_in_process(
        drives, {"vardel", "init", path, "--chs", "64,8,32", "--data-at", "258", "--size", "A=2", "--slots", "a=254"});
    ASSERT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(dry.out.substr(0, dry.out.find('\n')), "A -   256 KB  4064");
    // 8192 KB is the 16384 sectors of 512 bytes.
    EXPECT_NE(dry.out.find("\nTotal disk capacity: 8192 KB\nPlace for Vardels: 7936 KB\n"), std::string::npos);

    // --big turns 16 heads of 63 sectors into 8 heads of 32 over 126 cylinders. Both 32 × 16 × 63
    // and 126 × 8 × 32 make 32256 sectors.
    const CliRun big = run_cli_in_process(drives, {"vardel", "init", path, "--chs", "32,16,63", "--big", "--dry-run"});
    EXPECT_NE(big.out.find("Sector/track: 32  Heads: 8  Cylinders: 126\n"), std::string::npos) << big.out;

    // Status 1 is a refusal of a well-formed request; the malformed requests below end with 2.
    const CliRun past = run_cli_in_process(drives, {"vardel", "init", path, "--chs", "64,8,32", "--size", "A=10"});
    EXPECT_EQ(past.status, 1);
    EXPECT_NE(past.err.find("Init refused: The Vardels run past the end of the disk."), std::string::npos);
    EXPECT_EQ(run_cli_in_process(drives, {"vardel", "init", path}).status, 2);  // --chs is needed
    EXPECT_EQ(run_cli_in_process(drives, {"vardel", "init", path, "--chs", "64,8,32", "--size", "A"}).status, 2);
    // 0 and 255 sit just outside the range 1 to 254, and 300 well outside it. Each is a usage
    // error even with --dry-run.
    for (const char* slots : {"a=0", "a=255", "a=300"}) {
        const CliRun r = run_cli_in_process(drives, {"vardel", "init", path, "--chs", "64,8,32", "--slots", slots, "--dry-run"});
        EXPECT_EQ(r.status, 2) << slots;
        EXPECT_NE(r.err.find("--slots takes 1 to 254 slot sectors, not "), std::string::npos) << r.err;
    }
}

TEST(CliVardel, AnEightBitCardInHalvedMode) {
    FakeDrives drives;
    drives.add(1, "/dev/rdtestb", SECTORS, SECTORS);
    // Cancelled: nothing written.
    const CliRun no = run_cli_in_process(drives, {"vardel", "init", "drive:1", "--chs", "64,8,32", "--format", "hdf256"}, "n\n");
    EXPECT_EQ(no.status, 1);
    EXPECT_NE(no.err.find("DATA LOSS DANGER!: Are you sure? [y/N]"), std::string::npos);
    EXPECT_EQ(drives.bytes(1), pattern_bytes(SECTORS));

    const CliRun yes = run_cli_in_process(drives, {"vardel", "init", "drive:1", "--chs", "64,8,32", "--format", "hdf256"}, "y\n");
    ASSERT_EQ(yes.status, 0) << yes.err;
    // The 256 useful bytes sit in the even positions: letters at 0, 12, 24, the 8-bit marker at 444 and 446.
    const auto& raw = drives.bytes(1);
    // In the halved form, useful byte k sits at raw offset 2k. So 12 is byte 6, and 444 and 446
    // are bytes 222 and 223.
    EXPECT_EQ(raw[0], 'A');
    EXPECT_EQ(raw[12], 'B');
    EXPECT_EQ(raw[444], 'J');
    EXPECT_EQ(raw[446], 'R');
    const CliRun info = run_cli_in_process(drives, {"info", "drive:1"});
    EXPECT_NE(info.out.find("Recognised: Vardel DoS 8-bit"), std::string::npos) << info.out;
    // The auto format finds the halved form: 3 cylinders of 256-byte sectors.
    const CliRun list = run_cli_in_process(drives, {"vardel", "list", "drive:1", "--chs", "64,8,32"});
    // A's 3 cylinders of 256 sectors at 256 bytes make 196608 bytes, which is 192 KB.
    EXPECT_EQ(list.out.substr(0, 10), "A:  192 KB");
    const CliRun cat = run_cli_in_process(drives, {"vardel", "cat", "drive:1", "A", "--chs", "64,8,32"});
    // The 4 CAT sectors of 256 bytes take 1 KB, leaving 191.
    EXPECT_EQ(cat.out, "Used: 0 KB, Free: 191 KB\n");
}

}  // namespace
}  // namespace retrodisk::testing
