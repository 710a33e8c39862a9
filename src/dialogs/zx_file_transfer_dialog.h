// The Vardel browser's "Save sel." and "PC > Var.": the ZX Spectrum
// export and import.
#pragma once

#include <memory>

#include "dialogs/vardel_browser_session.h"

namespace retrodisk {

std::unique_ptr<VardelFileTransfer> make_vardel_file_transfer();

}  // namespace retrodisk
