/*
 * Bulk byte shuffles over whole images, plus the abort behind checked field access. Words are
 * swapped pair by pair, even-offset bytes are gathered into a half-size buffer, or they are spread
 * back out with zeroed odd bytes. Each loop handles sixteen-byte groups with SSE2 or NEON where
 * the build has them, then a scalar loop carries on from the same index.
 */
#include "core/bytes.h"

#include <cstdio>
#include <cstdlib>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__ARM_NEON)
#include <arm_neon.h>
#endif

namespace retrodisk {

// Declared noreturn: it reports on stderr and aborts, so a bad offset never reaches the indexing.
void byte_range_violation(std::size_t offset, std::size_t width, std::size_t size) {
    std::fprintf(stderr, "internal error: field of %zu bytes at offset %zu outside a buffer of %zu bytes\n", width,
                 offset, size);
    std::abort();
}

// These three run over every byte of an image: sixteen bytes at a time
// where the processor has the vector instructions, then byte by byte.

void swap_words(MutableBytes b) {
    // Rounded down to even: a 7-byte span swaps pairs 0-1, 2-3 and 4-5 and leaves byte 6 where it
    // is.
    const std::size_t n = b.size() & ~std::size_t{1};
    std::uint8_t* p = b.data();
    std::size_t i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        // Shifting each 16-bit lane left and right by 8 and OR-ing the two halves swaps its bytes.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8)));
    }
#elif defined(__ARM_NEON)
    for (; i + 16 <= n; i += 16) vst1q_u8(p + i, vrev16q_u8(vld1q_u8(p + i)));
#endif
    for (; i < n; i += 2) {
        const std::uint8_t t = p[i];
        p[i] = p[i + 1];
        p[i + 1] = t;
    }
}

void take_even_bytes(Bytes wide, MutableBytes narrow) {
    // The last byte read is at 2n-2, so wide needs at least 2n-1 bytes: for n = 3, at least 5. An
    // empty narrow checks a width of 0.
    check_range(wide.size(), 0, narrow.size() * 2 - (narrow.empty() ? 0 : 1));
    const std::uint8_t* in = wide.data();
    std::uint8_t* out = narrow.data();
    std::size_t i = 0;
#if defined(__SSE2__)
    // The low byte of each 16-bit lane is the even byte; packing the lanes
    // keeps the low bytes.
    const __m128i low = _mm_set1_epi16(0x00FF);
    // The 32-byte load stays inside wide even when wide holds just 2n-1 bytes.
    for (; 2 * i + 32 <= wide.size() && i + 16 <= narrow.size(); i += 16) {
        const __m128i a = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * i)), low);
        const __m128i c = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * i + 16)), low);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(a, c));
    }
#elif defined(__ARM_NEON)
    for (; 2 * i + 32 <= wide.size() && i + 16 <= narrow.size(); i += 16) vst1q_u8(out + i, vld2q_u8(in + 2 * i).val[0]);
#endif
    for (; i < narrow.size(); ++i) out[i] = in[2 * i];
}

void spread_to_even_bytes(Bytes narrow, MutableBytes wide) {
    check_range(wide.size(), 0, narrow.size() * 2);
    const std::uint8_t* in = narrow.data();
    std::uint8_t* out = wide.data();
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= narrow.size(); i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i + 16), _mm_unpackhi_epi8(v, zero));
    }
#elif defined(__ARM_NEON)
    for (; i + 16 <= narrow.size(); i += 16) vst2q_u8(out + 2 * i, uint8x16x2_t{{vld1q_u8(in + i), vdupq_n_u8(0)}});
#endif
    for (; i < narrow.size(); ++i) {
        out[2 * i] = in[i];
        out[2 * i + 1] = 0;
    }
}

}  // namespace retrodisk
