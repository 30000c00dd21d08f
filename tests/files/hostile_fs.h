// File-system conditions a user can meet: a process without root's rights
// (so permissions apply even when the suite runs as root) and a full disk.
#pragma once

#include <grp.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

namespace tavro::testing {

constexpr uid_t Nobody = 65534;

// Every entry below dir with its content: what "no file changed" compares.
inline std::map<std::string, std::string> Files_below(const std::string& dir) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (const std::filesystem::directory_entry& e :
         std::filesystem::recursive_directory_iterator(dir, ec)) {
        if (!e.is_regular_file()) {
            files[e.path().string()] = "<not a file>";
            continue;
        }
        std::ifstream in(e.path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        files[e.path().string()] = text.str();
    }
    return files;
}

// Runs work in a child process and returns the text it produced. As root the
// child first becomes nobody. "child failed" when it could not run.
inline std::string Run_unprivileged(const std::function<std::string()>& work) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return "child failed";
    const pid_t pid = fork();
    if (pid < 0) return "child failed";
    if (pid == 0) {
        close(pipe_fds[0]);
        if (geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(Nobody) != 0 || setuid(Nobody) != 0))
            _exit(3);
        const std::string text = work();
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t put = write(pipe_fds[1], text.data() + done, text.size() - done);
            if (put <= 0) _exit(4);
            done += static_cast<std::size_t>(put);
        }
        _exit(0);
    }
    close(pipe_fds[1]);
    std::string text;
    char buffer[4096];
    ssize_t got;
    while ((got = read(pipe_fds[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(got));
    close(pipe_fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? text : "child failed";
}

// Lets nobody into dir (mkdtemp makes it private).
inline void Open_for_everyone(const std::string& dir) {
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all |
                                          std::filesystem::perms::group_read |
                                          std::filesystem::perms::group_exec |
                                          std::filesystem::perms::others_read |
                                          std::filesystem::perms::others_exec);
}

// Lets nobody write file, so that only its directory can stand in the way.
inline void Writable_by_everyone(const std::string& file) {
    using std::filesystem::perms;
    std::filesystem::permissions(file, perms::owner_read | perms::owner_write | perms::group_read |
                                           perms::group_write | perms::others_read |
                                           perms::others_write);
}

// A 64 KB tmpfs at dir. Needs root; when the mount is refused, mounted()
// is false and the test skips. Fill() then takes every free byte.
class Tiny_disk {
public:
    explicit Tiny_disk(std::string dir) : dir_(std::move(dir)) {
        std::filesystem::create_directories(dir_);
        if (geteuid() != 0) return;
        mounted_ = mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=64k,mode=0755") == 0;
    }
    ~Tiny_disk() {
        if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
    }
    Tiny_disk(const Tiny_disk&) = delete;
    Tiny_disk& operator=(const Tiny_disk&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& dir() const { return dir_; }

    void Fill() const {
        std::ofstream filler(dir_ + "/FILLER", std::ios::binary);
        const std::string page(512, 'x');
        while (filler.write(page.data(), static_cast<std::streamsize>(page.size())) && filler.flush()) {
        }
    }

private:
    std::string dir_;
    bool mounted_ = false;
};

}  // namespace tavro::testing
