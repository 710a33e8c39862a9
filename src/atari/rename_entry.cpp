#include "atari/rename_entry.h"

#include <algorithm>
#include <array>

#include "atari/write_texts.h"

namespace retrodisk {
namespace {

// The name bytes as stored: a first byte 0xE5 is kept as 0x05.
ShortName stored_form(ShortName name) {
    if (name[0] == ENTRY_DELETED) name[0] = ENTRY_E5_STORED;
    return name;
}

// Rewrites the ".." entry of the folder at `cluster` to name `parent` (0 for
// the root).
Result<void> point_dotdot_at(FatVolume& volume, std::uint32_t cluster, std::uint32_t parent) {
    Directory moved;
    if (auto loaded = moved.load_subdirectory(volume, cluster); !loaded) return loaded.error();
    if (!moved.parent_cluster()) return {};  // no ".." to mend
    put_le16(moved.entry_bytes(DIR_ENTRY), ENTRY_CLUSTER, static_cast<std::uint16_t>(parent));
    return moved.write_back(volume, DIR_ENTRY);
}

}  // namespace

Result<void> rename_entry(FatVolume& volume, Directory& from, std::size_t q, Directory& to, const ShortName& name) {
    const ShortName stored = stored_form(name);
    DirEntry e = from.entry(q);
    const bool same_folder = &from == &to || from.current_dir_cluster() == to.current_dir_cluster();
    if (same_folder && std::equal(stored.begin(), stored.end(), e.name.begin())) return {};
    // The entry's own name counts as free in its own folder (a change of
    // case only is no clash).
    if (to.name_in_use(stored)) return atari_texts::name_exists_file();

    if (same_folder) {
        MutableBytes bytes = from.entry_bytes(q);
        const ShortName before = e.name;
        std::copy(stored.begin(), stored.end(), bytes.begin() + ENTRY_NAME);
        if (auto written = from.write_back(volume, q); !written) {
            // A write that stopped half way may have reached the disk.
            std::copy(before.begin(), before.end(), bytes.begin() + ENTRY_NAME);
            (void)from.write_back(volume, q);
            return written.error();
        }
        return {};
    }

    const auto place = to.free_entry();
    if (!place) return atari_texts::dir_full_file();
    MutableBytes old_bytes = from.entry_bytes(q);
    const std::uint8_t first = old_bytes[ENTRY_NAME];
    old_bytes[ENTRY_NAME] = ENTRY_DELETED;
    if (auto written = from.write_back(volume, q); !written) {
        old_bytes[ENTRY_NAME] = first;
        (void)from.write_back(volume, q);
        return written.error();
    }
    // A failure after the old entry went gives it back (and the folder its
    // old ".."), as far as the disk lets.
    const auto give_back = [&](const Error& error) -> Result<void> {
        if (e.is_directory()) (void)point_dotdot_at(volume, e.first_cluster, from.current_dir_cluster());
        old_bytes[ENTRY_NAME] = first;
        (void)from.write_back(volume, q);
        return error;
    };
    if (e.is_directory()) {
        if (auto pointed = point_dotdot_at(volume, e.first_cluster, to.current_dir_cluster()); !pointed)
            return give_back(pointed.error());
    }
    e.name = stored;
    MutableBytes new_bytes = to.entry_bytes(*place);
    std::array<std::uint8_t, DIR_ENTRY> was{};
    std::copy(new_bytes.begin(), new_bytes.end(), was.begin());
    write_entry(new_bytes, e);
    if (auto written = to.write_back(volume, *place); !written) {
        std::copy(was.begin(), was.end(), new_bytes.begin());
        (void)to.write_back(volume, *place);
        return give_back(written.error());
    }
    return {};
}

}  // namespace retrodisk
