// The controllers of the three tool dialogs, one factory each, defined
// beside the format each dialog shows (src/vardel, src/atari).
#pragma once

#include <memory>

#include "disk/device_state.h"
#include "platform/drives.h"
#include "ui/dialog_ui.h"

namespace retrodisk {

struct VardelBrowserMemory;
class VardelFileTransfer;

// Dialog 155, "Vardel DoS br.". `memory` outlives the dialog (prefixes,
// counters, the current Vardel); `transfer` does "Save sel." and "PC > Var.".
std::unique_ptr<ui::DialogController> make_vardel_browser(DeviceState& state, DriveAccess& drives,
                                                          VardelBrowserMemory& memory, VardelFileTransfer& transfer);
// Dialog 201, "Disk initialization - creating Vardels".
std::unique_ptr<ui::DialogController> make_vardel_init(DeviceState& state, DriveAccess& drives);
// Dialog 301, the GemDos browser.
std::unique_ptr<ui::DialogController> make_gemdos_browser(DeviceState& state, DriveAccess& drives);

}  // namespace retrodisk
