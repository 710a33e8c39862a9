// Compile-time pins of the integer widths that cross the sector seam.
//
// The Windows program is a 32-bit build, where std::size_t and long are
// 32 bits wide, and it cannot be run on the machines that test it. What
// would wrap there is pinned here instead, so the 32-bit build fails to
// compile rather than wrap at 2 or 4 GiB: byte offsets and device sizes,
// sector numbers and counts and the byte counts of the imaging results are
// 64-bit wherever they cross the seam. Transfer lengths stay std::size_t: they are
// the size of a buffer in memory.
#pragma once

#include <cstdint>
#include <type_traits>

#include "disk/block_device.h"
#include "disk/device_state.h"
#include "disk/device_wrappers.h"
#include "disk/hdf.h"
#include "disk/imaging.h"
#include "disk/sector_access.h"

#ifndef _WIN32
#include <sys/types.h>
#endif

namespace retrodisk::width_pins {

template <class F>
struct first_parameter;
template <class R, class C, class P, class... Rest>
struct first_parameter<R (C::*)(P, Rest...)> {
    using type = P;
};
template <class F>
using first_parameter_t = typename first_parameter<F>::type;

// Byte offsets into a device and its size.
static_assert(std::is_same_v<first_parameter_t<decltype(&BlockDevice::read_at)>, std::uint64_t>);
static_assert(std::is_same_v<first_parameter_t<decltype(&BlockDevice::write_at)>, std::uint64_t>);
static_assert(std::is_same_v<decltype(std::declval<BlockDevice&>().size()), Result<std::uint64_t>>);
static_assert(std::is_same_v<decltype(LogicalLayout::data_offset), std::uint64_t>);

// Sector numbers at the seam and the number of sectors a device holds.
static_assert(std::is_same_v<first_parameter_t<decltype(&SectorView::read)>, std::uint64_t>);
static_assert(std::is_same_v<first_parameter_t<decltype(&SectorView::write)>, std::uint64_t>);
static_assert(std::is_same_v<decltype(std::declval<SectorView&>().count()), Result<std::uint64_t>>);

// The first sector of the span the main window reads or writes. (The span
// the tool dialogs hand back is pinned beside its struct, dialogs/dialog_handback.h.)
static_assert(std::is_same_v<decltype(DeviceState::start_sector), std::int64_t>);

// Sector counts of images and spans: a file or drive of 2^32 sectors and
// more is counted whole.
static_assert(std::is_same_v<decltype(DeviceState::sector_count), std::uint64_t>);
static_assert(std::is_same_v<decltype(HdfInfo::sector_count), std::uint64_t>);
static_assert(std::is_same_v<decltype(ImageProbe::sector_count), std::uint64_t>);
static_assert(std::is_same_v<decltype(ReadRequest::sector_count), std::uint64_t>);
static_assert(std::is_same_v<decltype(WriteRequest::sector_count), std::uint64_t>);

// Byte counts of the imaging results (a 4 GiB read counts 2^32 bytes and more).
static_assert(std::is_same_v<decltype(ImagingOutcome::bytes), std::uint64_t>);
static_assert(std::is_same_v<decltype(ImagingOutcome::header_bytes), std::uint64_t>);

// A full 32-bit sector count times the sector size fits the offsets.
static_assert(std::uint64_t{0xFFFFFFFFu} * PHYSICAL_SECTOR / PHYSICAL_SECTOR == 0xFFFFFFFFu);

#ifndef _WIN32
// pread and pwrite take 64-bit offsets (_FILE_OFFSET_BITS=64 on 32-bit systems).
static_assert(sizeof(off_t) == 8, "build with _FILE_OFFSET_BITS=64");
#endif

}  // namespace retrodisk::width_pins
