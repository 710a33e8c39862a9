// ZX tape files (.tap): a run of blocks, each
//
//   0           2  block length L: the bytes that follow (flag, body, checksum)
//   2           1  flag: 0x00 header, 0xFF data
//   3           L-2 body
//   2+L-1       1  checksum: XOR of the flag and every body byte
//
// A header block (L = 19) has a 17-byte body:
//
//   0  1  type (0 program, 1 number array, 2 character array, 3 bytes)
//   1  10 name, padded with spaces
//   11 2  data length
//   13 2  parameter 1
//   15 2  parameter 2
//
// A Vardel CAT entry carries the same type at byte 0, the name from byte 1
// and the last six header bytes at 16..21, unchanged.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/bytes.h"
#include "core/result.h"

namespace retrodisk::zx {

constexpr std::size_t TAPE_HEADER_BODY = 17;
constexpr std::size_t TAPE_HEADER_LENGTH = 19;
constexpr std::uint8_t TAPE_FLAG_HEADER = 0x00;
constexpr std::uint8_t TAPE_FLAG_DATA = 0xFF;
// The longest block taken from a tape: 49152 bytes of body.
constexpr std::size_t TAPE_MAX_BLOCK_LENGTH = 49154;
constexpr std::size_t TAPE_MAX_DATA = 49152;

namespace tape_header {
constexpr std::size_t TYPE = 0, NAME = 1, NAME_SIZE = 10, LENGTH = 11, PARAM1 = 13, PARAM2 = 15;
}

// Appends one block (length word, flag, body, checksum) to `out`.
void append_tape_block(std::vector<std::uint8_t>& out, std::uint8_t flag, Bytes body);
// The header body for a CAT entry: its type, the first 10 name characters,
// and its bytes 16..21.
std::array<std::uint8_t, TAPE_HEADER_BODY> tape_header_for(Bytes cat_entry);

// One piece of a tape as the import takes it.
struct TapeItem {
    enum class Kind {
        Headed,           // a header and the data block after it
        Headerless,       // a block without header: its body
        ShortHeaderless,  // a 19-byte block whose flag is not 0: its 17 body bytes
    };
    Kind kind = Kind::Headerless;
    std::array<std::uint8_t, TAPE_HEADER_BODY> header{};  // Headed only
    Bytes body;                                           // the data, without flag and checksum
};

// Reads the item at `pos` of `tap` and moves `pos` past it. Refuses a
// length below 2 or missing ("Faulty TAP file"), above 49154 ("Invalid tape
// file!"), a block cut short by the end of the file, and a header whose
// length differs from its data block. Checksums and data flags are not
// examined.
Result<TapeItem> read_tape_item(Bytes tap, std::size_t& pos);

}  // namespace retrodisk::zx
