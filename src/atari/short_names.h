// PC names and typed folder names made into the 11 bytes of a short name,
// one way for "Add files", folder trees and "New folder" alike:
//   1. The text (UTF-8) becomes one byte per character through the disk's
//      code page (code_pages.h); a character the code page has not got is
//      refused.
//   2. A PC name is then mapped: a-z become A-Z (other characters keep
//      their case), a space becomes "_"; the base before the first dot that
//      is not at position 0 is cut to 8, that dot and what follows to 4
//      characters; without such a dot the whole name is cut to 8. A typed
//      folder name is taken as typed.
//   3. The short name is made from that text (short_name_from_text): a text
//      longer than 8 without a dot within its first 9 is refused ("Must have
//      dot before ext.").
//   4. What cannot stand in a short name is refused, with the reason: "."
//      and ".." as names, control characters (below 0x20, and 0x7F), any of
//      " * + , / : ; < = > ? [ \ ] |, a dot inside the name or extension, a
//      name that begins with a space (also an empty name before a dot).
//   5. A first byte 0xE5 (the mark of a deleted entry) is stored as 0x05;
//      names are read back with 0x05 there as 0xE5 (name_as_read).
#pragma once

#include <string>
#include <string_view>

#include "atari/code_pages.h"
#include "atari/directory.h"
#include "core/result.h"

namespace retrodisk {

// The short name of a PC file or folder (its name without the folder).
Result<ShortName> short_name_of_pc_name(std::string_view pc_name, CodePage page);
// The short name of a folder name typed into "Folder name:" (as typed).
Result<ShortName> short_name_of_typed_text(std::string_view text, CodePage page);

// a-z as A-Z; every other character as it is.
std::string ascii_upper(std::string text);
// True when `name` says the PC name as it is, a-z only in capitals: false
// when the mapping cut it or replaced a character.
bool short_name_keeps(std::string_view pc_name, const ShortName& name, CodePage page);

}  // namespace retrodisk
