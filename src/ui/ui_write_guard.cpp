/*
 * Runs the shared write guard with its mounted-drive question asked in a message box, and turns
 * the guard's outcome into an optional permit.
 */
#include "ui/ui_write_guard.h"

#include "disk/disk_texts.h"

namespace retrodisk::ui {

bool UiWriteQuestions::write_to_mounted_drive(const std::string& caption) {
    return confirm(ui_, disk_texts::MOUNTED_DRIVE_QUESTION, caption, MessageIcon::Warning);
}

std::optional<WritePermit> pass_write_guard_in_window(DialogUi& ui, const DeviceState& state, DriveAccess& drives,
                                                      const std::string& caption) {
    UiWriteQuestions questions(ui);
    auto outcome = pass_write_guard(state, drives, caption, questions);
    if (auto* permit = std::get_if<WritePermit>(&outcome)) return *permit;
    const WriteRefusal& refusal = std::get<WriteRefusal>(outcome);
    // A declined question means the user chose Cancel, so only the other refusals show their
    // error.
    if (!refusal.declined) show_error(ui, refusal.error);
    return std::nullopt;
}

}  // namespace retrodisk::ui
