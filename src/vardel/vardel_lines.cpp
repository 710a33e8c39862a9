/*
 * Builds the display lines for the Vardel list, a CAT listing and the used/free summary. Raw
 * letter and name bytes pass through shown_char, so control and high bytes show as "?", and sizes
 * go through the table's unit-to-KB conversion.
 */
#include "vardel/vardel_lines.h"

namespace retrodisk {

char shown_char(std::uint8_t byte) { return byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '?'; }

std::string vardel_list_line(const VardelEntry& entry, const VardelTable& table) {
    std::string line(1, shown_char(entry.letter));
    line += ":  " + std::to_string(table.units_kb(entry.size_units)) + " KB";
    return line;
}

std::string cat_line(const CatEntry& entry) {
    std::string line;
    for (std::uint8_t b : entry.name) line += shown_char(b);
    line += "  ";
    line += entry.type == 0 ? 'B' : 'C';
    line += ' ';
    std::string p1 = std::to_string(entry.param1);
    // Pads parameter 1 to five characters so the comma falls in the same column on every line.
    p1.resize(5, ' ');
    line += p1 + "," + std::to_string(entry.length);
    return line;
}

std::string used_free_line(const Cat& cat, const VardelTable& table) {
    return "Used: " + std::to_string(table.units_kb(cat.used_units())) + " KB, Free: " +
           std::to_string(table.units_kb(cat.free_units())) + " KB";
}

}  // namespace retrodisk
