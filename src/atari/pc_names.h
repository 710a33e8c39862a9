// Names of directory entries as PC files and folders.
#pragma once

#include <string>

#include "atari/directory.h"

namespace retrodisk {

// The PC name of an entry: its dotted name (name up to the first space, "."
// and the extension up to its first space when not blank), made safe for
// every PC file system: characters a file name cannot hold (/ \ : * ? " < >
// | and control characters) become "_", as does a name that is empty, "."
// or ".."; names Windows keeps for devices (CON, PRN, AUX, NUL, COM1-COM9,
// LPT1-LPT9, with or without an extension) get a leading "_". The name is
// read as short names are (a first byte 0x05 stands for 0xE5) and bytes from
// 0x80 up through the volume's code page. The result is UTF-8 and never
// leaves the folder it is created in.
std::string pc_name(const ShortName& name, CodePage page);

}  // namespace retrodisk
