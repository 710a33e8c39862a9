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

void show_error(DialogUi& ui, const Error& error) {
    ui.message_box(MessageBoxRequest{error.text, error.caption, error.icon, Buttons::Ok, 0});
}

bool confirm(DialogUi& ui, const std::string& text, const std::string& caption, MessageIcon icon) {
    return ui.message_box(MessageBoxRequest{text, caption, icon, Buttons::OkCancel, 1}) == Answer::Ok;
}

}  // namespace retrodisk::ui
