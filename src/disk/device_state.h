// The selected Device and the imaging settings an operation works with.
//
// The main window keeps one as long as it lives (its edit fields and radio
// buttons are the visible side of it, copied in when an operation starts);
// the command line fills one per command through the same door
// (disk/device_door.h).
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace retrodisk {

enum ImageFormat : std::int32_t { RAW = 0, HDF = 1, HDF256 = 2 };

enum ContentKind : std::int32_t {
    CONTENT_UNKNOWN = 0,  // nothing recognised, or PLUSIDEDOS
    CONTENT_DOS_MBR = 1,
    CONTENT_VARDEL = 4,
    CONTENT_GEMDOS = 11,  // plain or byte-swapped
    CONTENT_FAT16 = 13,
};

constexpr std::int32_t DEVICE_IMAGE_FILE = 99;
constexpr std::int32_t DEVICE_NONE = 111;
// A drive reached by its path that detection does not number (the command
// line's "/dev/sdb1"); what it holds is checked through `holding_drive`.
constexpr std::int32_t DEVICE_UNLISTED_DRIVE = 98;
constexpr int DRIVE_COUNT = 10;
constexpr std::size_t DRIVE_PRODUCT_CHARS = 30;
constexpr std::size_t DEVICE_PATH_CHARS = 260;

using DriveProduct = std::array<char, DRIVE_PRODUCT_CHARS>;

struct DeviceState {
    std::int32_t device_number = DEVICE_NONE;
    // The image file, or the path of the drive as detection listed it when
    // it was selected; at most DEVICE_PATH_CHARS characters.
    std::string device_path;
    // For an unlisted drive that is a part of a listed one, that drive's number.
    std::int32_t holding_drive = DEVICE_NONE;
    ImageFormat image_format = RAW;
    std::uint32_t data_offset = 0;
    // "SWAP L/H": the two bytes of each word swapped as sectors are copied.
    bool swap_bytes_on_copy = false;
    // The recognition found an Atari root sector stored with its words swapped.
    bool gemdos_swapped = false;
    ContentKind content_kind = CONTENT_UNKNOWN;
    std::int32_t heads = 8;
    std::int32_t cylinders = 1;
    std::int32_t sectors_per_track = 32;
    std::int64_t start_sector = 0;
    std::uint64_t sector_count = 1;
    // The selected listed drive's size (0 for an image file or a drive
    // detection does not list): what the "Probably PC disk!" questions weigh.
    std::uint64_t listed_sectors = 0;

    bool is_listed_drive() const { return device_number >= 0 && device_number < DRIVE_COUNT; }
    bool is_drive() const { return is_listed_drive() || device_number == DEVICE_UNLISTED_DRIVE; }
    bool is_image_file() const { return device_number == DEVICE_IMAGE_FILE; }
    bool is_none() const { return !is_drive() && !is_image_file(); }
};

// A count kept in a 32-bit field: the largest value when it does not fit.
constexpr std::uint32_t saturate_32(std::uint64_t count) {
    return count > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<std::uint32_t>(count);
}

const char* image_format_name(ImageFormat format);    // "raw", "hdf", "hdf256"
const char* content_kind_name(ContentKind kind);      // "CONTENT_GEMDOS", ...

// The drive path of drive n: "\\.\PhysicalDrive" and the digit.
std::string physical_drive_path(int n);

// A text of at most 30 characters, cut at the first zero byte.
std::string product_text(const DriveProduct& product);
DriveProduct make_product(const std::string& text);

}  // namespace retrodisk
