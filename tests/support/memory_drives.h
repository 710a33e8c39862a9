// Test stand-ins for what the main window works with: drives 0 to 9 over
// MemoryDevices, and tool dialogs that play a script.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "app/main_window.h"
#include "disk/block_device.h"
#include "platform/drives.h"
#include "resource_ids.h"
#include "ui/memory_ui.h"

namespace retrodisk::testing {

// Ten drive slots. A slot with no size is an empty one (" - - - -"); a slot
// may have a size but no contents (opening it fails, as without rights).
class MemoryDrives final : public DriveAccess {
public:
    struct Slot {
        DriveInfo info;
        std::shared_ptr<MemoryDevice> device;  // none: opening fails
        bool refuse_write = false;             // opening for writing fails
    };

    // Drive n of `sectors` sectors (the size detection reports) holding `contents`.
    MemoryDevice& add(int n, std::uint32_t sectors, std::vector<std::uint8_t> contents = {});
    Slot& slot(int n) { return slots_[static_cast<std::size_t>(n)]; }

    DriveInfo detect(int n) override;
    Result<std::unique_ptr<BlockDevice>> open(int n, OpenMode mode) override;

    std::vector<std::pair<int, OpenMode>> opened;  // every successful open
    int detections = 0;

private:
    std::array<Slot, DRIVE_COUNT> slots_{};
};

// Tool dialogs whose controllers run `play` on the DeviceState and the
// handback when they start (to hand back a span or a geometry) and then end
// with OK.
class ScriptedTools final : public ToolDialogs {
public:
    std::unique_ptr<ui::DialogController> make(int template_id, DeviceState& state, DialogHandback& handback,
                                                DriveAccess& drives) override;

    std::function<void(int template_id, DeviceState& state, DialogHandback& handback)> play;
    std::vector<int> made;
};

// The main window under test with its in-memory UI, started up.
struct WindowRig {
    MemoryDrives drives;
    ScriptedTools tools;
    ui::MemoryUi ui{{IDC_DRIVE_LIST}};
    MainWindow window{drives, tools};

    void start() { window.on_init(ui); }
    void click(int id) { ui.click(window, id); }
    // Selects the drive list line of drive n, as a click on it would.
    void select_drive(int n);
    DeviceState& state() { return window.state(); }
};

}  // namespace retrodisk::testing
