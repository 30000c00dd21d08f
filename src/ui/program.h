// The whole interactive program over one terminal: start-up, the main loop,
// quit. Both the full-screen program and script mode run it.
#pragma once

#include <memory>

namespace tavro {

class Terminal;
class Serial_pty;

// argv as given to the program (argv[0] the program name), without the
// options of script mode. pty, when given, is the serial line's pseudo
// terminal (--serial-pty). Returns the exit status: 0 after Quit.
int Run_program(Terminal& terminal, int argc, char** argv,
                std::unique_ptr<Serial_pty> pty = nullptr);

}  // namespace tavro
