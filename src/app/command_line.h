// The program's command line: interactive start, --batch, --script, --disasm.
#pragma once

namespace tavro {

// Returns the process exit status.
int Run_command_line(int argc, char** argv);

}  // namespace tavro
