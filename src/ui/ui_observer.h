// The Observer that a window hands to a long operation: the status text
// and the progress bar show what it does, and its poll is the right-click
// abort of that window.
#pragma once

#include "core/progress.h"
#include "ui/dialog_ui.h"

namespace retrodisk::ui {

class UiObserver final : public Observer {
public:
    // `status_id`: the window's status line; `progress`: whether this window
    // has a progress bar to move.
    UiObserver(DialogUi& ui, int status_id, bool progress = true) : ui_(ui), status_id_(status_id), progress_(progress) {}

    void started(std::string_view status) override;
    void step() override;
    bool stop_requested() override;

    // True once a poll has reported a right click.
    bool stopped() const { return stopped_; }

private:
    bool bar() { return progress_ && ui_.has_progress(); }
    DialogUi& ui_;
    int status_id_;
    bool progress_;
    bool stopped_ = false;
};

}  // namespace retrodisk::ui
