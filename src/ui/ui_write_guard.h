// The write guard in the windows: the one guard of disk/device_door.h with
// its question asked in a message box and its refusal shown in one.
#pragma once

#include <optional>
#include <string>

#include "disk/device_door.h"
#include "ui/dialog_ui.h"

namespace retrodisk::ui {

// Asks before a drive with a mounted volume: OK/Cancel, Cancel the default.
class UiWriteQuestions final : public WriteQuestions {
public:
    explicit UiWriteQuestions(DialogUi& ui) : ui_(ui) {}
    bool write_to_mounted_drive(const std::string& caption) override;

private:
    DialogUi& ui_;
};

// Passes the guard for a write headed `caption`: the permit, or nothing
// after the refusal was shown (a question answered Cancel shows nothing).
std::optional<WritePermit> pass_write_guard_in_window(DialogUi& ui, const DeviceState& state, DriveAccess& drives,
                                                      const std::string& caption);

}  // namespace retrodisk::ui
