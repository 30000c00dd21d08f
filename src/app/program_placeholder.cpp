// PLACEHOLDER until the main loop lands: it draws nothing and only reads keys,
// so that script mode (DUMP, end on exhausted keys) works end to end. The main
// loop's Run_program replaces this file.
#include <memory>

#include "app/script_mode.h"
#include "core/simulator.h"
#include "ui/keyboard.h"
#include "ui/ui.h"

namespace tavro {

int Run_program(Terminal& terminal, int, char**) {
    auto sim = Make_simulator();
    Ui ui(*sim, terminal);
    Mouse_reset(ui);
    for (;;) Read_key(ui);
}

}  // namespace tavro
