/*
 * Turns PC files into Vardel CAT entries. import_files polls for a stop before each path and hands
 * the path to one Importer, whose take opens the file, tells its kind by the last character of the
 * name, checks its size, reads it whole and closes it. A tape is split by import_tape into one
 * entry per block; any other known kind becomes one entry through file_entry. Each entry goes
 * through place, which picks the Vardel by name and adds the entry, renaming a tape block whose
 * name is taken. Each failure goes through refuse, which counts it in the shared ImportReport and
 * tells the listener; the import then moves on to the next path.
 */
#include "zx/zx_import.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "platform/file_device.h"
#include "platform/file_names.h"
#include "vardel/vardel_texts.h"
#include "zx/snapshot.h"
#include "zx/tape.h"
#include "zx/zx_texts.h"

namespace retrodisk::zx {

namespace {

// A screen file must be exactly SCREEN_SIZE bytes. It is stored zero-padded to SCREEN_STORED, 256
// bytes more, while its entry length stays 6912.
constexpr std::size_t SCREEN_SIZE = 6912;
constexpr std::size_t SCREEN_STORED = 7168;
constexpr std::uint16_t SCREEN_ADDRESS = 0x4000;
// The param1 values: 25000 for raw binaries, SCREEN_ADDRESS for snapshots and screens, and 0x4000
// or 0x8000 for headerless tape blocks, by their kind.
constexpr std::uint16_t BINARY_PARAM1 = 25000;
constexpr std::uint16_t HEADERLESS_PARAM1 = 0x4000;
constexpr std::uint16_t SHORT_BLOCK_PARAM1 = 0x8000;
constexpr std::uint8_t BASIC_END = 0x80;
// No tape a Spectrum could load comes near this; larger files are not read.
constexpr std::uint64_t LARGEST_PC_FILE = 64u << 20;

// One entry to place: its units are counted from its length.
using Pending = NewVardelFile;

// Holds references only. One Importer serves every path of one import_files call, so the naming
// counters and the report build up across files.
class Importer {
public:
    Importer(VardelVolume& volume, ImportNaming& naming, ImportListener& listener, Cat& cat, ImportReport& report)
        : volume_(volume), naming_(naming), listener_(listener), cat_(cat), report_(report) {}

    void take(const std::string& path);

private:
    // Returns false so that callers can end with `return refuse(...)`; each refusal is counted
    // once.
    bool refuse(const Error& e) {
        ++report_.refusals;
        listener_.refused(e);
        return false;
    }
    // Places one entry; a tape block may get one substitute name.
    bool place(Pending p, bool tape_block, const CatName& derived);
    bool import_tape(Bytes file, const CatName& derived);

    VardelVolume& volume_;
    ImportNaming& naming_;
    ImportListener& listener_;
    Cat& cat_;
    ImportReport& report_;
};

// Every value of the one-byte rename counter.
constexpr int RENAME_NUMBERS = 256;

// The loop ends in one of two ways: the entry is stored, or it is refused. Only NameExists on a
// tape block loops again. place_name runs on every pass, so a renamed block is placed by its
// prefix's first character. For example, "re" goes to Vardel 17, not to the Vardel of the original
// name.
bool Importer::place(Pending p, bool tape_block, const CatName& derived) {
    int numbers_tried = 0;
    const CatName first_name = p.name;
    for (;;) {
        const int index = place_name(p.name);
        if (volume_.place(index).cat_sectors == 0)
            return refuse(vardel_texts::save_error(vardel_texts::NO_PLACE_IN_VARDEL));
        // Only the length is stored. For a BASIC block, this leaves out the byte import_tape
        // appended.
        p.data_bytes = p.length;
        const AddOutcome outcome = volume_.add_file(index, p, cat_);
        if (outcome.added()) {
            ++report_.entries;
            listener_.stored(index, p.name);
            return true;
        }
        if (outcome.status == AddStatus::NameExists && tape_block) {
            // The next number whose name is free: names taken by earlier
            // imports (another run, another command) are stepped over.
            if (numbers_tried == RENAME_NUMBERS) {
                listener_.name_clash(first_name);
                return refuse(no_rename_number_error(name_text(first_name), naming_.rename_prefix));
            }
            // The first attempt uses the block's own name; after it come up to 256 renamed
            // attempts. For example, if rename_counter is 4, the next name is "re5" plus the first
            // 12 characters of the derived name. The counter is a uint8_t, so after 255 it wraps
            // to 0 and continues.
            ++numbers_tried;
            p.name = prefixed_name(naming_.rename_prefix, ++naming_.rename_counter, derived);
            continue;
        }
        if (outcome.status == AddStatus::NameExists) listener_.name_clash(p.name);
        return refuse(outcome.error);
    }
}

// Blocks are placed as they are read. A bad block or a refused entry ends the tape, and the blocks
// already placed stay. The loop ends once pos reaches the file's end.
bool Importer::import_tape(Bytes file, const CatName& derived) {
    std::size_t pos = 0;
    std::vector<std::uint8_t> image;
    for (;;) {
        auto item = read_tape_item(file, pos);
        if (!item) return refuse(item.error());
        Pending p;
        switch (item->kind) {
            case TapeItem::Kind::Headed: {
                const auto& h = item->header;
                p.type = h[tape_header::TYPE];
                p.name = header_name(Bytes(h).subspan(tape_header::NAME, tape_header::NAME_SIZE));
                p.length = le16(h, tape_header::LENGTH);
                p.param1 = le16(h, tape_header::PARAM1);
                p.param2 = le16(h, tape_header::PARAM2);
                image.assign(item->body.begin(), item->body.end());
                // p.length keeps the header's length, so this byte lies beyond the counted data.
                if (p.type == 0) image.push_back(BASIC_END);  // kept when the last unit has room
                p.data = image;
                break;
            }
            case TapeItem::Kind::Headerless:
            case TapeItem::Kind::ShortHeaderless: {
                const bool short_block = item->kind == TapeItem::Kind::ShortHeaderless;
                // The counter goes up before use. From 0, the first headerless block gets "hl1"
                // plus the first 12 characters of the derived name.
                p.name = prefixed_name(naming_.headerless_prefix, ++naming_.headerless_counter, derived);
                p.length = static_cast<std::uint16_t>(item->body.size());
                p.param1 = short_block ? SHORT_BLOCK_PARAM1 : HEADERLESS_PARAM1;
                p.data = item->body;
                break;
            }
        }
        if (!place(p, true, derived)) return false;
        if (pos >= file.size()) return true;
    }
}

std::string file_name_of(const std::string& path) {
    return utf8_of(path_of(path).filename());
}

// "File load error" with what went wrong.
Error load_error(std::string detail) {
    Error e = file_load_error();
    e.detail = std::move(detail);
    return e;
}

// A PC file's kind, told by the last character of its name.
enum class PcKind { Z80, Sna, Screen, Binary, Tape, Other };

// Only the last character counts. "GAME.Z80" gives '0' and so Z80; any name ending in N or T is
// Binary. An empty name gives '\0' and so Other.
PcKind kind_of(const std::string& name) {
    const char last = name.empty() ? '\0' : static_cast<char>(std::toupper(static_cast<unsigned char>(name.back())));
    switch (last) {
        case '0': return PcKind::Z80;
        case 'A': return PcKind::Sna;
        case 'R': return PcKind::Screen;
        case 'N':
        case 'T': return PcKind::Binary;
        case 'P': return PcKind::Tape;
        default: return PcKind::Other;
    }
}

// The refusal of a file whose size its kind does not allow, told before
// the file is read.
std::optional<Error> size_refusal(PcKind kind, std::uint64_t size) {
    switch (kind) {
        // A 128K snapshot may be larger: its header tells, once read.
        case PcKind::Z80: return size <= Z80_128K_MAX_SIZE ? std::nullopt : std::optional(z80_too_long_error());
        case PcKind::Sna: return size == SNA_SIZE ? std::nullopt : std::optional(sna_size_error());
        case PcKind::Screen: return size == SCREEN_SIZE ? std::nullopt : std::optional(scr_size_error());
        case PcKind::Binary: return size <= MEMORY_48K ? std::nullopt : std::optional(bin_too_long_error());
        case PcKind::Tape:
        case PcKind::Other: break;
    }
    return std::nullopt;
}

// The one entry of a snapshot, screen or binary file `name`, in the Vardel
// of the PC name's first character; its data is left in `image`.
Result<Pending> file_entry(PcKind kind, const std::string& name, const CatName& derived,
                           std::vector<std::uint8_t> bytes, std::vector<std::uint8_t>& image) {
    Pending p;
    p.name = derived;
    // derived holds only the first min(n, 15) - 4 characters, so a PC name like "0" (n = 1) gives
    // all spaces. Setting the first byte ensures place_name sees the PC name's first character.
    // take only gets here with a non-empty name.
    p.name[0] = static_cast<std::uint8_t>(name[0]);
    p.param1 = SCREEN_ADDRESS;
    switch (kind) {
        case PcKind::Z80:
        case PcKind::Sna: {
            // This is the exact limit read from the header, tighter than the 128K check made
            // before reading.
            if (kind == PcKind::Z80 && bytes.size() > z80_size_limit(bytes)) return z80_too_long_error();
            auto snap = kind == PcKind::Z80 ? decode_z80(bytes) : decode_sna(bytes);
            if (!snap) return snap.error();
            image = std::move(snap->image);
            p.length = static_cast<std::uint16_t>(MEMORY_48K);
            p.frame = snap->frame_address;
            break;
        }
        case PcKind::Screen:
            image = std::move(bytes);
            image.resize(SCREEN_STORED, 0);
            p.length = static_cast<std::uint16_t>(SCREEN_SIZE);
            break;
        default:
            // size_refusal has already capped this at MEMORY_48K (49152), so the length fits the
            // uint16_t.
            image = std::move(bytes);
            p.length = static_cast<std::uint16_t>(image.size());
            p.param1 = BINARY_PARAM1;
            break;
    }
    p.data = image;
    return p;
}

// The order of steps matters. A file of unknown kind is skipped only after it opens and passes the
// LARGEST_PC_FILE check; otherwise it counts as a refusal. Sizes are checked before anything is
// read.
void Importer::take(const std::string& path) {
    const std::string name = file_name_of(path);
    listener_.working_on(name);
    auto opened = open_pc_file(path);
    if (!opened) {
        refuse(load_error(opened.error().detail));
        return;
    }
    if (opened->size > LARGEST_PC_FILE) {
        refuse(file_load_error());
        return;
    }
    const PcKind kind = kind_of(name);
    if (kind == PcKind::Other) {
        ++report_.skipped;
        return;
    }
    if (auto refusal = size_refusal(kind, opened->size)) {
        refuse(*refusal);
        return;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(opened->size));
    if (auto r = read_exact(*opened->device, 0, bytes); !r) {
        // The read error's detail is used, or its text when the detail is empty.
        refuse(load_error(r.error().detail.empty() ? r.error().text : r.error().detail));
        return;
    }
    opened->device.reset();  // closed before the Vardel is written

    const CatName derived = derived_name(name);
    if (kind == PcKind::Tape) {
        if (import_tape(bytes, derived)) ++report_.files_taken;
        return;
    }
    // The entry's data is left in image, which lives here until place has finished.
    std::vector<std::uint8_t> image;
    auto entry = file_entry(kind, name, derived, std::move(bytes), image);
    if (!entry) {
        refuse(entry.error());
        return;
    }
    if (place(*entry, false, derived)) ++report_.files_taken;
}

}  // namespace

ImportReport import_files(VardelVolume& volume, const std::vector<std::string>& paths, ImportNaming& naming,
                          ImportListener& listener, Cat& current_cat) {
    ImportReport report;
    Importer importer(volume, naming, listener, current_cat, report);
    for (const auto& path : paths) {
        // A stop leaves every entry stored so far. files_looked_at counts only the paths that were
        // actually taken.
        if (listener.stop_requested()) {
            report.stopped = true;
            break;
        }
        ++report.files_looked_at;
        importer.take(path);
    }
    return report;
}

}  // namespace retrodisk::zx
