/*
 * Gives the main-window tests ten fake drives over in-memory devices and tool dialogs that run a
 * test's script. MemoryDrives fills slots through add, reports them through detect and hands out
 * DriveHandles from open, logging each open that succeeds. Each handle shares its slot's
 * MemoryDevice, so anything written through it is visible in the device the test got back from
 * add. ScriptedTools builds ScriptedDialogs that run `play` as soon as they start and then end
 * themselves.
 */
#include "support/memory_drives.h"

#include <string>

#include "../../resources/resource_ids.h"

namespace retrodisk::testing {
namespace {

// A drive handle: the slot's memory device, shared with the test.
class DriveHandle final : public BlockDevice {
public:
    // Holding a shared pointer keeps the device alive while the window still has the handle open,
    // even if a later add puts a new device into the slot.
    explicit DriveHandle(std::shared_ptr<MemoryDevice> device) : device_(std::move(device)) {}
    Result<std::size_t> read_at(std::uint64_t offset, MutableBytes into) override { return device_->read_at(offset, into); }
    Result<std::size_t> write_at(std::uint64_t offset, Bytes from) override { return device_->write_at(offset, from); }
    Result<std::uint64_t> size() override { return device_->size(); }

private:
    std::shared_ptr<MemoryDevice> device_;
};

class ScriptedDialog final : public ui::DialogController {
public:
    ScriptedDialog(int template_id, DeviceState& state, DialogHandback& handback, ScriptedTools& tools)
        : template_id_(template_id), state_(state), handback_(handback), tools_(tools) {}
    void on_init(ui::DialogUi& ui) override {
        if (tools_.play) tools_.play(template_id_, state_, handback_);
        // Ending inside on_init means a modal run returns 1 (OK) with no click, right after the
        // script has filled in the state or the handback.
        ui.end_dialog(1);
    }
    // Any command ends the dialog with that command's id as its result.
    void on_command(ui::DialogUi& ui, int id, int) override { ui.end_dialog(id); }

private:
    int template_id_;
    DeviceState& state_;
    DialogHandback& handback_;
    ScriptedTools& tools_;
};

}  // namespace

// Replaces whatever the slot held; `sectors` is what detect reports, and it need not match the
// length of `contents`.
MemoryDevice& MemoryDrives::add(int n, std::uint32_t sectors, std::vector<std::uint8_t> contents) {
    Slot& s = slot(n);
    s.info.sectors = sectors;
    s.info.path = "/dev/memory" + std::to_string(n);
    s.device = std::make_shared<MemoryDevice>(std::move(contents));
    s.device->set_fixed_size(true);
    return *s.device;
}

DriveInfo MemoryDrives::detect(int n) {
    ++detections;
    DriveInfo info = slot(n).info;
    // The number comes from n rather than from the slot, so add never has to set it.
    info.number = n;
    return info;
}

// Any mode other than Read counts as writing. A slot with no device fails in every mode, and
// refuse_write fails only writes; neither failure is logged in `opened`.
Result<std::unique_ptr<BlockDevice>> MemoryDrives::open(int n, OpenMode mode) {
    const Slot& s = slot(n);
    const bool writing = mode != OpenMode::Read;
    if (!s.device || (writing && s.refuse_write))
        return Error{"Access to drive denied", "Admin ?", MessageIcon::Error, "memory drive " + std::to_string(n)};
    opened.emplace_back(n, mode);
    return std::unique_ptr<BlockDevice>(std::make_unique<DriveHandle>(s.device));
}

std::unique_ptr<ui::DialogController> ScriptedTools::make(int template_id, DeviceState& state,
                                                         DialogHandback& handback, DriveAccess&) {
    made.push_back(template_id);
    return std::make_unique<ScriptedDialog>(template_id, state, handback, *this);
}

// Finds the list line by the "n:" text the list shows for drive n (for example "3:" for drive 3)
// and chooses it through the window, as a click would.
void WindowRig::select_drive(int n) { ui.choose_line(window, IDC_DRIVE_LIST, ui.find_line(IDC_DRIVE_LIST, std::to_string(n) + ":")); }

}  // namespace retrodisk::testing
