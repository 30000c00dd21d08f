// The program's modes. Each gets main's argc and argv unchanged (argv[1] is
// the mode's option for the -- modes) and returns the process exit status.
#pragma once

#include <memory>

namespace tavro {

class Serial_pty;

int Batch_main(int argc, char** argv);        // --batch FILE.HEX [options]
int Script_main(int argc, char** argv);       // --script FILE
int Disasm_main(int argc, char** argv);       // --disasm FILE.HEX A:B
int Dap_main(int argc, char** argv);          // --dap: the debug adapter on stdin/stdout
int Interactive_main(int argc, char** argv);  // no -- option: the full-screen program

// --serial-pty among the arguments: opens the pseudo terminal and names it
// on standard error. Returns false (message printed) when it cannot be
// opened; pty stays null without the option.
bool Open_serial_pty_option(int argc, char** argv, std::unique_ptr<Serial_pty>& pty);

// The options of the interactive program (also given to script mode): false,
// with the message on standard error, for one that cannot be taken.
bool Check_start_options(int argc, char** argv);

}  // namespace tavro
