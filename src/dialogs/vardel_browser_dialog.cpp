// Dialog 155, "Vardel DoS br.": the 36 Vardels of the disk, the CAT of the
// chosen one, a selection of files from any Vardels, erasing, guessing the
// geometry and handing a Vardel's span back to the main window. "Save sel."
// and "PC > Var." go to the ZX Spectrum file transfer.
#include <memory>

#include "../../resources/resource_ids.h"
#include "dialogs/vardel_browser_dialog.h"
#include "disk/device_door.h"
#include "ui/ui_write_guard.h"
#include "vardel/vardel_device.h"
#include "vardel/vardel_guess.h"
#include "vardel/vardel_lines.h"
#include "vardel/vardel_texts.h"

namespace retrodisk {
namespace {

namespace texts = vardel_texts;

constexpr int COMMAND_CANCEL = 2;  // Escape or the close box
// Every way of closing ends the dialog with this code.
constexpr int END_CODE = 1;
// A selection line shows only the first 15 characters of the CAT line.
constexpr std::size_t SELECTION_CHARS = 15;

// Owns the open Device, its logical sectors, the Vardel volume and the session, built in that
// order in on_init because each one takes a reference to the one before. While session_ is null,
// because on_init gave up, every command except closing is ignored.
class VardelBrowser final : public ui::DialogController {
public:
    VardelBrowser(DeviceState& state, DialogHandback& handback, DriveAccess& drives, VardelBrowserMemory& memory,
                  VardelFileTransfer& transfer)
        : state_(state), handback_(handback), drives_(drives), memory_(memory), transfer_(transfer) {}

    void on_init(ui::DialogUi& ui) override {
        // Opened for writing too: "Erase sel." and "PC > Var." pass the write guard first.
        auto opened = open_for_browsing(state_, drives_, false);
        // give_up shows the error and then closes the dialog.
        if (!opened) return give_up(ui, texts::access_denied(opened.error().detail));
        device_ = std::move(*opened);
        logical_ = std::make_unique<LogicalSectors>(*device_, logical_layout(state_));
        // The volume reads through the logical sectors and takes its cylinder size from the device
        // state.
        volume_ = std::make_unique<VardelVolume>(logical_->sectors(), sectors_per_cylinder(state_));
        volume_->set_geometry_hint(texts::GUESS_GEO_HINT);
        // A table that fails to load closes the dialog before any session exists.
        if (auto loaded = volume_->load_table(); !loaded) return give_up(ui, loaded.error());
        session_ = std::make_unique<VardelBrowserSession>(state_, memory_, *volume_);

        // One line per table entry in 101. The first character of each line is what vardel_index
        // turns back into a Vardel index, in choose_vardel and show_vardel.
        for (const VardelEntry& entry : volume_->table().entries)
            ui.list_add(IDC_VB_VARDELS, vardel_list_line(entry, volume_->table()));
        ui.set_text(IDC_VB_HEADERLESS, memory_.headerless_prefix);
        ui.set_text(IDC_VB_RENAME, memory_.rename_prefix);
    }

    void on_command(ui::DialogUi& ui, int id, int notification) override {
        // Closing is checked before the session, so a dialog whose opening failed can still be
        // closed.
        if (id == COMMAND_CANCEL || id == IDC_VB_EXIT) return close(ui);
        if (!session_) return;
        switch (id) {
            case IDC_VB_VARDELS:
                if (notification == ui::NOTIFY_SELCHANGE) choose_vardel(ui);
                break;
            case IDC_VB_CAT:
                if (notification == ui::NOTIFY_SELCHANGE) pick(ui);
                break;
            case IDC_VB_CLEAR:
                session_->selection.clear();
                ui.list_reset(IDC_VB_SELECTION);
                break;
            case IDC_VB_ERASE:
                // Erasing and importing must first pass the write guard; "Save sel." only reads,
                // so it does not.
                if (write_allowed(ui)) erase(ui);
                break;
            case IDC_VB_GUESS: guess(ui); break;
            case IDC_VB_SPAN: hand_back_span(); break;
            case IDC_VB_SAVE:
                transfer_.save_selection(ui, *session_);
                break;
            case IDC_VB_IMPORT:
                if (write_allowed(ui)) transfer_.import_files(ui, *session_);
                break;
            default: break;
        }
    }

private:
    void give_up(ui::DialogUi& ui, const Error& error) {
        show_error(ui, error);
        close(ui);
    }

    bool write_allowed(ui::DialogUi& ui) {
        return ui::pass_write_guard_in_window(ui, state_, drives_, write_caption(state_)).has_value();
    }

    void close(ui::DialogUi& ui) {
        // Released in the reverse of creation order: the session refers to the volume, the volume
        // to the logical sectors, and those to the Device.
        session_.reset();
        volume_.reset();
        logical_.reset();
        device_.reset();  // closes the Device
        ui.end_dialog(END_CODE);
    }

    void choose_vardel(ui::DialogUi& ui) {
        const std::string line = ui.list_text(IDC_VB_VARDELS, ui.list_caret(IDC_VB_VARDELS));
        // An empty line, or a first character vardel_index does not know, leaves the current
        // Vardel unchanged.
        if (line.empty()) return;
        const auto index = vardel_index(static_cast<std::uint8_t>(line[0]));
        if (!index) return;
        memory_.current_vardel = *index;
        session_->list_current_cat(ui);
    }

    void pick(ui::DialogUi& ui) {
        const int line = ui.list_caret(IDC_VB_CAT);
        // A caret outside the list, such as -1 for none, is ignored.
        if (line < 0 || line >= ui.list_count(IDC_VB_CAT)) return;
        // The first pick after start_new_selection (an erase, export or import) replaces the old
        // selection instead of adding to it.
        if (session_->new_selection) {
            ui.list_reset(IDC_VB_SELECTION);
            session_->selection.clear();
        }
        session_->new_selection = false;
        // Once MAX_PICKS files are picked, further picks are ignored without a message.
        if (session_->selection.size() >= MAX_PICKS) return;
        // The CAT line number serves as the entry index, because list_current_cat adds one line
        // per file in CAT order.
        session_->selection.push_back(VardelPick{memory_.current_vardel, static_cast<std::uint32_t>(line)});
        ui.list_add(IDC_VB_SELECTION, ui.list_text(IDC_VB_CAT, line).substr(0, SELECTION_CHARS));
    }

    // Each refusal in a message box, as it comes.
    class EraseMessages final : public VardelVolume::EraseObserver {
    public:
        explicit EraseMessages(ui::DialogUi& ui) : ui_(ui) {}
        void refused(const Error& error) override { show_error(ui_, error); }

    private:
        ui::DialogUi& ui_;
    };

    void erase(ui::DialogUi& ui) {
        std::vector<VardelVolume::ErasePick> picks;
        for (const VardelPick& p : session_->selection) picks.push_back({p.vardel, p.entry});
        EraseMessages messages(ui);
        const auto report = volume_->erase_files(picks, messages, session_->current_cat);
        // The erased files are gone from "Selected/copied:" too.
        session_->start_new_selection(ui);
        // The CAT is read again so erased files vanish from 102, and the status gives the erased
        // count.
        session_->list_current_cat(ui);
        session_->status(ui, texts::files_erased(report.erased));
    }

    void guess(ui::DialogUi& ui) {
        // The flag is cleared first, so a failed guess hands back false rather than an earlier
        // result.
        handback_.geometry_guessed = false;
        const auto found = guess_geometry(volume_->sectors(), volume_->table());
        if (!found) {
            session_->status(ui, texts::NOT_GUESSED);
            return;
        }
        handback_.geometry_guessed = true;
        session_->status(ui, texts::guessed(found->sectors_per_cylinder));
        // Heads, sectors per track and the volume's cylinder size change only when both were
        // found; otherwise only the status line shows the sectors per cylinder.
        if (found->heads && found->sectors_per_track) {
            state_.heads = *found->heads;
            state_.sectors_per_track = *found->sectors_per_track;
            volume_->set_sectors_per_cylinder(sectors_per_cylinder(state_));
        }
        // No Vardel is chosen now: no CAT, and no used/free figures.
        ui.list_reset(IDC_VB_CAT);
        // Selecting -1 clears the choice in 101.
        ui.list_select(IDC_VB_VARDELS, -1);
        ui.set_text(IDC_VB_UFINFO, texts::NO_VARDEL_CHOSEN);
    }

    void hand_back_span() {
        // This uses memory_.current_vardel, which is Vardel A until one is chosen, and after a
        // guess the Vardel chosen before it.
        const VardelPlace p = volume_->place(memory_.current_vardel);
        handback_.choose_span(p.first_sector, p.sector_span());
    }

    DeviceState& state_;
    DialogHandback& handback_;
    DriveAccess& drives_;
    VardelBrowserMemory& memory_;
    VardelFileTransfer& transfer_;
    std::unique_ptr<BlockDevice> device_;
    std::unique_ptr<LogicalSectors> logical_;
    std::unique_ptr<VardelVolume> volume_;
    std::unique_ptr<VardelBrowserSession> session_;
};

}  // namespace

void VardelBrowserSession::list_current_cat(ui::DialogUi& ui) {
    ui.list_reset(IDC_VB_CAT);
    auto cat = volume.read_cat(memory.current_vardel);
    if (!cat) {
        // On a read error current_cat is emptied, so no later operation works on the previous
        // Vardel's CAT.
        current_cat = Cat{};
        show_error(ui, cat.error());
        return;
    }
    current_cat = std::move(*cat);
    for (const CatEntry& entry : current_cat.files()) ui.list_add(IDC_VB_CAT, cat_line(entry));
    ui.set_text(IDC_VB_UFINFO, used_free_line(current_cat, volume.table()));
    // What is listed may be some other sector: say so, and where to look.
    if (current_cat.has_header() && !volume.cat_in_place(memory.current_vardel, current_cat))
        status(ui, texts::CAT_NOT_HERE);
}

// The line of Vardel `vardel` is found by its first character; when no line matches, 101 keeps its
// choice and the CAT is listed all the same.
void VardelBrowserSession::show_vardel(ui::DialogUi& ui, int vardel) {
    memory.current_vardel = vardel;
    for (int line = 0; line < ui.list_count(IDC_VB_VARDELS); ++line) {
        const std::string text = ui.list_text(IDC_VB_VARDELS, line);
        if (!text.empty() && vardel_index(static_cast<std::uint8_t>(text[0])) == vardel) {
            ui.list_select(IDC_VB_VARDELS, line);
            break;
        }
    }
    list_current_cat(ui);
}

// The browser only keeps references to all five arguments, so each must outlive it.
std::unique_ptr<ui::DialogController> make_vardel_browser(DeviceState& state, DialogHandback& handback,
                                                          DriveAccess& drives, VardelBrowserMemory& memory,
                                                          VardelFileTransfer& transfer) {
    return std::make_unique<VardelBrowser>(state, handback, drives, memory, transfer);
}

}  // namespace retrodisk
