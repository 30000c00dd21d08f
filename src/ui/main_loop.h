// The main action loop: the menu system yields an Action_code, the loop runs
// the row it names, and selects again until Quit is confirmed.
#pragma once

#include <string>
#include <vector>

#include "ui/action_codes.h"

namespace tavro {

struct Ui;
class Wall_clock;

inline constexpr const char* Quit_question = " Are you sure to quit ? ($Y/[$N])  ";
inline constexpr const char* Empty_slot_alert = "IEC0: volani procNO ";

// Opens the main menu bar, loads the named HEX files as File/Load would, and
// runs until Quit is confirmed (Quit_flag set).
void Main_loop(Ui& ui, const std::vector<std::string>& load_first = {});

// Runs one Action_code: the loop's own rows, else the first of File_action,
// Register_editor_action and Tool_editor_action that takes it; other codes
// are ignored.
void Main_action(Ui& ui, Action code, Wall_clock& clock);

// Quit: the quit question and, on "Y", the end of the program's work.
void Quit_sequence(Ui& ui);

}  // namespace tavro
