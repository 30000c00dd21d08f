// Helpers the file dialogs share among their source files.
#pragma once

#include <string_view>

namespace tavro {

struct Ui;

// The ERROR window, waited on here until ESC (or F10) and closed: for reports
// in the middle of an operation that goes on afterwards.
void Error_until_escape(Ui& ui, std::string_view text);

// The SAVE form of Compose_path for a typed name into ui.Full_path. When the
// directory cannot be entered the ERROR window shows failure_text and the
// result is false.
bool Enter_save_directory(Ui& ui, std::string_view typed, std::string_view failure_text);

}  // namespace tavro
