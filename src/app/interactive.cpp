// The full-screen program on the real terminal.
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/modes.h"
#include "files/temp_files.h"
#include "platform/curses_terminal.h"
#include "platform/serial_pty.h"
#include "platform/termination.h"
#include "ui/program.h"
#include "ui/startup.h"

namespace tavro {

bool Open_serial_pty_option(int argc, char** argv, std::unique_ptr<Serial_pty>& pty) {
    bool wanted = false;
    for (int i = 1; i < argc; ++i) wanted = wanted || Serial_pty_option == argv[i];
    if (!wanted) return true;
    pty = std::make_unique<Serial_pty>();
    std::string error;
    if (!pty->Open(error)) {
        std::fprintf(stderr, "tavro: %s\n", error.c_str());
        return false;
    }
    std::fprintf(stderr, "tavro: serial line on %s\n", pty->Name().c_str());
    std::fflush(stderr);
    return true;
}

bool Check_start_options(int argc, char** argv) {
    Start_options options;
    std::string error;
    if (Parse_start_options(argc, argv, options, &error)) return true;
    std::fprintf(stderr, "tavro: %s\nTry 'tavro --help' for the options.\n", error.c_str());
    return false;
}

int Interactive_main(int argc, char** argv) {
    if (!Check_start_options(argc, argv)) return 2;
    if (!Curses_terminal::Available()) {
        std::fputs("tavro: the simulator needs a terminal on standard input and output\n"
                   "Try 'tavro --help' for the headless modes.\n",
                   stderr);
        return 2;
    }
    std::unique_ptr<Serial_pty> pty;
    if (!Open_serial_pty_option(argc, argv, pty)) return 2;
    Set_termination_cleanup(Finish_held_files);
    try {
        Curses_terminal terminal;
        try {
            return Run_program(terminal, argc, argv, std::move(pty));
        } catch (const Input_exhausted&) {
            return 0;  // the terminal went away: nothing is saved
        }
    } catch (const std::runtime_error& error) {
        std::fprintf(stderr, "tavro: %s\n", error.what());
        return 2;
    }
}

}  // namespace tavro
