// The lines the Vardel browser and the command line show.
#pragma once

#include <string>

#include "vardel/vardel_format.h"

namespace retrodisk {

// "A:  15360 KB": letter, colon, two spaces, the size in KB.
std::string vardel_list_line(const VardelEntry& entry, const VardelTable& table);

// A CAT line in its columns: 0-14 the name, 17 "B" (program) or "C", from
// 19 parameter 1 padded to column 23, 24 ",", from 25 the data length.
std::string cat_line(const CatEntry& entry);

// "Used: N KB, Free: M KB" of a CAT.
std::string used_free_line(const Cat& cat, const VardelTable& table);

// A byte as the lines show it: printable ASCII as itself, others as "?".
char shown_char(std::uint8_t byte);

}  // namespace retrodisk
