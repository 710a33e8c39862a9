// Dialog 201, "Disk initialization - creating Vardels".
#pragma once

#include <memory>

#include "dialogs/dialog_handback.h"
#include "disk/device_state.h"
#include "platform/drives.h"
#include "ui/dialog_ui.h"

namespace retrodisk {

// A new Vardel layout written is handed back through `handback`.
std::unique_ptr<ui::DialogController> make_vardel_init(DeviceState& state, DialogHandback& handback,
                                                       DriveAccess& drives);

}  // namespace retrodisk
