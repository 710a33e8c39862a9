/*
 * Rewrites one entry's DOS time and date in the directory buffer and writes its sector back; when
 * that write fails, the old values go back into the buffer so memory keeps matching the disk.
 */
#include "atari/entry_time.h"

#include "atari/pc_to_dos.h"

namespace retrodisk {

Result<void> set_entry_time(FatVolume& volume, Directory& directory, std::size_t q, std::int64_t unix_seconds) {
    MutableBytes bytes = directory.entry_bytes(q);
    const std::uint16_t old_time = le16(bytes, ENTRY_TIME), old_date = le16(bytes, ENTRY_DATE);
    const DosStamp stamp = dos_stamp_of_unix_seconds(unix_seconds);
    put_le16(bytes, ENTRY_TIME, stamp.time);
    put_le16(bytes, ENTRY_DATE, stamp.date);
    if (auto written = directory.write_back(volume, q); !written) {
        put_le16(bytes, ENTRY_TIME, old_time);
        put_le16(bytes, ENTRY_DATE, old_date);
        return written.error();
    }
    return {};
}

}  // namespace retrodisk
