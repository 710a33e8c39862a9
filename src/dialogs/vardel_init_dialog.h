// Dialog 201, "Disk initialization - creating Vardels".
#pragma once

#include <memory>

#include "disk/device_state.h"
#include "platform/drives.h"
#include "ui/dialog_ui.h"

namespace retrodisk {

std::unique_ptr<ui::DialogController> make_vardel_init(DeviceState& state, DriveAccess& drives);

}  // namespace retrodisk
