// The GemDos browser's writing side: "Add files" (309), "New folder" (314)
// and the partition operations (partition_ops_dialog.cpp).

#include "atari/add_files.h"
#include "atari/atari_texts.h"
#include "atari/write_texts.h"
#include "dialogs/gemdos_write_actions.h"
#include "dialogs/partition_ops_dialog.h"
#include "gemdos_browser_ids.h"
#include "platform/file_times.h"
#include "ui/ui_observer.h"

namespace retrodisk {
namespace {

// WHERE (310) takes the run's closing line, and it is also the control handed to the UiObserver
// that watches for the right-click abort.
constexpr int WHERE = IDC_GD_WHERE;
constexpr int HANDLED_NAME = IDC_GD_NAME;
constexpr int FILE_RESULT = IDC_GD_RESULT;
constexpr int FOLDER_NAME = IDC_GD_FOLDER_NAME;
constexpr int CURRENT_TIME = IDC_GD_CURRENT_TIME;
// This is the longest folder name taken from edit FOLDER_NAME, counted in bytes; longer text is
// cut back to this many bytes or fewer.
constexpr std::size_t FOLDER_NAME_CHARS = 63;

// 311 shows the name being handled; each message is a box; a right click
// stops the run.
class DialogAdd final : public AddObserver {
public:
    // abort_ does the right-click polling: stop_requested asks it during the run, and stopped()
    // tells afterwards whether it ever answered yes.
    explicit DialogAdd(ui::DialogUi& ui) : ui_(ui), abort_(ui, WHERE, false) {}
    void handling(const std::string& text) override { ui_.set_text(HANDLED_NAME, text); }
    void message(const Error& error) override { ui::show_error(ui_, error); }
    bool stop_requested() override { return abort_.stop_requested(); }
    bool stopped() const { return abort_.stopped(); }

private:
    ui::DialogUi& ui_;
    ui::UiObserver abort_;
};

// The open dialog of "Add files" allows several files at once, accepts only existing files and
// hides the read-only box; it offers the ST program types with .bin, or all files.
ui::FileDialogRequest add_files_dialog() {
    ui::FileDialogRequest ask;
    ask.filters = {{"ST Files (*.PRG;*.TOS;*.TTP;*.RSC;*.APP) *.bin", "*.prg;*.tos;*.ttp;*.rsc;*.app;*.bin"},
                   {"All Files (*.*)", "*.*"}};
    ask.multi_select = true;
    ask.file_must_exist = true;
    ask.hide_read_only = true;
    return ask;
}

class WriteActions final : public GemdosWriteActions {
public:
    void add_files(ui::DialogUi& ui, GemdosBrowserView& view) override {
        GemdosSession& session = view.session();
        // With no open volume there is no directory to add to, so the button does nothing.
        if (!session.has_volume()) return;
        const std::vector<std::string> chosen = ui.file_dialog(add_files_dialog());
        // A cancelled file dialog gives an empty list, and nothing is touched.
        if (chosen.empty()) return;
        ui.repaint();
        ui.set_cursor(ui::Cursor::Wait);
        AddFilesOptions options;
        // When CURRENT_TIME is checked the added files get the current time; when it is unchecked
        // each keeps its own file time.
        options.use_file_time = !ui.checked(CURRENT_TIME);
        // The clock is passed as a function rather than as a single reading.
        options.now = current_unix_seconds;
        DialogAdd observer(ui);
        // The previous result in FILE_RESULT is cleared before the run starts.
        ui.set_text(FILE_RESULT, " ");
        const AddFilesOutcome out = retrodisk::add_files(*session.volume, session.directory, chosen,
                                                         selection_caption(chosen), options, observer);
        // Free space and the listing are refreshed whatever the outcome, so files added before a
        // stop or a failure show up.
        view.show_free_space(ui);
        view.list_directory(ui);
        // 310 ends the run with how far it came; names made shorter are named.
        const int asked = static_cast<int>(chosen.size());
        // A stop seen either by add_files or by the observer gives the stopped line. For example,
        // with 5 files chosen and 3 added it reads 3 of 5; otherwise the added line also counts
        // the shortened names.
        if (out.stopped || observer.stopped())
            ui.set_text(WHERE, atari_texts::stopped_adding_line(out.added, asked));
        else
            ui.set_text(WHERE, atari_texts::added_line(out.added, asked, out.shortened.size()));
        ui.set_cursor(ui::Cursor::Arrow);
        // The box listing shortened names comes only after the cursor is back to the arrow.
        if (!out.shortened.empty()) ui::show_error(ui, atari_texts::names_shortened(out.shortened));
    }

    void new_folder(ui::DialogUi& ui, GemdosBrowserView& view) override {
        GemdosSession& session = view.session();
        if (!session.has_volume()) return;
        std::string text = ui.text(FOLDER_NAME);
        // For example, a name of 70 bytes with a two-byte character at bytes 62–63 has text[63] as
        // a continuation byte (10xxxxxx). cut steps back to 62, the lead byte, and the name keeps
        // 62 bytes without that character.
        if (text.size() > FOLDER_NAME_CHARS) {
            // Cut between characters: a UTF-8 sequence stays whole or goes.
            std::size_t cut = FOLDER_NAME_CHARS;
            while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
            text.resize(cut);
        }
        DialogAdd observer(ui);
        // Unlike add_files, new_folder gets a single reading of the clock.
        auto made = retrodisk::new_folder(*session.volume, session.directory, text, current_unix_seconds(), observer);
        // The error goes out through the observer, in the same message box the adding run uses.
        if (!made) {
            // Refused, or failed with its clusters given back: nothing changed.
            observer.message(made.error());
            return;
        }
        // Free space and listing are refreshed only after a folder was made.
        view.show_free_space(ui);
        view.list_directory(ui);
    }

    // The four partition buttons go straight to ops_, which keeps the rows of the last "Seek P"
    // for a later "Write PT".
    void seek_partitions(ui::DialogUi& ui, GemdosBrowserView& view) override { ops_.seek(ui, view); }
    void write_table(ui::DialogUi& ui, GemdosBrowserView& view) override { ops_.write_table(ui, view); }
    void table_from_file(ui::DialogUi& ui, GemdosBrowserView& view) override { ops_.table_from_file(ui, view); }
    void partition_to_image(ui::DialogUi& ui, GemdosBrowserView& view) override {
        ops_.partition_to_image(ui, view);
    }

private:
    PartitionOps ops_;
};

}  // namespace

std::unique_ptr<GemdosWriteActions> make_gemdos_write_actions() { return std::make_unique<WriteActions>(); }

}  // namespace retrodisk
