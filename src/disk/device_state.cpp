/*
 * Names image formats and content kinds, builds numbered physical drive paths, and converts drive
 * product names between strings and fixed 30-character arrays.
 */
#include "disk/device_state.h"

#include <algorithm>

namespace retrodisk {

const char* image_format_name(ImageFormat format) {
    switch (format) {
        case HDF: return "hdf";
        case HDF256: return "hdf256";
        case RAW: break;
    }
    // Values outside the enum also fall through to "raw".
    return "raw";
}

const char* content_kind_name(ContentKind kind) {
    switch (kind) {
        case CONTENT_DOS_MBR: return "CONTENT_DOS_MBR";
        case CONTENT_VARDEL: return "CONTENT_VARDEL";
        case CONTENT_GEMDOS: return "CONTENT_GEMDOS";
        case CONTENT_FAT16: return "CONTENT_FAT16";
        case CONTENT_UNKNOWN: break;
    }
    return "CONTENT_UNKNOWN";
}

// Appends one character, so n must be 0 to 9; n = 3 gives "\\.\PhysicalDrive3".
std::string physical_drive_path(int n) { return std::string("\\\\.\\PhysicalDrive") + static_cast<char>('0' + n); }

std::string product_text(const DriveProduct& product) {
    // With no zero byte, all 30 characters are taken.
    const auto end = std::find(product.begin(), product.end(), '\0');
    return std::string(product.begin(), end);
}

DriveProduct make_product(const std::string& text) {
    DriveProduct p{};
    // A longer text is cut to 30 characters; a shorter one keeps p's zero padding.
    std::copy_n(text.begin(), std::min(text.size(), p.size()), p.begin());
    return p;
}

}  // namespace retrodisk
