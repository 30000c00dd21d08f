// Runs the real executable as a user would: its own process, standard
// output and error captured (or standard output into a file), optionally
// without root's rights.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace tavro::testing {

struct Process_result {
    int status = -1;  // exit status; 128 + signal when killed
    std::string out, err;
};

struct Process_options {
    std::string directory;    // working directory; empty: the test's own
    std::string stdout_path;  // standard output into this file instead
    bool unprivileged = false;  // as nobody when run by root
};

inline Process_options In_directory(const std::string& dir) {
    Process_options o;
    o.directory = dir;
    return o;
}
inline Process_options As_nobody_in(const std::string& dir) {
    Process_options o = In_directory(dir);
    o.unprivileged = true;
    return o;
}
inline Process_options Stdout_to(const std::string& path) {
    Process_options o;
    o.stdout_path = path;
    return o;
}

inline std::string Memory_file_content(int fd) {
    std::string text;
    char buffer[4096];
    off_t offset = 0;
    ssize_t got;
    while ((got = pread(fd, buffer, sizeof buffer, offset)) > 0) {
        text.append(buffer, static_cast<std::size_t>(got));
        offset += got;
    }
    return text;
}

inline bool Nobody_can_run(const std::string& exe) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(1);
        _exit(access(exe.c_str(), X_OK) == 0 ? 0 : 1);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// The executable as nobody may run it. A checkout in a directory others
// cannot enter (root's home) hides the built one, so a copy in a directory
// of its own under /tmp is used then; it goes when the test process ends.
inline const std::string& Executable_for_nobody() {
    static const std::string exe = [] {
        if (geteuid() != 0 || Nobody_can_run(TAVRO_EXE)) return std::string(TAVRO_EXE);
        char pattern[] = "/tmp/tavro-exe-XXXXXX";
        if (mkdtemp(pattern) == nullptr) return std::string(TAVRO_EXE);
        namespace fs = std::filesystem;
        static const std::string dir = pattern;
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(dir, ignored);
        });
        const std::string copy = dir + "/tavro";
        std::error_code ec;
        fs::copy_file(TAVRO_EXE, copy, ec);
        fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec, ec);
        return ec ? std::string(TAVRO_EXE) : copy;
    }();
    return exe;
}

inline Process_result Run_tavro(const std::vector<std::string>& args,
                                const Process_options& options = {}) {
    std::string exe = options.unprivileged ? Executable_for_nobody() : std::string(TAVRO_EXE);
    const int out_fd = memfd_create("tavro-out", 0);
    const int err_fd = memfd_create("tavro-err", 0);
    Process_result result;
    if (out_fd < 0 || err_fd < 0) return result;
    const pid_t pid = fork();
    if (pid == 0) {
        const int in_fd = open("/dev/null", O_RDONLY);
        dup2(in_fd, 0);
        if (!options.stdout_path.empty()) {
            const int file = open(options.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (file < 0) _exit(120);
            dup2(file, 1);
        } else {
            dup2(out_fd, 1);
        }
        dup2(err_fd, 2);
        if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) _exit(121);
        if (options.unprivileged && geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
            _exit(122);
        std::vector<char*> argv;
        argv.push_back(exe.data());
        std::vector<std::string> copies = args;
        for (std::string& a : copies) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(exe.c_str(), argv.data());
        _exit(123);
    }
    int status = 0;
    if (pid > 0) waitpid(pid, &status, 0);
    result.status = WIFEXITED(status)     ? WEXITSTATUS(status)
                    : WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                          : -1;
    result.out = Memory_file_content(out_fd);
    result.err = Memory_file_content(err_fd);
    close(out_fd);
    close(err_fd);
    return result;
}

// Starts the program in script mode on dir/keys.txt, in dir, with every
// standard stream on /dev/null, and does not wait: the caller signals it.
inline pid_t Start_script_in(const std::string& dir) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int null_fd = open("/dev/null", O_RDWR);
        dup2(null_fd, 0);
        dup2(null_fd, 1);
        dup2(null_fd, 2);
        if (chdir(dir.c_str()) != 0) _exit(126);
        execl(TAVRO_EXE, TAVRO_EXE, "--script", "keys.txt", static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// The first line of a text, without its end.
inline std::string First_line(const std::string& text) { return text.substr(0, text.find('\n')); }

}  // namespace tavro::testing
