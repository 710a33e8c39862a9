// "PC > Var." and "Save sel." over Vardel disks in each form: the import
// examples, the export rules, and round trips judged by libspectrum and
// tzxlist.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core/bytes.h"
#include "support/fixtures.h"
#include "support/zx_fixtures.h"
#include "vardel/vardel_layout.h"
#include "vardel/vardel_rig.h"
#include "zx/snapshot.h"
#include "zx/tape.h"
#include "zx/zx_export.h"
#include "zx/zx_import.h"

namespace retrodisk::zx {
namespace {

using testing::DiskForm;
using Vec = std::vector<std::uint8_t>;

// Sectors per cylinder for every disk here; ZxDisk gives the same value to the rig size, the
// Vardel table and the volume, so they agree on where each cylinder starts.
constexpr std::uint32_t SPC = 256;

// One disk form to run against: big selects the big-sector table that simple_table builds, and
// name labels the trace.
struct Form {
    DiskForm form;
    bool big;
    const char* name;
};
// Five combinations: big sectors are tried on the 512-byte and the 256-byte file forms but not on
// the halved drive.
constexpr Form ALL_FORMS[] = {
    {DiskForm::Raw512, false, "512-byte"},
    {DiskForm::Hdf256File, false, "256-byte file"},
    {DiskForm::Halved256Drive, false, "256-byte drive"},
    {DiskForm::Raw512, true, "big sectors, 512-byte"},
    {DiskForm::Hdf256File, true, "big sectors, 256-byte"},
};

// 36 Vardels of one cylinder each from cylinder 1, 5 CAT sectors.
struct ZxDisk {
    // 37 * SPC covers cylinder 0 and the 36 one-cylinder Vardels from cylinder 1. The empty
    // Vardels must be written before load_table, which reads the table back from the sectors.
    // EXPECT is used rather than ASSERT because gtest's fatal assertions cannot be used in a
    // constructor.
    explicit ZxDisk(const Form& f) : rig(f.form, 37 * SPC + 16), volume(rig.sectors(), SPC) {
        const VardelTable t = testing::simple_table(rig.sector_size(), f.big, SPC, 36, 1, 1, 5);
        EXPECT_TRUE(write_empty_vardels(rig.sectors(), t, SPC).ok());
        EXPECT_TRUE(volume.load_table().ok());
    }
    // Looks the name up in the CAT of the lettered Vardel; both sides go through name_text, so
    // padding to the stored width cannot spoil a match. Gives nullopt when the CAT cannot be read
    // or no entry matches; the letter must be one vardel_index accepts, since its result is
    // dereferenced.
    std::optional<CatEntry> find(char letter, std::string_view name) {
        auto read = volume.read_cat(*vardel_index(static_cast<std::uint8_t>(letter)));
        if (!read) return std::nullopt;
        for (const CatEntry& e : read->files())
            if (name_text(e.name) == vardel_name_text(name)) return e;
        return std::nullopt;
    }
    // Turns a plain name into the text of a stored CAT name, padded as in the expectations below,
    // e.g. "game" becomes "game" followed by 11 spaces.
    static std::string vardel_name_text(std::string_view name) { return name_text(vardel_name(name)); }
    // Gives the entry's stored data, or an empty vector when reading fails.
    Vec data(char letter, const CatEntry& e) {
        auto d = volume.read_file_data(*vardel_index(static_cast<std::uint8_t>(letter)), e);
        return d ? *d : Vec{};
    }
    testing::VardelRig rig;
    VardelVolume volume;
    // Passed to each import_files call made on this disk.
    Cat cat;
};

// Keeps every listener call in order so a test can compare it with an expected list. stored_names
// reads as Vardel letter, a colon and the padded name, e.g. "M:Manic" plus 10 spaces. name_clash
// writes into status, the same list as working_on, so status.back() after a clash is the clashing
// name.
struct Recorder : ImportListener {
    std::vector<std::string> stored_names;
    std::vector<Error> errors;
    std::vector<std::string> status;
    void working_on(std::string_view n) override { status.emplace_back(n); }
    void stored(int vardel, const CatName& name) override {
        stored_names.push_back(std::string(1, vardel_letter(vardel)) + ":" + name_text(name));
    }
    void name_clash(const CatName& name) override { status.push_back(name_text(name)); }
    void refused(const Error& e) override { errors.push_back(e); }
    // Joins all refusals into one line for failure messages.
    std::string describe() const {
        std::string s;
        for (auto& e : errors) s += e.describe() + "; ";
        return s;
    }
};

// Builds one TAP header block: a 17-byte body of type, a 10-character name padded with spaces,
// then length, first parameter and a second parameter equal to the length, all little-endian. A
// name longer than 10 would run into the length field, so every caller keeps to 10.
// append_tape_block adds length, flag and checksum, giving the 21 bytes the tzxlist size check
// counts.
Vec header_block(std::uint8_t type, std::string_view name, std::uint16_t length, std::uint16_t p1) {
    Vec body(17, ' ');
    body[0] = type;
    std::copy(name.begin(), name.end(), body.begin() + 1);
    put_le16(body, 11, length), put_le16(body, 13, p1), put_le16(body, 15, length);
    Vec out;
    append_tape_block(out, TAPE_FLAG_HEADER, body);
    return out;
}
// Byte i is (i * 13 + seed) mod 256; seed 1 gives 1, 14, 27, and different seeds give different
// contents, so swapped files show up.
Vec counting(std::size_t n, unsigned seed = 1) {
    Vec v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i * 13 + seed);
    return v;
}
Vec data_block(const Vec& data) {
    Vec out;
    append_tape_block(out, TAPE_FLAG_DATA, data);
    return out;
}
Vec joined(std::initializer_list<Vec> parts) {
    Vec v;
    for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
    return v;
}

// game.tap: a BASIC program "Manic" with its data, then a headerless block of 6914.
Vec game_tap() {
    // The third block has no header of its own, so import must name it; its 6912 bytes plus flag
    // and checksum are the 6914 above.
    return joined({header_block(0, "Manic", 100, 10), data_block(counting(100)), data_block(counting(6912, 5))});
}

TEST(ZxImport, TheExamplesInEveryForm) {
    for (const Form& form : ALL_FORMS) {
        SCOPED_TRACE(form.name);
        ZxDisk disk(form);
        testing::TempDir dir;
        testing::Registers regs;
        testing::write_file(dir.file("game.tap"), game_tap());
        testing::write_file(dir.file("game.z80"), testing::z80_v1(regs, testing::sample_memory(4), true));
        testing::write_file(dir.file("_test.bin"), counting(300));
        testing::write_file(dir.file("full.bin"), counting(49152));
        testing::write_file(dir.file("over.bin"), counting(49153));
        testing::write_file(dir.file("notes.txt"), counting(10));
        testing::write_file(dir.file("pack.zip"), data_block(counting(20)));
        testing::write_file(dir.file("readme.doc"), counting(10));
        testing::write_file(dir.file("screen.scr"), counting(6912));
        ImportNaming naming;
        Recorder rec;
        // Each stored file lands in the Vardel named by its name's first character. Of the ten
        // paths, over.bin and missing.bin are refused in that order, and readme.doc, neither
        // stored nor refused, is the one skipped.
        const auto report = import_files(disk.volume,
                                         {dir.file("game.tap"), dir.file("game.z80"), dir.file("_test.bin"),
                                          dir.file("full.bin"), dir.file("over.bin"), dir.file("notes.txt"),
                                          dir.file("pack.zip"), dir.file("readme.doc"), dir.file("screen.scr"),
                                          dir.file("missing.bin")},
                                         naming, rec, disk.cat);
        // game.tap gives two names: the header's Manic, and hl1game for the headerless block,
        // built from the prefix, a counter and the file's name. _test.bin is stored as 9test, and
        // pack.zip, which holds a tape block, is read as a tape.
        EXPECT_EQ(rec.stored_names,
                  (std::vector<std::string>{"M:Manic          ", "H:hl1game        ", "G:game           ",
                                            "9:9test          ", "F:full           ", "N:notes          ",
                                            "H:hl2pack        ", "S:screen         "}));
        // full.bin at 49152 bytes is accepted while over.bin, one byte longer, gives "Too long
        // file!"; the missing file gives "File load error!" under a different caption.
        ASSERT_EQ(rec.errors.size(), 2u) << rec.describe();
        EXPECT_EQ(rec.errors[0].text, "Too long file!");
        EXPECT_EQ(rec.errors[0].caption, "Error");
        EXPECT_EQ(rec.errors[1].text, "File load error!");
        EXPECT_EQ(rec.errors[1].caption, "Problem");
        EXPECT_EQ(report.skipped, 1);

        auto manic = disk.find('M', "Manic");
        ASSERT_TRUE(manic);
        EXPECT_EQ(manic->type, 0);
        EXPECT_EQ(manic->length, 100);
        EXPECT_EQ(manic->param1, 10);
        const Vec manic_data = disk.data('M', *manic);
        EXPECT_TRUE(std::equal(manic_data.begin(), manic_data.begin() + 100, counting(100).begin()));
        // The first byte after the 100 program bytes must be 0x80.
        EXPECT_EQ(manic_data[100], 0x80);

        auto hl = disk.find('H', "hl1game");
        ASSERT_TRUE(hl);
        // The 6912-byte headerless block is taken as code at 16384, the screen address.
        EXPECT_EQ(hl->length, 6912);
        EXPECT_EQ(hl->param1, 16384);
        EXPECT_EQ(hl->type, 3);

        auto game = disk.find('G', "game");
        ASSERT_TRUE(game);
        // The snapshot's register frame sits 24 bytes below its SP, and its 48K of RAM fills a
        // whole number of units.
        EXPECT_EQ(game->frame, regs.sp - 24);
        EXPECT_EQ(game->length, 49152);
        EXPECT_EQ(game->units, 49152 / disk.volume.table().unit_bytes());

        auto test = disk.find('9', "9test");
        ASSERT_TRUE(test);
        EXPECT_EQ(test->param1, 25000);
        auto screen = disk.find('S', "screen");
        ASSERT_TRUE(screen);
        // Units round up: with 512-byte units, 6912 bytes need 14, the last one half used.
        EXPECT_EQ(screen->units, (6912 + disk.volume.table().unit_bytes() - 1) / disk.volume.table().unit_bytes());
        // The naming object keeps its counter after the call: hl1 and hl2 were used.
        EXPECT_EQ(naming.headerless_counter, 2);
    }
}

TEST(ZxImport, SecondImportRenamesTapeBlocksOnlyOnce) {
    ZxDisk disk(ALL_FORMS[0]);
    testing::TempDir dir;
    testing::write_file(dir.file("game.tap"), game_tap());
    testing::write_file(dir.file("game.z80"), testing::z80_v1(testing::Registers{}, Vec(49152), false));
    ImportNaming naming;
    Recorder first, second, third;
    (void)import_files(disk.volume, {dir.file("game.tap"), dir.file("game.z80")}, naming, first, disk.cat);
    (void)import_files(disk.volume, {dir.file("game.tap"), dir.file("game.z80")}, naming, second, disk.cat);
    // The same naming object is reused, so its counters carry on. Manic now clashes and is stored
    // in Vardel R as re1game, built from the prefix, a counter and the tape's file name; the
    // headerless block moves on to hl2. game.z80 is not renamed but refused, with the clashing
    // name as caption and as the last status line.
    EXPECT_EQ(second.stored_names, (std::vector<std::string>{"R:re1game        ", "H:hl2game        "}));
    ASSERT_EQ(second.errors.size(), 1u);
    EXPECT_EQ(second.errors[0].text, "Name already exists!");
    EXPECT_EQ(second.errors[0].caption, "game           ");
    EXPECT_EQ(second.status.back(), "game           ");
    (void)import_files(disk.volume, {dir.file("game.tap")}, naming, third, disk.cat);
    // A third import moves both counters on by one.
    EXPECT_EQ(third.stored_names, (std::vector<std::string>{"R:re2game        ", "H:hl3game        "}));
    // Counters that start again (a new run, another command) step over the
    // names taken: the next free number is used.
    naming.rename_counter = 1;
    Recorder fourth;
    (void)import_files(disk.volume, {dir.file("game.tap")}, naming, fourth, disk.cat);
    // re1 and re2 are taken, so the reset counter lands on re3; the headerless counter was not
    // reset and gives hl4.
    EXPECT_EQ(fourth.stored_names, (std::vector<std::string>{"R:re3game        ", "H:hl4game        "}));
    EXPECT_TRUE(fourth.errors.empty()) << fourth.describe();
}

TEST(ZxImport, ARenameSaysWhenNoNumberIsLeft) {
    // Vardel R with room for 256 names: every rename number taken.
    testing::VardelRig rig(DiskForm::Raw512, 37 * SPC);
    ASSERT_TRUE(write_empty_vardels(rig.sectors(), testing::simple_table(512, false, SPC, 36, 1, 1, 20), SPC).ok());
    VardelVolume volume(rig.sectors(), SPC);
    ASSERT_TRUE(volume.load_table().ok());
    Cat cat;
    // Manic goes in first so the tape header clashes; the loop then takes every rename number from
    // re0 to re255, using the name import derives from game.tap.
    ASSERT_TRUE(volume.add_file(*vardel_index('M'), testing::bytes_file("Manic", 0), cat).added());
    const CatName derived = derived_name("game.tap");
    for (int n = 0; n < 256; ++n) {
        NewVardelFile f = testing::bytes_file("", 0);
        f.name = prefixed_name("re", static_cast<std::uint8_t>(n), derived);
        ASSERT_TRUE(volume.add_file(*vardel_index('R'), f, cat).added()) << n;
    }
    testing::TempDir dir;
    testing::write_file(dir.file("game.tap"), game_tap());
    ImportNaming naming;
    Recorder rec;
    (void)import_files(volume, {dir.file("game.tap")}, naming, rec, cat);
    // With no number left, nothing from the tape is stored, not even the headerless block, and the
    // one refusal names Manic.
    EXPECT_TRUE(rec.stored_names.empty());
    ASSERT_EQ(rec.errors.size(), 1u);
    EXPECT_EQ(rec.errors[0].text, "Name already exists! No number is left for a new name: re0 to re255 are all taken.");
    EXPECT_EQ(rec.errors[0].caption, "Manic          ");
}

TEST(ZxImport, TapeFaultsStopAfterTheBlocksBefore) {
    ZxDisk disk(ALL_FORMS[1]);
    testing::TempDir dir;
    // stray.tap: a whole header and data pair followed by one loose byte.
    Vec stray = joined({header_block(3, "code", 5, 32768), data_block(counting(5))});
    stray.push_back(0x07);
    testing::write_file(dir.file("stray.tap"), stray);
    // odd.tap: the header promises 6 bytes but its data block holds 5.
    testing::write_file(dir.file("odd.tap"), joined({header_block(3, "odd", 6, 0), data_block(counting(5))}));
    // cut.tap: one whole 9-byte block, then a block whose length field says 32 with only 3 bytes
    // behind it.
    testing::write_file(dir.file("cut.tap"), joined({data_block(counting(9)), Vec{0x20, 0x00, 0xFF, 1, 2}}));
    // short.tap: one block whose length 19 matches the 19 bytes present: the 0xFF flag, 17 data
    // bytes and a last byte.
    Vec short_block = {19, 0, 0xFF};
    short_block.resize(21, 0x41);
    testing::write_file(dir.file("short.tap"), short_block);
    ImportNaming naming;
    // With an empty prefix, a headerless name is just the counter and the file name, as in 1cut.
    naming.headerless_prefix = "";
    Recorder rec;
    (void)import_files(disk.volume, {dir.file("stray.tap"), dir.file("odd.tap"), dir.file("cut.tap"),
                                     dir.file("short.tap")},
                       naming, rec, disk.cat);
    // Blocks read before a fault are kept: code from stray.tap and the first block of cut.tap;
    // odd.tap stores nothing.
    EXPECT_EQ(rec.stored_names, (std::vector<std::string>{"C:code           ", "1:1cut           ", "2:2short         "}));
    // Refusals come in file order: stray.tap, odd.tap, then cut.tap's short block; short.tap
    // itself imports without one.
    ASSERT_EQ(rec.errors.size(), 3u);
    EXPECT_EQ(rec.errors[0].text, "Faulty TAP file");
    EXPECT_EQ(rec.errors[0].caption, "Problem");
    EXPECT_EQ(rec.errors[1].caption, "Invalid tape file!");
    EXPECT_EQ(rec.errors[2].caption, "Block cut short");
    auto s = disk.find('2', "2short");
    ASSERT_TRUE(s);
    // A headerless block that is not 6912 bytes long gets 0x8000 as its first parameter, where the
    // screen-sized one got 16384.
    EXPECT_EQ(s->length, 17);
    EXPECT_EQ(s->param1, 0x8000);
}

TEST(ZxImport, SizeChecksOfSnapshotsAndScreens) {
    ZxDisk disk(ALL_FORMS[0]);
    testing::TempDir dir;
    // One byte over the Z80 limit, one under the SNA size, and one under the 6912 bytes of a
    // screen.
    testing::write_file(dir.file("big.z80"), Vec(Z80_MAX_SIZE + 1));
    testing::write_file(dir.file("short.sna"), Vec(SNA_SIZE - 1));
    testing::write_file(dir.file("short.scr"), Vec(6911));
    // SP only 0x19 above 0x4000 leaves too little room below it for the register frame, so the
    // snapshot is refused.
    testing::write_file(dir.file("rom.z80"), testing::z80_v1(testing::Registers{.sp = 0x4019}, Vec(49152), false));
    ImportNaming naming;
    Recorder rec;
    (void)import_files(disk.volume,
                       {dir.file("big.z80"), dir.file("short.sna"), dir.file("short.scr"), dir.file("rom.z80")},
                       naming, rec, disk.cat);
    EXPECT_TRUE(rec.stored_names.empty());
    ASSERT_EQ(rec.errors.size(), 4u);
    EXPECT_EQ(rec.errors[0].text, "Too long Z80 file!");
    EXPECT_EQ(rec.errors[1].text, "Incorrect SNA file!");
    EXPECT_EQ(rec.errors[2].text, "Incorrect SCR file!");
    EXPECT_EQ(rec.errors[3].caption, "Stack in ROM...");
}

// Gives the slot index of the named file in a Vardel's CAT, the form ExportRequest takes; when no
// entry matches it records a failure and returns 0 so the test runs on.
std::uint32_t slot_of(ZxDisk& disk, char letter, std::string_view name) {
    auto cat = disk.volume.read_cat(*vardel_index(static_cast<std::uint8_t>(letter)));
    const auto files = cat->files();
    for (std::uint32_t i = 0; i < files.size(); ++i)
        if (name_text(files[i].name) == ZxDisk::vardel_name_text(name)) return i;
    ADD_FAILURE() << name;
    return 0;
}

TEST(ZxRoundTrip, ImportThenExportGivesTheFilesBack) {
    for (const Form& form : ALL_FORMS) {
        SCOPED_TRACE(form.name);
        ZxDisk disk(form);
        testing::TempDir in, out;
        testing::Registers regs;
        regs.i = 0x3F;
        const Vec memory = testing::sample_memory(21);
        const Vec tap = joined({header_block(3, "Screen", 6912, 16384), data_block(counting(6912)),
                                header_block(0, "Loader", 300, 10), data_block(counting(300, 3))});
        testing::write_file(in.file("game.tap"), tap);
        // jet.z80 is a version-3 snapshot; kong.sna holds the same registers and memory.
        testing::write_file(in.file("jet.z80"), testing::z80_v23(3, regs, memory));
        testing::write_file(in.file("kong.sna"), testing::sna_file(regs, memory));
        testing::write_file(in.file("pic.scr"), counting(6912, 9));
        testing::write_file(in.file("code.bin"), counting(1234, 2));
        ImportNaming naming;
        Recorder rec;
        (void)import_files(disk.volume,
                           {in.file("game.tap"), in.file("jet.z80"), in.file("kong.sna"), in.file("pic.scr"),
                            in.file("code.bin")},
                           naming, rec, disk.cat);
        ASSERT_TRUE(rec.errors.empty()) << rec.describe();

        ExportRequest tapes;
        tapes.folder = out.path().string();
        // Screen and Loader, from the one tape, go into a single TAP named after the first of
        // them; the two snapshots come out as Z80 files, kong.sna included.
        tapes.files = {{vardel_index('S').value(), slot_of(disk, 'S', "Screen")},
                       {vardel_index('L').value(), slot_of(disk, 'L', "Loader")},
                       {vardel_index('J').value(), slot_of(disk, 'J', "jet")},
                       {vardel_index('K').value(), slot_of(disk, 'K', "kong")}};
        const ExportReport report = export_files(disk.volume, tapes);
        ASSERT_FALSE(report.error) << report.error->describe();
        EXPECT_EQ(report.summary(), "1 TAP, 2 Z80/bin file saved.");
        // The exported TAP equals the imported one byte for byte, so headers and checksums are
        // rebuilt exactly.
        EXPECT_BYTES_EQ(tap, testing::read_file(out.file("Screen.tap")));

        // Runs only where libspectrum's snapdump is present.
        if (testing::have_snapdump()) {
            for (const char* name : {"jet.z80", "kong.z80"}) {
                SCOPED_TRACE(name);
                const auto o = testing::snapdump(out.file(name));
                ASSERT_EQ(o.memory.size(), 49152u);
                EXPECT_EQ(o.regs.at("pc"), regs.pc);
                EXPECT_EQ(o.regs.at("sp"), regs.sp);  // the .sna SP + 2
                EXPECT_EQ(o.regs.at("hl_"), regs.hl_);
                EXPECT_EQ(o.regs.at("im"), 1u);
                for (std::size_t k = 0; k < memory.size(); ++k) {
                    // The 26 bytes just below SP may differ from the input, since the register
                    // frame lies there; k is an offset from 0x4000.
                    if (k + 0x4000 >= regs.sp - 26u && k + 0x4000 < regs.sp) continue;
                    ASSERT_EQ(o.memory[k], memory[k]) << "address " << k + 0x4000;
                }
            }
        }

        ExportRequest bins;
        bins.folder = out.path().string();
        // With bin set, each file's raw data is written as name.bin with no header, so picture and
        // code come back exactly as imported.
        bins.bin = true;
        bins.files = {{vardel_index('P').value(), slot_of(disk, 'P', "pic")},
                      {vardel_index('C').value(), slot_of(disk, 'C', "code")}};
        const ExportReport bin_report = export_files(disk.volume, bins);
        ASSERT_FALSE(bin_report.error);
        EXPECT_EQ(bin_report.summary(), "0 TAP, 2 Z80/bin file saved.");
        EXPECT_BYTES_EQ(counting(6912, 9), testing::read_file(out.file("pic.bin")));
        EXPECT_BYTES_EQ(counting(1234, 2), testing::read_file(out.file("code.bin")));
    }
}

TEST(ZxRoundTrip, TzxlistReadsOurTapes) {
    if (!testing::have_tool("tzxlist")) GTEST_SKIP() << "tzxlist missing";
    ZxDisk disk(ALL_FORMS[0]);
    testing::TempDir in, out;
    testing::write_file(in.file("pic.scr"), counting(6912, 9));
    // An empty file is stored too, and exports as an empty data block.
    testing::write_file(in.file("zero.bin"), Vec{});
    ImportNaming naming;
    Recorder rec;
    (void)import_files(disk.volume, {in.file("pic.scr"), in.file("zero.bin")}, naming, rec, disk.cat);
    ExportRequest r;
    r.folder = out.path().string();
    // Slot 0 of P and of Z: each of these Vardels holds just one file here.
    r.files = {{vardel_index('P').value(), 0}, {vardel_index('Z').value(), 0}};
    ASSERT_FALSE(export_files(disk.volume, r).error);
    const Vec tap = testing::read_file(out.file("pic.tap"));
    // Each header block takes 21 bytes; the picture's data block is 6912 plus 4, and the empty one
    // 4: length 2, flag 0xFF and a checksum that, over the flag alone, is 0xFF.
    ASSERT_EQ(tap.size(), 21u + 6916u + 21u + 4u);
    EXPECT_EQ(Vec(tap.end() - 4, tap.end()), (Vec{0x02, 0x00, 0xFF, 0xFF}));
    const std::string listing = out.file("list.txt");
    // Paths are quoted for the shell; output and errors go into one listing.
    ASSERT_EQ(testing::run("tzxlist '" + out.file("pic.tap") + "' >'" + listing + "' 2>&1"), 0);
    const Vec text = testing::read_file(listing);
    const std::string s(text.begin(), text.end());
    EXPECT_NE(s.find("pic"), std::string::npos) << s;
    // tzxlist must name the file and must not mention a checksum.
    EXPECT_EQ(s.find("checksum"), std::string::npos) << s;
}

TEST(ZxExport, NamesStayInTheFolderAndFailuresAreSaid) {
    ZxDisk disk(ALL_FORMS[0]);
    testing::TempDir in, out;
    testing::write_file(in.file("code.bin"), counting(10));
    Recorder rec;
    ImportNaming naming;
    (void)import_files(disk.volume, {in.file("code.bin")}, naming, rec, disk.cat);

    // A name from the disk that reaches out of the folder.
    Cat cat = *disk.volume.read_cat(2);
    CatEntry e = cat.slot(0);
    // Fifteen characters, the stored name width, with slashes, a backslash and a colon.
    std::copy_n("c/../../x\\y:   ", 15, e.name.begin());
    // The entry changes in the CAT copy, then only the sector holding slot 0 is written back;
    // without that write, export would still read the old name.
    write_cat_entry(MutableBytes(cat.bytes()).subspan(cat.slot_offset(0), 32), e);
    const auto place = disk.volume.place(2);
    ASSERT_TRUE(disk.rig.sectors().write(place.first_sector + cat.slot_sector(0), 1,
                                         Bytes(cat.bytes()).subspan(cat.slot_sector(0) * disk.rig.sector_size(),
                                                                    disk.rig.sector_size()))
                    .ok());
    ExportRequest r;
    r.folder = out.path().string();
    // The same file selected twice.
    r.files = {{2, 0}, {2, 0}};
    const ExportReport twice = export_files(disk.volume, r);
    ASSERT_FALSE(twice.error);
    // Each of '/', '\' and ':' becomes '_' while dots stay and trailing spaces are dropped; the
    // second copy is appended to the same file, which is listed once.
    EXPECT_EQ(twice.written, (std::vector<std::string>{"c_.._.._x_y_.tap"}));
    // Each copy is a 21-byte header and a 14-byte data block: 10 bytes plus length, flag and
    // checksum.
    EXPECT_EQ(testing::read_file(out.file("c_.._.._x_y_.tap")).size(), 2 * (21u + 14u));

    // The folder does not exist, and the error's caption is the file name.
    r.folder = out.file("no such folder");
    const ExportReport failed = export_files(disk.volume, r);
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(failed.error->caption, "c_.._.._x_y_.tap");

    // A length beyond the units, a frame outside memory.
    e.length = 600;
    // Each edit goes to disk through the same write of slot 0's sector.
    write_cat_entry(MutableBytes(cat.bytes()).subspan(cat.slot_offset(0), 32), e);
    ASSERT_TRUE(disk.rig.sectors().write(place.first_sector + cat.slot_sector(0), 1,
                                         Bytes(cat.bytes()).subspan(cat.slot_sector(0) * disk.rig.sector_size(),
                                                                    disk.rig.sector_size()))
                    .ok());
    r.folder = out.path().string();
    EXPECT_EQ(export_files(disk.volume, r).error->text, "File data shorter than its length!");
    // Length back to 10, now with a frame below 0x4000.
    e.length = 10;
    e.frame = 0x3FF0;
    write_cat_entry(MutableBytes(cat.bytes()).subspan(cat.slot_offset(0), 32), e);
    ASSERT_TRUE(disk.rig.sectors().write(place.first_sector + cat.slot_sector(0), 1,
                                         Bytes(cat.bytes()).subspan(cat.slot_sector(0) * disk.rig.sector_size(),
                                                                    disk.rig.sector_size()))
                    .ok());
    EXPECT_EQ(export_files(disk.volume, r).error->text, "Register frame outside memory!");
}

}  // namespace
}  // namespace retrodisk::zx
