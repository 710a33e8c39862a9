// The texts that the system's file dialogs take and give back, in UTF-16
// (wide) form: the filter list going in, the chosen paths coming out.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace retrodisk::ui {

// Description and pattern pairs, each ended by a NUL, the whole list ended by
// one more NUL: {"Hdf Files (*.hdf)", "*.hdf"} -> "Hdf Files (*.hdf)\0*.hdf\0\0".
std::wstring filter_text(const std::vector<std::pair<std::wstring, std::wstring>>& filters);

// The paths in a file dialog's answer: NUL-separated parts up to an empty
// part or the end of `buffer`. One part is a full path; several parts are a
// folder followed by the names chosen in it (several files, explorer style).
std::vector<std::wstring> chosen_paths(std::wstring_view buffer);

}  // namespace retrodisk::ui
