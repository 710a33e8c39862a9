// The in-memory dialog UI behaves as the real controls do where the
// controllers rely on it.
#include <gtest/gtest.h>

#include "ui/memory_ui.h"

namespace retrodisk::ui {
namespace {

TEST(MemoryUi, ASortedListKeepsItsLinesInOrderAndTheCaretOnItsLine) {
    MemoryUi ui({7});
    for (const char* line : {"3: c", "1: a", "9: z", "2: b"}) ui.list_add(7, line);
    // In sorted order, index 1 is the second line. Adding "0: first" moves that line to index 2,
    // and the caret moves with it.
    ui.list_select(7, 1);  // "2: b"
    ui.list_add(7, "0: first");
    EXPECT_EQ(ui.lists[7].lines, (std::vector<std::string>{"0: first", "1: a", "2: b", "3: c", "9: z"}));
    EXPECT_EQ(ui.list_text(7, ui.list_caret(7)), "2: b");

    // List 8 was not passed to the constructor, so it keeps lines in the order they were added. An
    // index past the end reads as "".
    ui.list_add(8, "b");
    ui.list_add(8, "a");  // not sorted: appended
    EXPECT_EQ(ui.lists[8].lines, (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(ui.list_text(8, 5), "");
}

TEST(MemoryUi, ExtendedSelection) {
    MemoryUi ui;
    for (int i = 0; i < 6; ++i) ui.list_add(20, std::to_string(i));
    ui.list_select_range(20, 4, 1, true);
    ui.list_set_selected(20, 2, false);
    EXPECT_EQ(ui.list_selected(20), (std::vector<int>{1, 3, 4}));
    ui.list_delete(20, 0);
    EXPECT_EQ(ui.list_selected(20), (std::vector<int>{0, 2, 3}));
    ui.list_select(20, -1);
    EXPECT_TRUE(ui.list_selected(20).empty());
}

TEST(MemoryUi, MessageBoxesAnswerFromTheScriptThenWithTheDefaultButton) {
    MemoryUi ui;
    MessageBoxRequest question{"Are you sure?", "Write", MessageIcon::Question, Buttons::OkCancel, 1, true};
    ui.answers = {Answer::Ok};
    // The first answer comes from the script. Once the script is used up, the default button
    // answers: index 1 of OK/Cancel is Cancel, and index 0 of Yes/No/Cancel is Yes.
    EXPECT_EQ(ui.message_box(question), Answer::Ok);
    EXPECT_EQ(ui.message_box(question), Answer::Cancel);
    question.buttons = Buttons::YesNoCancel;
    question.default_button = 0;
    EXPECT_EQ(ui.message_box(question), Answer::Yes);
    EXPECT_EQ(ui.message_boxes.size(), 3u);
}

TEST(MemoryUi, TheNthPollIsTheRightClick) {
    MemoryUi ui;
    ui.right_click_at_poll = 3;
    // Only the third poll reports the click; polling shows the wait cursor.
    EXPECT_FALSE(ui.poll_right_click());
    EXPECT_FALSE(ui.poll_right_click());
    EXPECT_TRUE(ui.poll_right_click());
    EXPECT_FALSE(ui.poll_right_click());
    EXPECT_EQ(ui.cursor, Cursor::Wait);
}

class EndsOnCommand final : public DialogController {
public:
    void on_init(DialogUi& ui) override { ui.set_text(100, "ready"); }
    void on_command(DialogUi& ui, int id, int) override { ui.end_dialog(id); }
};

TEST(MemoryUi, ModalDialogsRunOnTheirOwnUi) {
    MemoryUi ui;
    EndsOnCommand dialog;
    // The player gets its own MemoryUi on which on_init has already run, so the controller's texts
    // and clicks stay off the outer UI.
    EXPECT_EQ(ui.run_modal(301, dialog), 2);  // no player: Cancel
    ui.play_modal = [](int id, DialogController& controller, MemoryUi& own) {
        EXPECT_EQ(own.text(100), "ready");
        own.click(controller, 1);
        return id == 155 ? *own.ended_with : -1;
    };
    EXPECT_EQ(ui.run_modal(155, dialog), 1);
    EXPECT_EQ(ui.modal_templates, (std::vector<int>{301, 155}));
    EXPECT_EQ(ui.text(100), "");  // the window's own texts are untouched
}

}  // namespace
}  // namespace retrodisk::ui
