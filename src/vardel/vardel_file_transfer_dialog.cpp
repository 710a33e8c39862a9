// The file transfer of the Vardel browser's "Save sel." and "PC > Var.".
// Until the ZX Spectrum conversion provides it, both buttons say that the
// feature comes in a later version.
#include "app/texts.h"
#include "vardel/vardel_browser_session.h"

namespace retrodisk {
namespace {

class LaterFileTransfer final : public VardelFileTransfer {
public:
    void save_selection(ui::DialogUi& ui, VardelBrowserSession& /*session*/) override { later(ui, "Save sel."); }
    void import_files(ui::DialogUi& ui, VardelBrowserSession& /*session*/) override { later(ui, "PC > Var."); }

private:
    static void later(ui::DialogUi& ui, const char* caption) {
        ui::MessageBoxRequest box;
        box.text = texts::LATER_VERSION;
        box.caption = caption;
        box.icon = MessageIcon::Information;
        ui.message_box(box);
    }
};

}  // namespace

std::unique_ptr<VardelFileTransfer> make_vardel_file_transfer() { return std::make_unique<LaterFileTransfer>(); }

}  // namespace retrodisk
