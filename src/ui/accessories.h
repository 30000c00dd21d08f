// Screen hardcopy (Alt-U from any window) and the information window.
#pragma once

#include <string>
#include <string_view>

namespace tavro {

struct Ui;
struct Text_screen;

constexpr std::string_view Hardcopy_default_name = "TavScrn.txt";

// The 25 rows as text records ending in CR LF, then Ctrl-Z and CR LF.
std::string Hardcopy_text(const Text_screen& screen);

// Asks for a file name on row 25 and writes the screen as it was before the
// prompt. ESC leaves without writing; a name that cannot be written asks again.
void Screen_hardcopy(Ui& ui);

// Options / Autor_Info: the version line and a few lines about the program.
void Information_window(Ui& ui);

}  // namespace tavro
