// The tool dialogs that the main window opens. A dialog that is not built
// yet is stood in for by a placeholder that says so and ends on OK.
#include <memory>

#include "app/main_window.h"
#include "app/texts.h"

namespace retrodisk {
namespace {

constexpr int PLACEHOLDER_TEXT = 100;
constexpr int COMMAND_OK = 1;
constexpr int COMMAND_CANCEL = 2;

class PlaceholderDialog final : public ui::DialogController {
public:
    void on_init(ui::DialogUi& ui) override { ui.set_text(PLACEHOLDER_TEXT, texts::LATER_VERSION); }
    void on_command(ui::DialogUi& ui, int id, int /*notification*/) override {
        if (id == COMMAND_OK || id == COMMAND_CANCEL) ui.end_dialog(id);
    }
};

class StandardToolDialogs final : public ToolDialogs {
public:
    std::unique_ptr<ui::DialogController> make(int /*template_id*/, DeviceState& /*state*/,
                                               DriveAccess& /*drives*/) override {
        return std::make_unique<PlaceholderDialog>();
    }
};

}  // namespace

std::unique_ptr<ToolDialogs> standard_tool_dialogs() { return std::make_unique<StandardToolDialogs>(); }

}  // namespace retrodisk
