// Stand-in until the dialog's controller is written.
#include "app/tool_dialogs.h"

namespace retrodisk {

std::unique_ptr<ui::DialogController> make_gemdos_browser(DeviceState& /*state*/, DriveAccess& /*drives*/) {
    return make_placeholder_dialog();
}

}  // namespace retrodisk
