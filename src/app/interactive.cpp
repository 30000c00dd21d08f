// The full-screen program on the real terminal.
#include <cstdio>
#include <stdexcept>

#include "app/modes.h"
#include "files/temp_files.h"
#include "platform/curses_terminal.h"
#include "platform/termination.h"
#include "ui/program.h"

namespace tavro {

int Interactive_main(int argc, char** argv) {
    if (!Curses_terminal::Available()) {
        std::fputs("tavro: the simulator needs a terminal on standard input and output\n"
                   "Try 'tavro --help' for the headless modes.\n",
                   stderr);
        return 2;
    }
    Set_termination_cleanup(Finish_held_files);
    try {
        Curses_terminal terminal;
        try {
            return Run_program(terminal, argc, argv);
        } catch (const Input_exhausted&) {
            return 0;  // the terminal went away: nothing is saved
        }
    } catch (const std::runtime_error& error) {
        std::fprintf(stderr, "tavro: %s\n", error.what());
        return 2;
    }
}

}  // namespace tavro
