// The hook through which the GemDos browser hands its writing buttons to
// the code that adds files and folders and works on the partition table:
// "Add files" (309), "New folder" (314), "Seek P" (319), "Write PT" (320),
// "PT from file" (321) and a click on "Partitions:" (317).
//
// The browser owns the session (gemdos_session.h): the open Device, sector
// 0, the listed partitions and the chosen one, the open volume, the current
// directory and its path, the destination folder. An action works on it
// through GemdosBrowserView and uses the view to show what it changed.
#pragma once

#include <memory>
#include <string>

#include "atari/gemdos_session.h"
#include "dialogs/dialog_handback.h"
#include "ui/dialog_ui.h"

namespace retrodisk {

class GemdosBrowserView {
public:
    virtual ~GemdosBrowserView() = default;
    virtual GemdosSession& session() = 0;
    // What the main window reads when the browser has closed.
    virtual DialogHandback& handback() = 0;
    // Lists the current directory again in the file list (302), the
    // listing used after "Add files": up to the directory's loaded end.
    virtual void list_directory(ui::DialogUi& ui) = 0;
    // Counts the free space of the open volume and shows it in 313.
    virtual void show_free_space(ui::DialogUi& ui) = 0;
    // Fills the partition list (304) from session().partitions, with none
    // chosen; the open volume and the file list stay as they are.
    virtual void show_partitions(ui::DialogUi& ui) = 0;
    // From now until the next directory listing, the file list holds lines
    // of the action's own ("Seek P" results): "Open Dir" and "Extract"
    // leave it alone.
    virtual void file_list_taken(ui::DialogUi& ui) = 0;
};

class GemdosWriteActions {
public:
    virtual ~GemdosWriteActions() = default;
    virtual void add_files(ui::DialogUi& ui, GemdosBrowserView& view) = 0;
    virtual void new_folder(ui::DialogUi& ui, GemdosBrowserView& view) = 0;
    virtual void seek_partitions(ui::DialogUi& ui, GemdosBrowserView& view) = 0;
    virtual void write_table(ui::DialogUi& ui, GemdosBrowserView& view) = 0;
    virtual void table_from_file(ui::DialogUi& ui, GemdosBrowserView& view) = 0;
    // A click on "Partitions:": the chosen partition into an image file, its
    // span handed back to the main window.
    virtual void partition_to_image(ui::DialogUi& ui, GemdosBrowserView& view) = 0;
};

// The browser's writing side (gemdos_write_actions_dialog.cpp).
std::unique_ptr<GemdosWriteActions> make_gemdos_write_actions();

}  // namespace retrodisk
