// Compressed images through the main window under Wine: "Read from sel'd"
// on a RAW image converts it into a .zst file typed into the save dialog;
// "Write to sel'd" onto another image writes it back from that .zst file.
// run_e2e.sh then checks the file with zstd and the written image with cmp.
//
//   wine-driver compressed IMAGE PACKED DEVICE
//       IMAGE: a 1 MiB RAW image; PACKED: the .hdf.zst to make; DEVICE: a
//       1 MiB image of zeros to write onto.
#include "driver.h"

namespace wine_driver {
namespace {

void choose_format(HWND main, int format) {
    for (int id : {IDC_RAW, IDC_HDF, IDC_HDF256})
        send(GetDlgItem(main, id), BM_SETCHECK, id == format ? BST_CHECKED : BST_UNCHECKED);
}

int run_compressed(Tally& t, const std::vector<std::wstring>& args) {
    if (args.size() != 3) return 2;
    const std::wstring& image = args[0];
    const std::wstring& packed = args[1];
    const std::wstring& device = args[2];
    HWND main = wait_for<HWND>(find_main_window);
    if (!t.check(main != nullptr, "the main window is up")) return 1;

    if (!open_image_file(t, main, image)) return 1;
    t.check(wait_text(main, IDC_SELECTED, L"File selected"), "the RAW image is selected", shown(main, IDC_SELECTED));
    choose_format(main, IDC_RAW);
    post_command(main, IDC_READ, STN_CLICKED);
    HWND dialog = wait_file_dialog(main);
    if (!t.check(dialog != nullptr, "\"Read from sel'd\" on the image asks for a target")) return 1;
    choose_file(dialog, packed);
    t.check(wait_text(main, IDC_RWINFO, L"2048 sectors copied from img. file into file of 1048704 bytes."),
            "the conversion into the .zst file reports its result line", shown(main, IDC_RWINFO));

    if (!open_image_file(t, main, device)) return 1;
    t.check(wait_text(main, IDC_SELECTED, L"File selected"), "the image to write onto is selected",
            shown(main, IDC_SELECTED));
    choose_format(main, IDC_HDF);
    post_command(main, IDC_WRITE, STN_CLICKED);
    dialog = wait_file_dialog(main);
    if (!t.check(dialog != nullptr, "\"Write to sel'd\" asks for the image to write")) return 1;
    choose_file(dialog, packed);
    HWND question = wait_for<HWND>([main] { return message_box_of(main); });
    if (!t.check(question != nullptr, "\"Write to sel'd\" asks first")) return 1;
    post_command(question, IDOK, BN_CLICKED);
    t.check(wait_text(main, IDC_RWINFO, L"1048576 bytes (2048 sectors ) written to file."),
            "the write from the .zst file reports its result line", shown(main, IDC_RWINFO));
    // The scripts after this one find the window as it starts: RAW checked.
    choose_format(main, IDC_RAW);
    return 0;
}

DriverCommand compressed{"compressed", "IMAGE PACKED DEVICE", run_compressed};

}  // namespace
}  // namespace wine_driver
