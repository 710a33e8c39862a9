// The run-length coding of .z80 memory.
//
//   ED ED n v   v repeated n times (n = 0: nothing)
//   ED x        ED, then x (x not ED)
//   b           b itself
//
// Decoding reads only the bytes it is given. An ED that is the last byte of
// its input is output alone (writers end a page with a lone ED that way).
#pragma once

#include <cstddef>

#include "core/bytes.h"

namespace retrodisk::zx {

struct RleDecoded {
    std::size_t consumed = 0;  // input bytes read
    std::size_t produced = 0;  // output bytes written (at most the goal)
    bool reached_goal = false; // false: the input ended first
};

// Decodes `in` into `out` until out.size() bytes are produced (a last run
// that passes the goal is cut there) or the input ends; a run whose count
// or value lies past the input ends it too, unread.
RleDecoded rle_decode(Bytes in, MutableBytes out);

}  // namespace retrodisk::zx
