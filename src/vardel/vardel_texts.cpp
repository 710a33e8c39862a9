/*
 * Defines the Vardel message texts and builds the Error values the rest of the Vardel code
 * returns. Each Error pairs a text with a caption, an icon and an optional detail. The helper
 * functions fix the caption and icon for each kind of failure, so callers pass only the part that
 * varies: a letter, a name, a count, or the cause of a failed transfer.
 */
#include "vardel/vardel_texts.h"

namespace retrodisk::vardel_texts {

const char* const ACCESS_DENIED = "Access to drive denied";
const char* const CAPTION_ADMIN = "Admin ?";

const char* const NO_PLACE_IN_VARDEL = "No place in vardel!";
const char* const NO_PLACE_IN_CAT = "No place in CAT!";
const char* const CAPTION_SAVE_ERROR = "Save error";
const char* const NAME_EXISTS = "Name already exists!";
const char* const NOT_LAST_FILE = "Not last file!";
const char* const FILE_TOO_LONG = "Too long file!";

const char* const GUESS_GEO_HINT = "Press \"Guess geo.\" to find the geometry the disk was laid out with.";

const char* const CAT_NOT_HERE = "CAT not at this geometry: try Guess geo.";

// The letter becomes the caption "Vardel X". The hint is appended after a space only when it is
// non-empty, so a face with no geometry tool shows the bare text.
Error cat_misplaced(char letter, std::string_view hint) {
    std::string text = "Its CAT is not where this geometry places it (the CAT header found there carries another "
                       "letter or cylinder, or it lies past the end of the disk), so nothing was written.";
    if (!hint.empty()) text += " " + std::string(hint);
    return Error{std::move(text), std::string("Vardel ") + letter, MessageIcon::Warning, {}};
}

// Picks singular or plural by count: 1 gives "Vardel do", while 0 and 2 give "Vardels do".
std::string misplaced_cats(unsigned count) {
    return "The CAT headers of " + std::to_string(count) + (count == 1 ? " Vardel do" : " Vardels do") +
           " not match the table at this geometry: the Vardels are probably laid out with another one.";
}

Error no_vardel_table(std::string_view device, std::string_view holds) {
    std::string text = "It holds no Vardel table";
    // An empty `holds` gives the fixed "(nothing that is recognised)" rather than empty
    // parentheses.
    text += holds.empty() ? " (nothing that is recognised)." : " (it holds: " + std::string(holds) + ").";
    return Error{std::move(text), std::string(device), MessageIcon::Warning, {}};
}

const char* const NOT_GUESSED = "Not guessed.";
std::string files_erased(unsigned count) { return std::to_string(count) + " files erased."; }
std::string guessed(std::uint32_t n) { return std::to_string(n) + " is Sec/tr*Heads "; }
const char* const NO_VARDEL_CHOSEN = "No Vardel chosen.";

const char* const ARE_YOU_SURE = "Are you sure?";
const char* const CAPTION_DATA_LOSS = "DATA LOSS DANGER!";
const char* const PROBABLY_PC_DISK = "Probably PC disk!";
const char* const CAPTION_WARNING = "Warning!";
const char* const INIT_DONE = "Vardels created.";
const char* const CAPTION_INIT_REFUSED = "Init refused";
const char* const VARDELS_PAST_END = "The Vardels run past the end of the disk. Make them smaller (see Free:).";
const char* const CYLINDER_TOO_HIGH = "A Vardel would begin beyond cylinder 65535.";
const char* const CAT_LARGER_THAN_VARDEL = "A Vardel's CAT would be larger than the Vardel.";
const char* const NO_GEOMETRY = "Heads and sectors per track must not be 0.";

const char* const READ_FAILED = "Read from drive failed.";
const char* const WRITE_FAILED = "Write to drive failed.";
const char* const CAPTION_ERROR = "Error";

Error access_denied(std::string detail) {
    return Error{ACCESS_DENIED, CAPTION_ADMIN, MessageIcon::Warning, std::move(detail)};
}

Error save_error(const char* text) { return Error{text, CAPTION_SAVE_ERROR, MessageIcon::Warning, {}}; }

// The caption carries the file's name, so the same text tells which file was refused.
Error named(const char* text, std::string_view name) {
    return Error{text, std::string(name), MessageIcon::Warning, {}};
}

// Keeps the cause's detail when it has one and otherwise its text, so the system's reason survives
// under the generic caption. These transfer failures use the Error icon, while refusals use
// Warning.
Error read_failed(const Error& cause) {
    return Error{READ_FAILED, CAPTION_ERROR, MessageIcon::Error, cause.detail.empty() ? cause.text : cause.detail};
}

Error write_failed(const Error& cause) {
    return Error{WRITE_FAILED, CAPTION_ERROR, MessageIcon::Error, cause.detail.empty() ? cause.text : cause.detail};
}

Error init_refused(const char* text, std::string detail) {
    return Error{text, CAPTION_INIT_REFUSED, MessageIcon::Warning, std::move(detail)};
}

}  // namespace retrodisk::vardel_texts
