// "Add files" of whole PC folders, for the command line: each PC folder
// becomes a folder of its short name in the current one (one that exists
// already is added to), its files go in as "Add files" takes them, then its
// folders in turn, in name order. PC files among the paths go in too.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "atari/add_files.h"

namespace retrodisk {

struct AddTreeOutcome {
    int files = 0;    // files added
    int folders = 0;  // folders made
    std::vector<Error> messages;       // in the order shown
    bool ended_early = false;          // a message that ends the run
    bool stopped = false;              // the poll asked to stop
    std::optional<Error> fats_failed;  // the FAT copies could not be written
};

AddTreeOutcome add_tree(FatVolume& volume, Directory& directory, const std::vector<std::string>& pc_paths,
                        const AddFilesOptions& options, AddObserver& observer);

}  // namespace retrodisk
