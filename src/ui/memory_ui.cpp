/*
 * Stands in for a dialog window in memory: each DialogUi call stores its effect in public maps and
 * logs, or takes the next scripted answer, so a test can drive a controller and inspect the
 * result. Lists are ListBox records, created empty on first use of an id; insert and delete shift
 * lines, selection flags and caret together. run_modal gives each modal dialog a MemoryUi of its
 * own, kept in modal_dialogs for later checks.
 */
#include "ui/memory_ui.h"

#include <algorithm>
#include <cctype>

namespace retrodisk::ui {
namespace {

// The order of a sorted list box: case does not count.
bool sorts_before(std::string_view a, std::string_view b) {
    // Compares char by char after tolower, cast to unsigned char so bytes above 127 stay valid
    // arguments; "apple" sorts before "Banana".
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

// The answers in button order; a request's default_button indexes this list, and Ok alone gives
// just Ok.
std::vector<Answer> answers_of(Buttons buttons) {
    switch (buttons) {
        case Buttons::OkCancel: return {Answer::Ok, Answer::Cancel};
        case Buttons::YesNo: return {Answer::Yes, Answer::No};
        case Buttons::YesNoCancel: return {Answer::Yes, Answer::No, Answer::Cancel};
        case Buttons::Ok: break;
    }
    return {Answer::Ok};
}

constexpr int COMMAND_CANCEL = 2;

}  // namespace

MemoryUi::MemoryUi(std::set<int> sorted_lists) : sorted_lists_(std::move(sorted_lists)) {}

void MemoryUi::set_text(int id, std::string_view text) { texts[id] = std::string(text); }

std::string MemoryUi::text(int id) {
    const auto it = texts.find(id);
    return it == texts.end() ? std::string() : it->second;
}

void MemoryUi::set_checked(int id, bool checked) { checks[id] = checked; }

bool MemoryUi::checked(int id) {
    const auto it = checks.find(id);
    return it != checks.end() && it->second;
}

void MemoryUi::enable(int id, bool on) { enabled[id] = on; }

// A fresh ListBox: no lines, caret -1, top 0.
void MemoryUi::list_reset(int id) { lists[id] = ListBox{}; }

int MemoryUi::list_add(int id, std::string_view line) {
    ListBox& box = list(id);
    auto at = box.lines.end();
    // upper_bound puts the line after every line equal to it ignoring case, so equal lines keep
    // their arrival order: adding "B" to {"a", "c"} gives index 1. Unsorted lists append.
    if (sorted_lists_.count(id) != 0)
        at = std::upper_bound(box.lines.begin(), box.lines.end(), line,
                              [](std::string_view a, const std::string& b) { return sorts_before(a, b); });
    const int index = static_cast<int>(at - box.lines.begin());
    list_insert(id, index, line);
    return index;
}

void MemoryUi::list_insert(int id, int index, std::string_view line) {
    ListBox& box = list(id);
    // An index out of range appends: -1 on three lines becomes 3.
    if (index < 0 || index > static_cast<int>(box.lines.size())) index = static_cast<int>(box.lines.size());
    box.lines.insert(box.lines.begin() + index, std::string(line));
    box.selected.insert(box.selected.begin() + index, false);
    // The caret follows its line: with caret 2, inserting at 2 makes it 3. A caret of -1 stays.
    if (box.caret >= index) ++box.caret;
}

void MemoryUi::list_delete(int id, int index) {
    if (!valid_index(id, index)) return;
    ListBox& box = list(id);
    box.lines.erase(box.lines.begin() + index);
    box.selected.erase(box.selected.begin() + index);
    // A caret past the deleted line moves up with it; one left beyond the new end moves to the
    // last line. Caret 2 of three lines, delete 2: two lines left, caret 1. Deleting the only line
    // leaves caret -1.
    if (box.caret > index || box.caret >= static_cast<int>(box.lines.size())) --box.caret;
}

// list() goes through operator[], so asking about an unknown id creates it empty and answers 0.
int MemoryUi::list_count(int id) { return static_cast<int>(list(id).lines.size()); }

std::string MemoryUi::list_text(int id, int index) {
    return valid_index(id, index) ? list(id).lines[static_cast<std::size_t>(index)] : std::string();
}

int MemoryUi::list_caret(int id) { return list(id).caret; }

void MemoryUi::list_set_caret(int id, int index) {
    if (valid_index(id, index)) list(id).caret = index;
}

void MemoryUi::list_select(int id, int index) {
    ListBox& box = list(id);
    // Every flag is cleared before the index check, so an invalid index such as -1 deselects all
    // and leaves the caret where it was.
    std::fill(box.selected.begin(), box.selected.end(), false);
    if (!valid_index(id, index)) return;
    box.selected[static_cast<std::size_t>(index)] = true;
    box.caret = index;
}

std::vector<int> MemoryUi::list_selected(int id) {
    std::vector<int> out;
    const ListBox& box = list(id);
    for (std::size_t i = 0; i < box.selected.size(); ++i)
        if (box.selected[i]) out.push_back(static_cast<int>(i));
    return out;
}

void MemoryUi::list_set_selected(int id, int index, bool selected) {
    if (valid_index(id, index)) list(id).selected[static_cast<std::size_t>(index)] = selected;
}

void MemoryUi::list_select_range(int id, int first, int last, bool selected) {
    // Ends may come in either order and are clipped to the list: (5, -2) on three lines selects 0
    // to 2.
    if (first > last) std::swap(first, last);
    for (int i = std::max(first, 0); i <= last && i < list_count(id); ++i) list_set_selected(id, i, selected);
}

int MemoryUi::list_top(int id) { return list(id).top; }

void MemoryUi::list_set_top(int id, int index) {
    if (valid_index(id, index)) list(id).top = index;
}

void MemoryUi::set_picture(int id, int bitmap) {
    pictures[id] = bitmap;
    picture_log[id].push_back(bitmap);
}

Answer MemoryUi::message_box(const MessageBoxRequest& ask) {
    message_boxes.push_back(ask);
    if (!answers.empty()) {
        const Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    const auto choices = answers_of(ask.buttons);
    // The default is clamped into the choices: YesNo with default 5 answers No; a negative default
    // gives the first button.
    const auto at = static_cast<std::size_t>(std::clamp(ask.default_button, 0, static_cast<int>(choices.size()) - 1));
    return choices[at];
}

std::vector<std::string> MemoryUi::file_dialog(const FileDialogRequest& ask) {
    file_dialogs.push_back(ask);
    if (file_results.empty()) return {};
    auto result = std::move(file_results.front());
    file_results.pop_front();
    return result;
}

std::optional<std::string> MemoryUi::folder_dialog(const std::string& title) {
    folder_dialogs.push_back(title);
    if (folder_results.empty()) return std::nullopt;
    auto result = std::move(folder_results.front());
    folder_results.pop_front();
    return result;
}

void MemoryUi::set_cursor(Cursor c) {
    cursor = c;
    cursor_log.push_back(c);
}

void MemoryUi::progress_set(int position) {
    progress_position = position;
    progress_steps = 0;
    progress_sets.push_back(position);
}

void MemoryUi::progress_step() {
    ++progress_steps;
    // The bar's range is 0..49; a step past the end wraps to 0 as the
    // common control does.
    progress_position = progress_position >= 49 ? 0 : progress_position + 1;
}

bool MemoryUi::poll_right_click() {
    const int poll = ++polls;
    // Polls are counted from 1; the poll that reports the right click skips during_poll, and every
    // poll records a Wait cursor.
    const bool right_click = poll == right_click_at_poll;
    if (!right_click && during_poll) during_poll(poll);
    set_cursor(Cursor::Wait);
    return right_click;
}

int MemoryUi::run_modal(int template_id, DialogController& controller) {
    modal_templates.push_back(template_id);
    const auto sorted = modal_sorted_lists.find(template_id);
    // Each dialog is held by unique_ptr, so the reference taken below stays valid when nested
    // dialogs grow the vector.
    modal_dialogs.push_back(
        std::make_unique<MemoryUi>(sorted == modal_sorted_lists.end() ? std::set<int>{} : sorted->second));
    MemoryUi& dialog = *modal_dialogs.back();
    controller.on_init(dialog);
    // A dialog ended during on_init returns its code without being played.
    if (dialog.ended_with) return *dialog.ended_with;
    if (play_modal) return play_modal(template_id, controller, dialog);
    controller.command(dialog, COMMAND_CANCEL, 0);
    // If the controller does not end the dialog on Cancel, the answer is still 2.
    return dialog.ended_with.value_or(COMMAND_CANCEL);
}

void MemoryUi::choose_line(DialogController& controller, int id, int index) {
    list_select(id, index);
    controller.command(*this, id, NOTIFY_SELCHANGE);
}

int MemoryUi::find_line(int id, std::string_view prefix) {
    const ListBox& box = list(id);
    for (std::size_t i = 0; i < box.lines.size(); ++i)
        if (box.lines[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
    return -1;
}

}  // namespace retrodisk::ui
