// The main window: the drive list, the Device and its CHS, span and format
// fields, the status line, and every operation as a picture button.
//
// The controller owns the DeviceState for the whole run. The Win32 side
// creates it with the real drives and forwards init and commands to it.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "dialogs/dialog_handback.h"
#include "disk/device_door.h"
#include "disk/device_state.h"
#include "disk/imaging.h"
#include "platform/drives.h"
#include "ui/dialog_ui.h"

namespace retrodisk {

struct ImageSource;

// The tool dialogs that "File transfer" and "Init" open (tests give their
// own).
class ToolDialogs {
public:
    virtual ~ToolDialogs() = default;
    // A controller for template 155, 201 or 301 working on `state` and
    // leaving what it hands back in `handback`; none for another template,
    // and then nothing opens.
    virtual std::unique_ptr<ui::DialogController> make(int template_id, DeviceState& state, DialogHandback& handback,
                                                        DriveAccess& drives) = 0;
};

std::unique_ptr<ToolDialogs> standard_tool_dialogs();

class MainWindow final : public ui::DialogController {
public:
    MainWindow(DriveAccess& drives, ToolDialogs& tools);

    void on_init(ui::DialogUi& ui) override;
    void on_command(ui::DialogUi& ui, int id, int notification) override;
    void on_command_while_busy(ui::DialogUi& ui, int id, int notification) override;

    DeviceState& state() { return state_; }
    const DeviceState& state() const { return state_; }
    // What the last tool dialog handed back.
    DialogHandback& handback() { return handback_; }
    const DialogHandback& handback() const { return handback_; }
    // Drive n as the list shows it: size, product, system and mounted marks.
    const DriveInfo& listed_drive(int n) const { return listed_[static_cast<std::size_t>(n)]; }

private:
    // Start-up, the drive list, selection, geometry and the tool dialogs.
    void start_up(ui::DialogUi& ui);
    void dispatch(ui::DialogUi& ui, int id, int notification);
    void detect_drives(ui::DialogUi& ui);
    void refresh(ui::DialogUi& ui);
    void select_drive(ui::DialogUi& ui);
    void size_chs(ui::DialogUi& ui);
    void lba(ui::DialogUi& ui);
    void file_transfer(ui::DialogUi& ui);
    void init_disk(ui::DialogUi& ui);
    void resync_drive_list(ui::DialogUi& ui);
    // Recognises sector 0 of the Device again and shows what it now holds.
    void show_content_again(ui::DialogUi& ui);

    // Imaging between the Device and a file (main_window_imaging.cpp).
    void read_command(ui::DialogUi& ui);
    void write_command(ui::DialogUi& ui);
    void read_from_drive(ui::DialogUi& ui);
    void write_to_device(ui::DialogUi& ui, const WritePermit& permit);
    bool refuse_image_too_large(ui::DialogUi& ui, ImageSource& source);
    bool refuse_without_device(ui::DialogUi& ui);

    // Image files (main_window_images.cpp).
    void open_image(ui::DialogUi& ui);
    void create_image_file(ui::DialogUi& ui);
    void swap_image_file(ui::DialogUi& ui);
    void convert_image_file(ui::DialogUi& ui);
    using ImageCopy = std::function<ImagingOutcome(BlockDevice& source, BlockDevice& target, Observer& observer)>;
    // Copies the image Device into a new file at `path` (nothing when empty):
    // the window's checks and messages around `copy`, then its result line.
    void copy_image_file(ui::DialogUi& ui, const std::string& path, const ImageCopy& copy,
                         std::string (*result_line)(const ImagingOutcome&));

    DriveAccess& drives_;
    ToolDialogs& tools_;
    DeviceState state_;
    DialogHandback handback_;
    // The drive list as detection gave it: what the list box and the
    // product line show, and what selecting a drive starts from.
    std::array<DriveInfo, DRIVE_COUNT> listed_{};
    // A selection change came while a command ran and was not followed.
    bool selection_ignored_ = false;
};

}  // namespace retrodisk
