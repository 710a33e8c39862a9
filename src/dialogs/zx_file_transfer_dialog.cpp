// The Vardel browser's "Save sel." (108) and "PC > Var." (111): the ZX
// Spectrum export and import over the browser's session.
#include <filesystem>
#include <optional>

#include "dialogs/zx_file_transfer_dialog.h"
#include "platform/file_names.h"
#include "zx/zx_export.h"
#include "zx/zx_import.h"
#include "zx/zx_texts.h"

namespace retrodisk {
namespace {

void warn(ui::DialogUi& ui, const Error& e) {
    ui.message_box(ui::MessageBoxRequest{e.text, e.caption, MessageIcon::Warning, ui::Buttons::Ok, 0});
}

std::string start_folder() {
    std::error_code ec;
    const auto here = std::filesystem::current_path(ec);
    if (ec) return {};
    return utf8_of(here);
}

std::string folder_of(const std::string& path) {
    return utf8_of(path_of(path).parent_path());
}

// What the browser shows while files come in.
class BrowserImportListener final : public zx::ImportListener {
public:
    BrowserImportListener(ui::DialogUi& ui, VardelBrowserSession& session) : ui_(ui), session_(session) {}
    void working_on(std::string_view file_name) override { session_.status(ui_, std::string(file_name)); }
    void stored(int vardel, const zx::CatName& name) override {
        ui_.list_add(IDC_VB_SELECTION, name_text(name));
        last_vardel_ = vardel;
    }
    void name_clash(const zx::CatName& name) override { session_.status(ui_, name_text(name)); }
    void refused(const Error& error) override { warn(ui_, error); }
    // The Vardel the last entry went into, if any did.
    std::optional<int> last_vardel() const { return last_vardel_; }

private:
    ui::DialogUi& ui_;
    VardelBrowserSession& session_;
    std::optional<int> last_vardel_;
};

class ZxFileTransfer final : public VardelFileTransfer {
public:
    void save_selection(ui::DialogUi& ui, VardelBrowserSession& session) override {
        zx::ExportRequest request;
        request.bin = ui.checked(IDC_VB_SAVE_BIN);
        request.folder = folder_;
        request.replace_existing = ui::ask_before_replacing(ui);
        for (const VardelPick& pick : session.selection) request.files.push_back({pick.vardel, pick.entry});
        const zx::ExportReport report = zx::export_files(session.volume, request);
        // The loop read other CATs; the current one is read back (list 102 stays).
        if (auto cat = session.volume.read_cat(session.memory.current_vardel)) session.current_cat = std::move(*cat);
        if (report.error) {
            warn(ui, *report.error);
            return;
        }
        session.status(ui, report.summary());
        session.new_selection = true;
    }

    void import_files(ui::DialogUi& ui, VardelBrowserSession& session) override {
        VardelBrowserMemory& memory = session.memory;
        memory.headerless_prefix = ui.text(IDC_VB_HEADERLESS).substr(0, 2);
        memory.rename_prefix = ui.text(IDC_VB_RENAME).substr(0, 2);

        ui::FileDialogRequest ask;
        ask.filters = {{"ZX Files (*.scr;*.sna;*.tap;*.z80) *.bin", "*.scr;*.sna;*.tap;*.z80;*.bin"},
                       {"All Files (*.*)", "*.*"}};
        ask.file_must_exist = true;
        ask.hide_read_only = true;
        ask.multi_select = true;
        const std::vector<std::string> paths = ui.file_dialog(ask);
        if (paths.empty()) return;
        folder_ = folder_of(paths.front());

        session.start_new_selection(ui);
        zx::ImportNaming naming;
        naming.headerless_prefix = memory.headerless_prefix;
        naming.rename_prefix = memory.rename_prefix;
        naming.headerless_counter = memory.headerless_counter;
        naming.rename_counter = memory.rename_counter;
        BrowserImportListener listener(ui, session);
        const zx::ImportReport report = zx::import_files(session.volume, paths, naming, listener, session.current_cat);
        memory.headerless_counter = naming.headerless_counter;
        memory.rename_counter = naming.rename_counter;
        // The CAT shown is the one the last file went into, and the status
        // line says what came in.
        if (listener.last_vardel()) session.show_vardel(ui, *listener.last_vardel());
        else session.list_current_cat(ui);
        session.status(ui, zx::imported_summary(report.entries, report.refusals, report.skipped, report.stopped));
    }

private:
    // Where "Save sel." writes: the folder last chosen in the file dialog,
    // else the folder the program started in.
    std::string folder_ = start_folder();
};

}  // namespace

std::unique_ptr<VardelFileTransfer> make_vardel_file_transfer() { return std::make_unique<ZxFileTransfer>(); }

}  // namespace retrodisk
