// "Seek P" as the window first did it, reading and testing one sector at a
// time: the reference the chunked search is compared with, in the tests
// and in the fuzz target.
#pragma once

#include <cstdint>
#include <vector>

#include "atari/partition_search.h"

namespace retrodisk::testing {

struct SeekReference {
    std::vector<FoundPartition> rows;  // every row, without the table's limit of 24
    int colons = 0;                    // the colons after the first one
};

// Searches raw sectors 0 .. count - 1 of `disk`; sectors past its bytes
// read as zeros (a sparse file or a fake drive), and none of them can be
// a boot sector, so the search over them costs nothing.
SeekReference reference_search(const std::vector<std::uint8_t>& disk, std::uint64_t count);

}  // namespace retrodisk::testing
