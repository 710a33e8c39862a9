/*
 * Shared pieces of the dialog interface: the guard that lets a controller run one command at a
 * time, and the boxes for errors, confirmations and the replace question.
 */
#include "ui/dialog_ui.h"

#include "platform/file_names.h"

namespace retrodisk::ui {

void DialogController::command(DialogUi& ui, int id, int notification) {
    if (running_ > 0) {
        on_command_while_busy(ui, id, notification);
        return;
    }
    ++running_;
    // Leave lowers the count in its destructor, so the count comes back down even when on_command
    // leaves by an exception.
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

ReplaceQuestion ask_before_replacing(DialogUi& ui) {
    // The question keeps a reference to `ui`, so it must not be asked once that window's interface
    // is gone. The caption is only the file's name.
    return [&ui](const std::string& utf8_path) {
        const std::string name = utf8_of(path_of(utf8_path).filename());
        return ui.message_box(MessageBoxRequest{REPLACE_QUESTION, name, MessageIcon::Question, Buttons::YesNo, 1}) ==
               Answer::Yes;
    };
}

}  // namespace retrodisk::ui
