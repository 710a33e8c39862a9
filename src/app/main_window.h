// The main window: the drive list, the Device and its CHS, span and format
// fields, the status line, and every operation as a picture button.
//
// The controller owns the DeviceState for the whole run. The Win32 side
// creates it with the real drives and forwards init and commands to it.
#pragma once

#include <memory>

#include "disk/device_state.h"
#include "platform/drives.h"
#include "ui/dialog_ui.h"

namespace retrodisk {

// The tool dialogs that "File transfer" and "Init" open. Until a dialog
// exists, a placeholder stands in for it.
class ToolDialogs {
public:
    virtual ~ToolDialogs() = default;
    // A controller for template 155, 201 or 301 working on `state`.
    virtual std::unique_ptr<ui::DialogController> make(int template_id, DeviceState& state,
                                                        DriveAccess& drives) = 0;
};

std::unique_ptr<ToolDialogs> standard_tool_dialogs();

// The home page that "Homesite" opens.
extern const char* const HOME_PAGE_ADDRESS;
// The help page, relative to the working folder.
extern const char* const HELP_PAGE_PATH;  // "help\\help.htm"
// The main window's caption.
extern const char* const MAIN_WINDOW_CAPTION;  // "Drive imaging, file transfer V 1.36"

class MainWindow final : public ui::DialogController {
public:
    MainWindow(DriveAccess& drives, ToolDialogs& tools);

    void on_init(ui::DialogUi& ui) override;
    void on_command(ui::DialogUi& ui, int id, int notification) override;

    DeviceState& state() { return state_; }
    const DeviceState& state() const { return state_; }

private:
    struct Impl;
    DriveAccess& drives_;
    ToolDialogs& tools_;
    DeviceState state_;
};

}  // namespace retrodisk
