#include "ui/dialog_ui.h"
