// The partition operations of the GemDos browser (dialog 301): "Seek P"
// (319), "Write PT" (320), "PT from file" (321) and the copy of the
// selected partition into an image file (a click on "Partitions:", 317).
//
// The browser owns the Device, its copy of sector 0 and the partition
// list; it hands them over for each command through PartitionOpsContext.
// The rows found by "Seek P" live here, from one search to the next.
#pragma once

#include <functional>
#include <vector>

#include "atari/partition_search.h"
#include "atari/partition_table_write.h"
#include "disk/device_state.h"
#include "ui/dialog_ui.h"

namespace retrodisk {

struct PartitionOpsContext {
    DeviceState& state;
    BlockDevice& device;  // the Device as the browser opened it (raw, unswapped)
    RootSector& sector0;  // the browser's copy of sector 0
    // The row of list 304 last selected, or nothing.
    std::optional<std::pair<std::uint64_t, std::uint32_t>> selected_row;  // part_start, part_size
    // Lists the partitions again with the Atari scan, sector 0 taken as it is.
    std::function<void()> relist_atari;
};

class PartitionOps {
public:
    // True when `id` is one of the four commands (and it was handled).
    bool on_command(ui::DialogUi& ui, PartitionOpsContext& ctx, int id);

    void seek(ui::DialogUi& ui, PartitionOpsContext& ctx);
    void write_table(ui::DialogUi& ui, PartitionOpsContext& ctx);
    void table_from_file(ui::DialogUi& ui, PartitionOpsContext& ctx);
    void partition_to_image(ui::DialogUi& ui, PartitionOpsContext& ctx);

    // True while the file list shows the results of "Seek P".
    bool showing_results() const { return showing_results_; }
    void forget_results_shown() { showing_results_ = false; }
    const std::vector<FoundPartition>& found_partitions() const { return found_; }

private:
    std::vector<FoundPartition> found_;
    bool showing_results_ = false;
};

// The file dialog of "Write PT", "PT from file" and the partition copy.
ui::FileDialogRequest table_file_dialog(bool save);

}  // namespace retrodisk
