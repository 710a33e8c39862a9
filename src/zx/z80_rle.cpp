/*
 * Expands .z80 run-length data into a fixed-size output, stopping at whichever comes first: the
 * output filled or the input used up.
 */
#include "zx/z80_rle.h"

namespace retrodisk::zx {

RleDecoded rle_decode(Bytes in, MutableBytes out) {
    RleDecoded r;
    const std::size_t goal = out.size();
    auto emit = [&](std::uint8_t b) {
        if (r.produced < goal) out[r.produced++] = b;
    };
    std::size_t pos = 0;
    while (r.produced < goal && pos < in.size()) {
        const std::uint8_t b = in[pos];
        // A lone trailing ED cannot start a pair, so it is output as itself.
        if (b != 0xED || pos + 1 == in.size()) {
            emit(b);
            pos += 1;
        } else if (in[pos + 1] == 0xED) {
            // Stopping here leaves `pos` at the run, so `consumed` excludes its partial bytes.
            if (pos + 4 > in.size()) break;  // the run's count or value is missing
            const std::uint8_t n = in[pos + 2];
            const std::uint8_t v = in[pos + 3];
            for (int i = 0; i < n; ++i) emit(v);
            pos += 4;
        } else {
            emit(0xED);
            emit(in[pos + 1]);
            pos += 2;
        }
    }
    r.consumed = pos;
    r.reached_goal = r.produced == goal;
    return r;
}

}  // namespace retrodisk::zx
