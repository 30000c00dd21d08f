// The C source view: a whole-screen view of a program built with SDCC's
// debug records. The source around the current line, the call stack and the
// variables of the selected frame with a watch list; keys step by C lines
// (into, over, out), run to the cursor line, set breaks at lines (in the
// break registers, so Go sees them) and run Go with the view kept on screen,
// as the serial terminal does. Alt-V switches to it and back.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/text_screen.h"

namespace tavro {

struct Ui;

struct Source_view_state {
    bool active = false;   // the view is shown, also while Go runs
    bool running = false;
    Text_screen screen;
    int pane = 0;          // 0 source, 1 call stack, 2 variables
    int file = -1;         // the file shown
    int cursor_line = 1;   // the line under the cursor
    int top_line = 1;      // the first line shown
    int frame = 0;         // the frame selected in the call stack
    int variable = 0;      // the variable row under the cursor
    int variable_top = 0;
    std::vector<std::string> watches;  // C expressions, as typed
    std::set<std::string> open;        // rows opened with Enter, by path
    bool typing = false;               // a watch expression is being typed
    std::string typed;
    std::string note;                  // shown on the hint line until the next key
    // The source files read for the program in `program`: file -> its lines
    // (none when it could not be read).
    std::string program;
    std::map<int, std::optional<std::vector<std::string>>> texts;
    double panes_drawn = -1;  // clock of the last panes beside the screen
};

// Alt-V: the view until it is left (returns 0) or Go is asked for (returns
// Alt-G). Without a C level the message line says so and it returns 0.
int Source_view(Ui& ui);

// The run-time poll while the view is active: ESC stops (returns ' '),
// Alt-V goes on with the run screen; the view is drawn as the run goes.
int Source_view_poll(Ui& ui);

// The pane beside the 80x25 screen on a larger terminal: rows x columns of
// the source around the PC, drawn into cells (row-major). False when the
// program has no C level.
bool Draw_source_pane(Ui& ui, std::vector<Cell>& cells, int rows, int columns);

// The panes beside the main screen on a terminal larger than 80x25, for a
// program with a C level: the source around the PC and, where rows allow,
// the serial terminal. paced: at most ten times a second (during a run).
void Update_beside_panes(Ui& ui, bool paced);

}  // namespace tavro
