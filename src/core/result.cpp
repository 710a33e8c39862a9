/*
 * Joins an Error into one line, e.g. "Read: failed (x)", leaving out an empty caption or detail.
 */
#include "core/result.h"

namespace retrodisk {

std::string Error::describe() const {
    std::string out = caption.empty() ? text : caption + ": " + text;
    if (!detail.empty()) out += " (" + detail + ")";
    return out;
}

}  // namespace retrodisk
