// The interrupt-source, serial line, baud rate, processor-mode, map and
// memory editors: one action routine per group of codes, each true when the
// code was its own and has been run, and the small helpers they share.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ui/ui.h"

namespace tavro {

bool Int_sources_action(Ui& ui, Action code);     // Set_int, its dialog and inputs
bool Serial_window_action(Ui& ui, Action code);   // RxD/TxD, its dialog, inputs, list
bool Baud_window_action(Ui& ui, Action code);     // Baud_rate, its dialog and inputs
bool Options_dialog_action(Ui& ui, Action code);  // Mode 8031/51, Map CODE, Map XDATA
bool Memory_tool_action(Ui& ui, Action code);     // the Memory menu and its dialogs

// The text of the current Language: Czech 0, English 1.
inline std::string_view Lang(const Ui& ui, std::string_view czech, std::string_view english) {
    return ui.Language == 0 ? czech : english;
}
// An information window with the text, the bilingual "press any key" prompt,
// and the window closed again.
void Information(Ui& ui, std::string_view text);
// An information window with a question; the key that answered it.
int Question(Ui& ui, std::string_view text);
// The dialog on top: its field, normal and cursor attributes.
std::uint8_t Field_attr(const Ui& ui);
std::uint8_t Normal_attr(const Ui& ui);
std::uint8_t Cursor_attr(const Ui& ui);
// Lights the field at the cursor of the dialog on top (after drawing).
void Light_cursor_field(Ui& ui);
// The screen text of count cells, blanks around it removed.
std::string Screen_word(const Ui& ui, int row, int column, int count);
// The Save-close ending of the Interrupt dialogs: both windows closed, the
// SFR panel redrawn, the Interrupt pull-down opened on top again.
void Save_close_interrupt(Ui& ui);

}  // namespace tavro
