// Run / Step back and Run / Back to break: the machine as it was, on every
// window.
#pragma once

namespace tavro {

struct Ui;

void Step_back_action(Ui& ui);
void Back_to_break_action(Ui& ui);

// After the history moved the machine: the code list of the instructions
// that led here, the level marks, every panel, and how far back it is.
void Show_history_position(Ui& ui);

}  // namespace tavro
