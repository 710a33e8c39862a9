#include "ui/dialog_ui.h"

namespace retrodisk::ui {

void DialogController::command(DialogUi& ui, int id, int notification) {
    if (running_ > 0) {
        on_command_while_busy(ui, id, notification);
        return;
    }
    ++running_;
    struct Leave {
        int& depth;
        ~Leave() { --depth; }
    } leave{running_};
    on_command(ui, id, notification);
}

}  // namespace retrodisk::ui
