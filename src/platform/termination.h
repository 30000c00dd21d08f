// What a signal that ends the program must still do, such as removing
// temporary files. The cleanup runs inside the signal handler, so it may use
// async-signal-safe functions only.
#pragma once

namespace tavro {

using Termination_cleanup = void (*)();
void Set_termination_cleanup(Termination_cleanup cleanup);
// Async-signal-safe.
void Run_termination_cleanup();

// For runs without a terminal to put back (script mode): SIGINT, SIGTERM,
// SIGHUP and SIGQUIT run the cleanup and then end the program as they would
// have without a handler. Signals ignored at the start stay ignored.
void Install_termination_handlers();

}  // namespace tavro
