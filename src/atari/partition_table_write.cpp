/*
 * Writes a new Atari root sector built from the partition search's rows, and restores sector 0
 * from a saved file. write_partition_table keeps a fixed order: check, back up the stored sector
 * 0, fill, write, flush. It hands the filled sector back to the caller only once it is on the
 * Device. restore_partition_table writes a file's sector as it is, after read_table_file has
 * checked the file's length.
 */
#include "atari/partition_table_write.h"

#include "atari/write_texts.h"
#include "disk/recognition.h"

namespace retrodisk {
namespace {

void put_entry(MutableBytes sector0, int k, const char* id, std::uint32_t start, std::uint32_t size) {
    // Entry k sits at 0x1C6 + 12k, so entry 3 begins at 0x1EA.
    const std::size_t e = ATARI_ENTRY_OFFSET + ATARI_ENTRY_SIZE * static_cast<std::size_t>(k);
    put_u8(sector0, e + ATARI_ENTRY_FLAG, 1);
    for (std::size_t j = 0; j < 3; ++j) put_u8(sector0, e + ATARI_ENTRY_ID + j, static_cast<std::uint8_t>(id[j]));
    put_be32(sector0, e + ATARI_ENTRY_START, start);
    put_be32(sector0, e + ATARI_ENTRY_SIZE_FIELD, size);
}

}  // namespace

int fill_root_entries(MutableBytes sector0, std::span<const FoundPartition> rows) {
    int filled = 0;
    for (int k = 0; k < 4 && static_cast<std::size_t>(k) < rows.size(); ++k) {
        const FoundPartition& row = rows[static_cast<std::size_t>(k)];
        // Entries from the first empty row on keep their old bytes; they are not cleared.
        if (row.part_start == 0) break;
        ++filled;
        if (row.in_chain) {
            // The start points at the extended root sector just before the boot sector, and
            // filling stops here. For example, rows {2, 1000} and {1003, 500, in chain} fill "GEM"
            // 2 and "XGM" 1002 and return 2.
            put_entry(sector0, k, "XGM", row.part_start - 1, row.part_size);
            break;
        }
        put_entry(sector0, k, "GEM", row.part_start, row.part_size);
    }
    return filled;
}

Result<void> check_table_writable(Bytes sector0, const std::string& where) {
    if (recognise_drive(sector0).content_kind == CONTENT_DOS_MBR) return atari_texts::table_over_dos_mbr(where);
    return {};
}

Result<WriteTableOutcome> write_partition_table(BlockDevice& device, Sector0& sector0,
                                                std::span<const FoundPartition> rows, BlockDevice& backup) {
    // The check runs on the dialog's copy, before anything is read or written.
    if (auto writable = check_table_writable(sector0, "sector 0"); !writable) return writable.error();
    Sector0 stored{};
    // The backup holds sector 0 as stored on the Device, which can differ from the dialog's
    // possibly swapped copy.
    if (auto got = read_exact(device, 0, stored); !got)
        return atari_texts::device_read_failed("sector 0: " + got.error().describe());
    if (auto put = write_all(backup, 0, stored); !put) return atari_texts::save_file_failed(put.error().describe());
    if (auto flushed = backup.flush(); !flushed) return atari_texts::save_file_failed(flushed.error().describe());

    WriteTableOutcome outcome;
    Sector0 changed = sector0;
    outcome.filled = fill_root_entries(changed, rows);
    // With no row filled the backup is already written, but the Device and the caller's copy stay
    // untouched.
    if (outcome.filled == 0) return outcome;
    if (auto put = write_all(device, 0, changed); !put)
        return atari_texts::device_write_failed("sector 0: " + put.error().describe());
    if (auto flushed = device.flush(); !flushed)
        return atari_texts::device_write_failed("sector 0: " + flushed.error().describe());
    // The caller's copy changes only after both the write and the flush succeeded.
    sector0 = changed;
    return outcome;
}

TableKind recognise_table_sector(Bytes sector0) {
    const Sector0Class c = classify_sector0(sector0, TABLE_FILE_ORDER);
    return TableKind{c.content_kind, c.swapped_atari_mark};
}

Result<Sector0> read_table_file(BlockDevice& file, const std::string& name) {
    Sector0 sector{};
    // Anything but one sector is no saved table: a longer file's first
    // sector is whatever the file starts with.
    auto length = file.size();
    if (!length) return atari_texts::file_open_failed(name + ": " + length.error().describe());
    // A failed size query is reported as a failed open; a wrong length is reported with the length
    // found.
    if (*length != sector.size()) return atari_texts::table_file_wrong_size(name, *length);
    if (auto got = read_exact(file, 0, sector); !got)
        return atari_texts::file_open_failed(name + ": " + got.error().describe());
    return sector;
}

Result<void> restore_partition_table(BlockDevice& device, const Sector0& sector0) {
    // There is no writability check here: the file's sector goes to the Device as it is.
    if (auto put = write_all(device, 0, sector0); !put)
        return atari_texts::device_write_failed("sector 0: " + put.error().describe());
    if (auto flushed = device.flush(); !flushed)
        return atari_texts::device_write_failed("sector 0: " + flushed.error().describe());
    return {};
}

}  // namespace retrodisk
