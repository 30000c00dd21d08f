// The user interface's part of the state file and the pick list file, copied
// out of the Ui before a file is written and back in after one was read.
#pragma once

#include "files/saved_settings.h"

namespace tavro {

struct Ui;

Ui_settings Collect_ui_settings(const Ui& ui);
void Apply_ui_settings(Ui& ui, const Ui_settings& settings);

}  // namespace tavro
