// Names between Vardel CAT entries (15 bytes, padded with spaces) and PC
// file names.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/bytes.h"
#include "vardel/vardel_format.h"

namespace retrodisk::zx {

constexpr std::size_t CAT_NAME_SIZE = SLOT_NAME_LENGTH;
using CatName = VardelName;

// The PC file name for a CAT name: trailing spaces removed (a name of
// spaces keeps its first character), every character that a PC file name
// cannot hold or that could lead out of the folder (/ \ : * ? " < > |,
// control and non-ASCII bytes) as "_", a leading "_" before a name that
// Windows keeps for a device (CON, NUL, COM1, ...), then `extension`
// (".tap"). The result is always a plain name inside the chosen folder.
std::string pc_file_name(const CatName& name, std::string_view extension);

// The name an imported PC file gets: of the file name (without folder) of
// length n, the first min(n, 15) - 4 characters, padded with spaces.
CatName derived_name(std::string_view file_name);

// A prefix, a counter in decimal and the derived name, cut to 15
// characters: "hl1" + the first 12 characters of the derived name.
CatName prefixed_name(std::string_view prefix, std::uint8_t counter, const CatName& derived);

// A header name (10 characters) padded with 5 spaces.
CatName header_name(Bytes name10);

// Chooses the Vardel for a new entry by its first character: a-z and A-Z
// give 0..25, 0-9 give 26..35, anything else Vardel 9 (35), in which case
// the first character becomes "9". Then replaces every byte of 0x80 and
// above, and every byte of 0x1F and below, by "?". Returns the index.
int place_name(CatName& name);

}  // namespace retrodisk::zx
