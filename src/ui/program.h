// The whole interactive program over one terminal: start-up, the main loop,
// quit. Both the full-screen program and script mode run it.
#pragma once

namespace tavro {

class Terminal;

// argv as given to the program (argv[0] the program name), without the
// options of script mode. Returns the exit status: 0 after Quit.
int Run_program(Terminal& terminal, int argc, char** argv);

}  // namespace tavro
