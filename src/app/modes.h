// The program's modes. Each gets main's argc and argv unchanged (argv[1] is
// the mode's option for the -- modes) and returns the process exit status.
#pragma once

namespace tavro {

int Batch_main(int argc, char** argv);        // --batch FILE.HEX [options]
int Script_main(int argc, char** argv);       // --script FILE
int Disasm_main(int argc, char** argv);       // --disasm FILE.HEX A:B
int Interactive_main(int argc, char** argv);  // no -- option: the full-screen program

}  // namespace tavro
