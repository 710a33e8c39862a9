// Dialog 155, "Vardel DoS br.".
#pragma once

#include <memory>

#include "dialogs/dialog_handback.h"
#include "dialogs/vardel_browser_session.h"
#include "disk/device_state.h"
#include "platform/drives.h"
#include "ui/dialog_ui.h"

namespace retrodisk {

// `memory` outlives the dialog (prefixes, counters, the current Vardel);
// `transfer` does "Save sel." and "PC > Var.".
// A span or a guessed geometry goes back to the main window through `handback`.
std::unique_ptr<ui::DialogController> make_vardel_browser(DeviceState& state, DialogHandback& handback,
                                                          DriveAccess& drives, VardelBrowserMemory& memory,
                                                          VardelFileTransfer& transfer);

}  // namespace retrodisk
