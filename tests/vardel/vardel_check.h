// What a Vardel disk must look like after any operation, failed or not:
// every CAT header matches its table entry and its slots, the files lie
// one after the other inside their Vardel, and used and free add up.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "vardel/vardel_volume.h"

namespace retrodisk::testing {

// The first thing wrong with the disk, or "" when it reads back consistent.
inline std::string vardel_findings(SectorView& sectors, std::uint32_t sectors_per_cylinder) {
    VardelVolume volume(sectors, sectors_per_cylinder);
    if (auto loaded = volume.load_table(); !loaded) return "the table cannot be read";
    for (int k = 0; k < VARDEL_COUNT; ++k) {
        const VardelEntry& e = volume.table().entries[static_cast<std::size_t>(k)];
        if (e.cat_sectors == 0) continue;
        const std::string v = std::string("Vardel ") + vardel_letter(k) + ": ";
        auto cat = volume.read_cat(k);
        if (!cat) return v + "its CAT cannot be read";
        const CatHeader h = cat->header();
        if (h.letter != e.letter || h.cat_sectors != e.cat_sectors || h.size_units != e.size_units ||
            h.first_cylinder != e.first_cylinder)
            return v + "the CAT header does not match the table";
        const std::uint32_t S = volume.table().sectors_per_unit();
        if (h.first_data_unit != (e.cat_sectors + S - 1) / S) return v + "first data unit " + std::to_string(h.first_data_unit);
        const std::vector<CatEntry> files = cat->files();
        for (std::uint32_t s = static_cast<std::uint32_t>(files.size()); s < cat->slot_count(); ++s)
            if (cat->slot_used(s)) return v + "slot " + std::to_string(s) + " is used after a free one";
        // The files one after the other from the first data unit, no gap, no overlap.
        std::uint32_t next = h.first_data_unit;
        for (const CatEntry& f : files) {
            if (f.first_unit != next)
                return v + name_text(f.name) + " starts at unit " + std::to_string(f.first_unit) + ", not " +
                       std::to_string(next);
            next += f.units;
        }
        if (next != h.next_free_unit)
            return v + "the header's next free unit is " + std::to_string(h.next_free_unit) + ", the files end at " +
                   std::to_string(next);
        if (next > h.size_units) return v + "the files run past the Vardel";
        if (cat->used_units() + cat->free_units() != h.size_units - cat->data_start_for_figures())
            return v + "used and free do not add up";
    }
    return {};
}

}  // namespace retrodisk::testing
