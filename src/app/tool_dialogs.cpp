// The tool dialogs that the main window opens, by template.
#include "../../resources/resource_ids.h"
#include "app/main_window.h"
#include "dialogs/gemdos_browser_dialog.h"
#include "dialogs/vardel_browser_dialog.h"
#include "dialogs/vardel_init_dialog.h"
#include "dialogs/zx_file_transfer_dialog.h"

namespace retrodisk {
namespace {

// Maps a dialog template id to a new controller; any other id gives nullptr.
class StandardToolDialogs final : public ToolDialogs {
public:
    std::unique_ptr<ui::DialogController> make(int template_id, DeviceState& state, DialogHandback& handback,
                                                DriveAccess& drives) override {
        switch (template_id) {
        case DIALOG_VARDEL_BROWSER:
            // Only the Vardel browser gets the factory's own memory and transfer object, so each
            // browser it makes shares them and what they keep outlasts one dialog.
            return make_vardel_browser(state, handback, drives, vardel_memory_, *vardel_transfer_);
        case DIALOG_VARDEL_INIT: return make_vardel_init(state, handback, drives);
        case DIALOG_GEMDOS_BROWSER: return make_gemdos_browser(state, handback, drives);
        default: return nullptr;
        }
    }

private:
    // What the Vardel browser keeps for the whole run.
    VardelBrowserMemory vardel_memory_;
    // Made once with the factory; the browsers hold references to it, so the factory must outlive
    // them.
    std::unique_ptr<VardelFileTransfer> vardel_transfer_ = make_vardel_file_transfer();
};

}  // namespace

// Each call gives a new factory with its own browser memory and transfer object.
std::unique_ptr<ToolDialogs> standard_tool_dialogs() { return std::make_unique<StandardToolDialogs>(); }

}  // namespace retrodisk
