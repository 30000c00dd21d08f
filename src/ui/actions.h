// Owners of the menu rows outside the main loop's own. The main loop offers
// every Action_code it does not handle itself to these in turn; each returns
// true when the code was its own and has been run to its end.
#pragma once

#include "ui/action_codes.h"

namespace tavro {

struct Ui;

// File menu, listings, directory, change dir, OS shell, pick list.
bool File_action(Ui& ui, Action code);
// Break and condition register dialogs, the IE/IP/TCON/TMOD/PCON/SCON editors.
bool Register_editor_action(Ui& ui, Action code);
// Interrupt sources, serial line, baud rate, processor mode and maps, memory tools.
bool Tool_editor_action(Ui& ui, Action code);

}  // namespace tavro
