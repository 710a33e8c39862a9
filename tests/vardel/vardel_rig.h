// A Vardel disk in memory for tests, in each of the ways the program meets
// one: a RAW image (512-byte form), an HDF 256 image file (256 bytes packed
// after the header) and a drive in halved mode (256 bytes in the even
// positions of 512-byte sectors).
#pragma once

#include <memory>
#include <string>

#include "disk/block_device.h"
#include "disk/sector_access.h"
#include "vardel/vardel_format.h"
#include "vardel/vardel_volume.h"

namespace retrodisk::testing {

enum class DiskForm { Raw512, Hdf256File, Halved256Drive };

inline const char* form_name(DiskForm f) {
    switch (f) {
        case DiskForm::Raw512: return "RAW 512";
        case DiskForm::Hdf256File: return "HDF 256 file";
        case DiskForm::Halved256Drive: return "halved drive";
    }
    return "?";
}

struct VardelRig {
    VardelRig(DiskForm disk_form, std::uint64_t logical_sectors) : form(disk_form) {
        const bool is_drive = disk_form == DiskForm::Halved256Drive;
        const ImageFormat format = form == DiskForm::Raw512 ? RAW : HDF256;
        const std::uint64_t bytes = form == DiskForm::Raw512         ? logical_sectors * 512
                                    : form == DiskForm::Hdf256File ? 128 + logical_sectors * 256
                                                                   : logical_sectors * 512;
        device = std::make_unique<MemoryDevice>(static_cast<std::size_t>(bytes));
        device->set_fixed_size(true);
        logical = std::make_unique<LogicalSectors>(*device, logical_layout(is_drive, format, 128));
    }
    std::uint32_t sector_size() const { return form == DiskForm::Raw512 ? 512 : 256; }
    SectorView& sectors() { return logical->sectors(); }

    DiskForm form;
    std::unique_ptr<MemoryDevice> device;
    std::unique_ptr<LogicalSectors> logical;
};

// A table with Vardels A, B, C ... placed one after the other from
// `first_cylinder`, each `cylinders` long with `cat_sectors` CAT sectors.
inline VardelTable simple_table(std::uint32_t sector_size, bool big, std::uint32_t sectors_per_cylinder,
                                int vardels, std::uint16_t first_cylinder, std::uint16_t cylinders,
                                std::uint8_t cat_sectors) {
    VardelTable t;
    t.sector_size = sector_size;
    t.big_sectors = big;
    for (int k = 0; k < VARDEL_COUNT; ++k) {
        VardelEntry& e = t.entries[static_cast<std::size_t>(k)];
        e.letter = static_cast<std::uint8_t>(vardel_letter(k));
        if (k >= vardels) continue;
        e.first_cylinder = static_cast<std::uint16_t>(first_cylinder + k * cylinders);
        e.cat_sectors = cat_sectors;
        const std::uint32_t units = cylinders * sectors_per_cylinder / t.sectors_per_unit();
        e.size_units = static_cast<std::uint16_t>(units > 65535 ? 65535 : units);
    }
    return t;
}

inline NewVardelFile bytes_file(const std::string& name, std::uint16_t length, Bytes data = {}) {
    NewVardelFile f;
    f.type = 3;
    f.name = vardel_name(name);
    f.length = length;
    f.param1 = 16384;
    f.data_bytes = length;
    f.data = data;
    return f;
}

}  // namespace retrodisk::testing
