/*
 * Shows an operation's status and progress in a window; the first right click a poll reports is
 * kept as a lasting stop.
 */
#include "ui/ui_observer.h"

namespace retrodisk::ui {

void UiObserver::started(std::string_view status) {
    ui_.set_text(status_id_, status);
    if (bar()) ui_.progress_set(0);
}

void UiObserver::step() {
    if (bar()) ui_.progress_step();
}

bool UiObserver::stop_requested() {
    if (stopped_) return true;
    stopped_ = ui_.poll_right_click();
    return stopped_;
}

}  // namespace retrodisk::ui
