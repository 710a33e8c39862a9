// Stand-in for the browser's writing side until it is written: each button
// says that it comes in a later version.
#include "app/texts.h"
#include "atari/gemdos_write_actions.h"

namespace retrodisk {
namespace {

class LaterVersion final : public GemdosWriteActions {
public:
    void add_files(ui::DialogUi& ui, GemdosBrowserView&) override { later(ui); }
    void new_folder(ui::DialogUi& ui, GemdosBrowserView&) override { later(ui); }
    void seek_partitions(ui::DialogUi& ui, GemdosBrowserView&) override { later(ui); }
    void write_table(ui::DialogUi& ui, GemdosBrowserView&) override { later(ui); }
    void table_from_file(ui::DialogUi& ui, GemdosBrowserView&) override { later(ui); }
    void partition_to_image(ui::DialogUi& ui, GemdosBrowserView&) override { later(ui); }

private:
    static void later(ui::DialogUi& ui) {
        ui.message_box({texts::LATER_VERSION, texts::CAPTION_ERROR, MessageIcon::Information});
    }
};

}  // namespace

std::unique_ptr<GemdosWriteActions> make_gemdos_write_actions() { return std::make_unique<LaterVersion>(); }

}  // namespace retrodisk
