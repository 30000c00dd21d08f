// The user's command interpreter, run in the foreground on the terminal.
#pragma once

#include <string>

namespace tavro {

// $SHELL, or /bin/sh when it is not set.
std::string User_shell();

struct Shell_result {
    bool started = false;
    int error_number = 0;  // why it could not be started
};

// Runs the shell with no arguments and waits for it to end. The caller has
// handed the terminal over first.
Shell_result Run_shell(const std::string& shell);

}  // namespace tavro
