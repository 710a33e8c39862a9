// The character sets of short names: bytes 0x00..0x7F are ASCII on every
// disk; bytes 0x80..0xFF are read through one code page per disk kind, the
// same both ways, so a name that goes in comes out as it went in.
//   Atari disks (an Atari root sector, plain or byte-swapped, and disks
//   nothing was recognised on): the Atari ST character set.
//   DOS disks (a DOS master boot record, a lone FAT volume at sector 0):
//   code page 850, the multilingual DOS code page (the default of the usual
//   FAT tools too).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "disk/device_state.h"

namespace retrodisk {

enum class CodePage { AtariSt, Dos850 };

// The code page of the volumes on a disk recognised as `kind`.
CodePage code_page_of(ContentKind kind);
// "the Atari ST character set", "code page 850": for messages.
const char* code_page_name(CodePage page);

// The character a byte stands for.
char32_t unicode_of(CodePage page, std::uint8_t byte);
// The byte that stands for a character; none when the code page has none.
std::optional<std::uint8_t> byte_of(CodePage page, char32_t character);

// Bytes of a name as UTF-8 text, each byte through the code page.
std::string utf8_of_bytes(CodePage page, std::string_view bytes);

// Characters of UTF-8 text; none when the text is not valid UTF-8.
std::optional<std::u32string> characters_of_utf8(std::string_view utf8);
// One character as UTF-8.
std::string utf8_of_character(char32_t character);

}  // namespace retrodisk
