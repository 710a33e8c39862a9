#include "core/bytes.h"

#include <cstdio>
#include <cstdlib>

namespace retrodisk {

void byte_range_violation(std::size_t offset, std::size_t width, std::size_t size) {
    std::fprintf(stderr, "internal error: field of %zu bytes at offset %zu outside a buffer of %zu bytes\n", width,
                 offset, size);
    std::abort();
}

void swap_words(MutableBytes b) {
    const std::size_t pairs = b.size() / 2;
    std::uint8_t* p = b.data();
    for (std::size_t i = 0; i < pairs; ++i, p += 2) {
        const std::uint8_t t = p[0];
        p[0] = p[1];
        p[1] = t;
    }
}

void take_even_bytes(Bytes wide, MutableBytes narrow) {
    check_range(wide.size(), 0, narrow.size() * 2 - (narrow.empty() ? 0 : 1));
    for (std::size_t i = 0; i < narrow.size(); ++i) narrow[i] = wide[2 * i];
}

void spread_to_even_bytes(Bytes narrow, MutableBytes wide) {
    check_range(wide.size(), 0, narrow.size() * 2);
    for (std::size_t i = 0; i < narrow.size(); ++i) {
        wide[2 * i] = narrow[i];
        wide[2 * i + 1] = 0;
    }
}

}  // namespace retrodisk
