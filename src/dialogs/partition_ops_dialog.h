// The partition operations of the GemDos browser (dialog 301): "Seek P"
// (319), "Write PT" (320), "PT from file" (321) and the copy of the
// selected partition into an image file (a click on "Partitions:", 317).
//
// The browser's session holds the Device, its copy of sector 0 and the
// partition list. The rows found by "Seek P" live here, from one search to
// the next.
#pragma once

#include <vector>

#include "atari/partition_search.h"
#include "atari/partition_table_write.h"
#include "dialogs/gemdos_write_actions.h"
#include "ui/dialog_ui.h"

namespace retrodisk {

class PartitionOps {
public:
    void seek(ui::DialogUi& ui, GemdosBrowserView& view);
    void write_table(ui::DialogUi& ui, GemdosBrowserView& view);
    void table_from_file(ui::DialogUi& ui, GemdosBrowserView& view);
    void partition_to_image(ui::DialogUi& ui, GemdosBrowserView& view);

    const std::vector<FoundPartition>& found_partitions() const { return found_; }

private:
    std::vector<FoundPartition> found_;
};

// The partitions listed again after the table changed: the Atari scan on
// sector 0 as it is, none chosen, list 304 filled again.
void relist_atari(ui::DialogUi& ui, GemdosBrowserView& view);

// The file dialog of "Write PT", "PT from file" and the partition copy.
ui::FileDialogRequest table_file_dialog(bool save);

}  // namespace retrodisk
