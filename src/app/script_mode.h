// Script mode: the interactive program on the headless screen, its keys and
// clicks taken from a file, screen dumps written where the file asks.
#pragma once

#include "ui/program.h"

namespace tavro {

// tavro --script FILE [other arguments]: returns the exit status (0 when the
// keys ran out, 2 for a bad command line or script, 1 when a dump failed).
int Script_main(int argc, char** argv);

}  // namespace tavro
