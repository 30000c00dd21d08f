/*
 * Starts a shell in a child process and blocks until it ends, telling a shell that ran from one
 * that could not be started. While it waits, the parent ignores the keyboard's interrupt and quit
 * signals, and afterwards it takes the terminal's foreground back and restores its signal
 * handling.
 */
#include "platform/os_shell.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace tavro {

std::string User_shell() {
    const char* shell = std::getenv("SHELL");
    return shell != nullptr && *shell != '\0' ? shell : "/bin/sh";
}

Shell_result Run_shell(const std::string& shell) {
    Shell_result result;
    // A pipe reports a failed exec with its errno; it closes on a good one.
    int report[2];
    if (pipe(report) != 0) {
        result.error_number = errno;
        return result;
    }
    struct sigaction ignore {}, old_int {}, old_quit {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &old_int);
    sigaction(SIGQUIT, &ignore, &old_quit);

    // A shell with job control may leave another process group in front.
    const pid_t foreground = isatty(STDIN_FILENO) ? tcgetpgrp(STDIN_FILENO) : -1;
    const pid_t pid = fork();
    if (pid == 0) {
        // Ignored signals stay ignored across exec, so without this Ctrl-C would not reach the
        // shell's default handling.
        sigaction(SIGINT, &old_int, nullptr);
        sigaction(SIGQUIT, &old_quit, nullptr);
        close(report[0]);
        fcntl(report[1], F_SETFD, FD_CLOEXEC);
        execl(shell.c_str(), shell.c_str(), static_cast<char*>(nullptr));
        const int error_number = errno;
        [[maybe_unused]] const ssize_t n = write(report[1], &error_number, sizeof error_number);
        // _exit skips the exit handlers and stdio buffers copied from the parent.
        _exit(127);
    }
    // While the parent held this write end, the read below would never see end of file after a
    // good exec.
    close(report[1]);
    if (pid < 0) {
        result.error_number = errno;
    } else {
        int error_number = 0;
        ssize_t n;
        do {
            n = read(report[0], &error_number, sizeof error_number);
        } while (n < 0 && errno == EINTR);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // A full int means exec failed, for example with ENOENT; a good exec gives n = 0.
        if (n == static_cast<ssize_t>(sizeof error_number)) {
            result.error_number = error_number;
        } else {
            result.started = true;
        }
    }
    close(report[0]);
    if (foreground > 0) {
        struct sigaction quiet {}, old_ttou {};
        quiet.sa_handler = SIG_IGN;
        sigemptyset(&quiet.sa_mask);
        // tcsetpgrp from a background group raises SIGTTOU, which would stop this process by
        // default.
        sigaction(SIGTTOU, &quiet, &old_ttou);
        tcsetpgrp(STDIN_FILENO, foreground);
        sigaction(SIGTTOU, &old_ttou, nullptr);
    }
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
    return result;
}

}  // namespace tavro
