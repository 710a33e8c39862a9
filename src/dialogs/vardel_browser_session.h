// The Vardel browser's state while dialog 155 is open, and the hook through
// which its "Save sel." and "PC > Var." buttons reach the ZX Spectrum file
// conversion.
//
// VardelBrowserMemory outlives the dialog (it lives as long as the main
// window's tool dialogs): the two name prefixes with their counters, and
// the current Vardel. VardelBrowserSession lives from the dialog's opening
// to its end: the open Device's logical sectors, the Vardel table, the
// current CAT, the picked files in pick order and the new-selection flag.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../../resources/vardel_browser_ids.h"
#include "disk/device_state.h"
#include "ui/dialog_ui.h"
#include "vardel/vardel_volume.h"

namespace retrodisk {

struct VardelBrowserMemory {
    std::string headerless_prefix = "hl";  // edit 114 "H'less:"
    std::string rename_prefix = "re";      // edit 115 "Rename:"
    std::uint8_t headerless_counter = 0;   // increased before use; 255 wraps to 0
    std::uint8_t rename_counter = 0;
    int current_vardel = 0;                // Vardel A until one is chosen
};

// One picked file: the Vardel index and the CAT entry index.
struct VardelPick {
    int vardel = 0;
    std::uint32_t entry = 0;
    bool operator==(const VardelPick&) const = default;
};

class VardelBrowserSession {
public:
    VardelBrowserSession(DeviceState& device_state, VardelBrowserMemory& run_memory, VardelVolume& vardels)
        : state(device_state), memory(run_memory), volume(vardels) {}

    DeviceState& state;
    VardelBrowserMemory& memory;
    VardelVolume& volume;     // the logical sectors and the Vardel table
    Cat current_cat;          // the CAT read last, by any operation
    std::vector<VardelPick> selection;
    bool new_selection = false;

    // The status line "Trinfo".
    void status(ui::DialogUi& ui, const std::string& text) { ui.set_text(IDC_VB_TRINFO, text); }
    // Empties the selection and list 103 and sets the new-selection flag,
    // as the export and import do when they start.
    void start_new_selection(ui::DialogUi& ui) {
        selection.clear();
        ui.list_reset(IDC_VB_SELECTION);
        new_selection = true;
    }
    // Reads the current Vardel's CAT again, refills list 102 and "UFinfo".
    // Defined with the browser's controller.
    void list_current_cat(ui::DialogUi& ui);
    // Makes Vardel `vardel` the current one, its line the chosen one in
    // list 101, and lists its CAT.
    void show_vardel(ui::DialogUi& ui, int vardel);
};

// What the two ZX Spectrum buttons do; the ZX side implements it.
class VardelFileTransfer {
public:
    virtual ~VardelFileTransfer() = default;
    // "Save sel." (108): export the picked files.
    virtual void save_selection(ui::DialogUi& ui, VardelBrowserSession& session) = 0;
    // "PC > Var." (111): import PC files into the Vardels.
    virtual void import_files(ui::DialogUi& ui, VardelBrowserSession& session) = 0;
};

}  // namespace retrodisk
