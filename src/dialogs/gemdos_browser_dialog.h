// Dialog 301, "GemDos, FAT16, BigDOS file browse, transfer & partition
// extract": the controller, with the writing side given as a hook.
#pragma once

#include <memory>

#include "dialogs/dialog_handback.h"
#include "dialogs/gemdos_write_actions.h"
#include "disk/device_state.h"
#include "platform/drives.h"
#include "ui/dialog_ui.h"

namespace retrodisk {

// A chosen partition's span goes back to the main window through `handback`.
// With the writing side the program uses.
std::unique_ptr<ui::DialogController> make_gemdos_browser(DeviceState& state, DialogHandback& handback,
                                                          DriveAccess& drives);
// With a writing side of the caller's (tests record what is asked of it).
std::unique_ptr<ui::DialogController> make_gemdos_browser(DeviceState& state, DialogHandback& handback,
                                                          DriveAccess& drives,
                                                          std::unique_ptr<GemdosWriteActions> write_actions);

}  // namespace retrodisk
