#include "files/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>

namespace tavro {
namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool Same_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) return false;
    }
    return true;
}

bool Less_ignoring_case(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char x = Lower(a[i]);
        const char y = Lower(b[i]);
        if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> Names_in(const std::string& directory) {
    std::vector<std::string> names;
    DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
    if (dir == nullptr) return names;
    while (const dirent* entry = readdir(dir)) names.emplace_back(entry->d_name);
    closedir(dir);
    std::sort(names.begin(), names.end(), Less_ignoring_case);
    return names;
}

// The directory part of a resolved path and the name in it.
void Split_last(const std::string& path, std::string& directory, std::string& name) {
    const std::size_t slash = path.rfind(Path_separator);
    if (slash == std::string::npos) {
        directory.assign(1, '.');
        name = path;
    } else {
        directory = slash == 0 ? std::string(1, Path_separator) : path.substr(0, slash);
        name = path.substr(slash + 1);
    }
}

bool Match_from(std::string_view mask, std::string_view name) {
    std::size_t m = 0, n = 0;
    std::size_t star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == '*') {
            star = m++;
            resume = n;
        } else if (m < mask.size() && (mask[m] == '?' || Lower(mask[m]) == Lower(name[n]))) {
            ++m;
            ++n;
        } else if (star != std::string_view::npos) {
            m = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*') ++m;
    return m == mask.size();
}

constexpr std::string_view Not_regular_text = "Not a regular file";
constexpr std::string_view Empty_pipe_text = "Nothing came through the pipe";

// True when fd has data or its writer is gone; false after timeout_ms (-1 waits).
bool Wait_readable(int fd, int timeout_ms) {
    pollfd p{fd, POLLIN, 0};
    for (;;) {
        const int ready = poll(&p, 1, timeout_ms);
        if (ready >= 0 || errno != EINTR) return ready > 0;
    }
}

}  // namespace

std::string Error_text(int error_number) {
    char buffer[256];
    // GNU strerror_r may return a static string instead of filling buffer.
    const char* text = strerror_r(error_number, buffer, sizeof buffer);
    return text != nullptr ? text : "unknown error";
}

std::string Resolve_path(std::string_view path) {
    std::string result;
    std::size_t pos = 0;
    if (!path.empty() && path[0] == Path_separator) {
        result = std::string(1, Path_separator);
        pos = 1;
    }
    while (pos <= path.size()) {
        std::size_t end = path.find(Path_separator, pos);
        if (end == std::string_view::npos) end = path.size();
        const std::string component(path.substr(pos, end - pos));
        const bool last = end == path.size();
        if (!component.empty()) {
            std::string candidate = result + component;
            if (component != "." && component != ".." && !Exists(candidate)) {
                for (const std::string& name : Names_in(result)) {
                    if (Same_ignoring_case(name, component)) {
                        candidate = result + name;
                        break;
                    }
                }
            }
            result = candidate;
            if (!last) result += Path_separator;
        } else if (!last && !result.empty() && result.back() != Path_separator) {
            result += Path_separator;
        }
        pos = end + 1;
    }
    return result;
}

bool File_exists(std::string_view path) {
    struct stat st;
    return stat(Resolve_path(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool Directory_exists(std::string_view path) {
    struct stat st;
    return stat(Resolve_path(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

Input_file::~Input_file() {
    if (fd_ >= 0) close(fd_);
}

bool Input_file::Fail(std::string text) {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    next_ = end_ = 0;
    error_ = std::move(text);
    return false;
}

bool Input_file::Open(std::string_view path) {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    pipe_ = got_bytes_ = not_found_ = false;
    error_.clear();
    next_ = end_ = 0;

    const std::string resolved = Resolve_path(path);
    // Devices are refused before they are opened: opening one may act.
    struct stat st;
    if (stat(resolved.c_str(), &st) != 0) {
        not_found_ = errno == ENOENT || errno == ENOTDIR;
        return Fail(Error_text(errno));
    }
    if (S_ISDIR(st.st_mode)) return Fail(Error_text(EISDIR));
    if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode)) return Fail(std::string(Not_regular_text));

    fd_ = open(resolved.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd_ < 0) {
        not_found_ = errno == ENOENT || errno == ENOTDIR;
        return Fail(Error_text(errno));
    }
    if (fstat(fd_, &st) != 0) return Fail(Error_text(errno));
    if (S_ISDIR(st.st_mode)) return Fail(Error_text(EISDIR));
    pipe_ = S_ISFIFO(st.st_mode);
    if (!pipe_ && !S_ISREG(st.st_mode)) return Fail(std::string(Not_regular_text));
    if (!pipe_) {
        const int flags = fcntl(fd_, F_GETFL);
        if (flags < 0 || fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) return Fail(Error_text(errno));
    }
    return true;
}

bool Input_file::Fill() {
    next_ = end_ = 0;
    if (fd_ < 0) return false;
    bool waited_for_writer = false;
    for (;;) {
        const ssize_t got = read(fd_, buffer_, sizeof buffer_);
        if (got > 0) {
            end_ = static_cast<std::size_t>(got);
            got_bytes_ = true;
            return true;
        }
        if (got == 0) {
            if (!pipe_ || got_bytes_) return false;
            // No writer yet: one that is just starting gets a moment.
            if (waited_for_writer || !Wait_readable(fd_, Pipe_patience_ms))
                return Fail(std::string(Empty_pipe_text));
            waited_for_writer = true;
            continue;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // A writer that has not written yet: the pipe is read as it comes.
            Wait_readable(fd_, -1);
            continue;
        }
        return Fail(Error_text(errno));
    }
}

Read_file_result Read_whole_file(std::string_view path) {
    Read_file_result result;
    Input_file file;
    if (!file.Open(path)) {
        result.not_found = file.not_found();
        result.error = file.error();
        return result;
    }
    for (std::string_view chunk = file.Next_chunk(); !chunk.empty(); chunk = file.Next_chunk())
        result.content.append(chunk);
    if (file.Failed()) {
        result.content.clear();
        result.error = file.error();
        return result;
    }
    result.ok = true;
    return result;
}

bool May_replace(const std::string& resolved) {
    struct stat st;
    if (stat(resolved.c_str(), &st) != 0) return true;  // nothing there to keep
    if (geteuid() == 0) return (st.st_mode & 0222) != 0;
    return faccessat(AT_FDCWD, resolved.c_str(), W_OK, AT_EACCESS) == 0;
}

bool Is_mask_name(std::string_view path) {
    const std::size_t slash = path.rfind(Path_separator);
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    return name.find_first_of("*?") != std::string_view::npos;
}

int Create_temp_beside(const std::string& target, std::string& temp) {
    std::string directory, name;
    Split_last(target, directory, name);
    if (name.empty()) {
        errno = EISDIR;
        return -1;
    }
    if (Is_mask_name(name)) {
        errno = EINVAL;
        return -1;
    }
    if (!May_replace(target)) {
        errno = EACCES;
        return Read_only_target;
    }
    temp = directory + Path_separator + "." + name + ".XXXXXX";
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return -1;

    // mkstemp creates the file private; the new file gets the old one's
    // permissions, or the usual ones of a new file.
    struct stat st;
    mode_t mode;
    if (stat(target.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    if (fchmod(fd, mode) != 0) {
        const int error_number = errno;
        close(fd);
        unlink(temp.c_str());
        errno = error_number;
        return -1;
    }
    return fd;
}

Termination_held::Termination_held() {
    sigset_t held;
    sigemptyset(&held);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&held, sig);
    pthread_sigmask(SIG_BLOCK, &held, &previous_);
}

Termination_held::~Termination_held() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

namespace {

constexpr int Max_link_hops = 40;  // as the kernel allows

// The descriptor of ours that name in directory stands for, or -1: the
// directory must be our own descriptor directory (/proc/self/fd, /dev/fd).
int Own_descriptor(const std::string& directory, const std::string& name) {
    if (name.empty() || name.size() > 9 || name.find_first_not_of("0123456789") != std::string::npos) return -1;
    struct stat here, own;
    if (stat(directory.c_str(), &here) != 0 || stat("/proc/self/fd", &own) != 0) return -1;
    if (here.st_dev != own.st_dev || here.st_ino != own.st_ino) return -1;
    const int fd = std::stoi(name);
    return fcntl(fd, F_GETFD) == -1 ? -1 : fd;
}

}  // namespace

Output_target Find_output_target(const std::string& resolved) {
    Output_target out;
    out.file = resolved;
    for (int hops = 0;; ++hops) {
        struct stat st;
        if (lstat(out.file.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        if (hops == Max_link_hops) {
            out.error = ELOOP;
            return out;
        }
        std::string directory, name;
        Split_last(out.file, directory, name);
        // The links of /proc name open files, not paths: what they print
        // may be gone, renamed or "pipe:[N]".
        struct statfs fs;
        if (statfs(directory.c_str(), &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC) {
            out.in_place = true;
            out.descriptor = Own_descriptor(directory, name);
            return out;
        }
        std::string link(PATH_MAX, '\0');
        const ssize_t got = readlink(out.file.c_str(), link.data(), link.size());
        if (got < 0 || static_cast<std::size_t>(got) == link.size()) {
            out.error = got < 0 ? errno : ENAMETOOLONG;
            return out;
        }
        link.resize(static_cast<std::size_t>(got));
        if (link.front() == Path_separator) {
            out.file = link;
        } else {
            out.file = directory.back() == Path_separator ? directory + link : directory + Path_separator + link;
        }
    }
    struct stat st;
    out.in_place = stat(out.file.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
    return out;
}

int Open_output(std::string& target, std::string& temp) {
    temp.clear();
    const Output_target out = Find_output_target(target);
    if (out.error != 0) {
        errno = out.error;
        return -1;
    }
    target = out.file;
    if (out.descriptor >= 0) return fcntl(out.descriptor, F_DUPFD_CLOEXEC, 0);
    if (out.in_place) {
        // Another program's file behind /proc is replaced by its content.
        struct stat st;
        const int truncate = stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? O_TRUNC : 0;
        return open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | truncate);
    }
    return Create_temp_beside(target, temp);
}

File_result Check_output_place(std::string_view path) {
    const Termination_held held;
    const Output_target out = Find_output_target(Resolve_path(path));
    if (out.error != 0) return {false, Error_text(out.error)};
    if (out.descriptor >= 0) {
        const int flags = fcntl(out.descriptor, F_GETFL);
        if (flags == -1 || (flags & O_ACCMODE) == O_RDONLY) return {false, Error_text(EBADF)};
        return {};
    }
    // Not opened: a FIFO would wait for its reader here.
    if (out.in_place) {
        if (access(out.file.c_str(), W_OK) != 0) return {false, Error_text(errno)};
        return {};
    }
    struct stat st;
    if (stat(out.file.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {false, Error_text(EISDIR)};
    std::string temp;
    const int fd = Create_temp_beside(out.file, temp);
    if (fd == Read_only_target) return {false, std::string(Read_only_text), true};
    if (fd < 0) return {false, Error_text(errno)};
    close(fd);
    unlink(temp.c_str());
    return {};
}

File_identity Identify_file(std::string_view path) {
    File_identity id;
    const Output_target out = Find_output_target(Resolve_path(path));
    id.descriptor = out.descriptor;
    struct stat st;
    if (stat(out.file.c_str(), &st) == 0) {
        id.device = st.st_dev;
        id.inode = st.st_ino;
        id.stream = !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
        return id;
    }
    std::string directory, name;
    Split_last(out.file, directory, name);
    if (stat(directory.c_str(), &st) == 0) {
        id.device = st.st_dev;
        id.inode = st.st_ino;
        id.name = name;
        return id;
    }
    // Nowhere to be made: only the same spelling is the same file.
    id.name = out.file.front() == Path_separator ? out.file : Current_directory() + Path_separator + out.file;
    return id;
}

std::optional<File_clash> Find_clash(const std::vector<Named_file>& files) {
    std::vector<File_identity> ids;
    ids.reserve(files.size());
    for (const Named_file& f : files) ids.push_back(Identify_file(f.path));
    for (std::size_t second = 1; second < files.size(); ++second) {
        for (std::size_t first = 0; first < second; ++first) {
            if (files[first].use == File_use::Read && files[second].use == File_use::Read) continue;
            const File_identity& a = ids[first];
            if (!a.Same_file(ids[second]) || a.stream) continue;
            if (a.descriptor >= 0 && a.descriptor == ids[second].descriptor) continue;
            return File_clash{first, second};
        }
    }
    return std::nullopt;
}

namespace {

// 0, or the errno of the write that failed.
int Write_all(int fd, std::string_view content) {
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t put = write(fd, content.data() + done, content.size() - done);
        if (put < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        done += static_cast<std::size_t>(put);
    }
    return 0;
}

}  // namespace

File_result Replace_file(std::string_view path, std::string_view content) {
    const Termination_held held;
    std::string target = Resolve_path(path);
    std::string temp;
    const int fd = Open_output(target, temp);
    if (fd == Read_only_target) return {false, std::string(Read_only_text), true};
    if (fd < 0) return {false, Error_text(errno)};
    const bool in_place = temp.empty();

    auto fail = [&](int error_number) {
        close(fd);
        if (!in_place) unlink(temp.c_str());
        return File_result{false, Error_text(error_number)};
    };

    if (const int error_number = Write_all(fd, content); error_number != 0) return fail(error_number);
    if (!in_place && fsync(fd) != 0) return fail(errno);
    if (close(fd) != 0) {
        const int error_number = errno;
        if (!in_place) unlink(temp.c_str());
        return {false, Error_text(error_number)};
    }
    if (!in_place && rename(temp.c_str(), target.c_str()) != 0) {
        const int error_number = errno;
        unlink(temp.c_str());
        return {false, Error_text(error_number)};
    }
    return {};
}

File_result Remove_file(std::string_view path) {
    if (unlink(Resolve_path(path).c_str()) != 0) return {false, Error_text(errno)};
    return {};
}

bool Change_directory(std::string_view path) {
    if (path.empty()) return true;
    return chdir(Resolve_path(path).c_str()) == 0;
}

std::string Current_directory() {
    std::string buffer(256, '\0');
    for (;;) {
        if (getcwd(buffer.data(), buffer.size()) != nullptr) {
            buffer.resize(std::strlen(buffer.c_str()));
            return buffer;
        }
        if (errno != ERANGE) return std::string(1, Path_separator);
        buffer.resize(buffer.size() * 2);
    }
}

std::vector<Dir_entry> Find_entries(std::string_view directory, std::string_view mask) {
    std::vector<Dir_entry> entries;
    const std::string resolved = directory.empty() ? std::string(1, '.') : Resolve_path(directory);
    for (const std::string& name : Names_in(resolved)) {
        if (!Mask_matches(mask, name)) continue;
        struct stat st;
        const std::string full =
            resolved.back() == Path_separator ? resolved + name : resolved + Path_separator + name;
        const bool is_directory = stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        entries.push_back({name, is_directory});
    }
    return entries;
}

bool Mask_matches(std::string_view mask, std::string_view name) {
    while (!mask.empty() && mask.back() == ' ') mask.remove_suffix(1);
    if (Match_from(mask, name)) return true;
    // DOS lets "NAME.*" stand for a name without an extension as well.
    if (mask.size() >= 2 && mask.substr(mask.size() - 2) == ".*" &&
        name.find('.') == std::string_view::npos) {
        return Match_from(mask.substr(0, mask.size() - 2), name);
    }
    return false;
}

Date_time Local_date_time() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    Date_time result;
    result.year = local.tm_year + 1900;
    result.month = local.tm_mon + 1;
    result.day = local.tm_mday;
    result.day_of_week = local.tm_wday;
    result.hour = local.tm_hour;
    result.minute = local.tm_min;
    result.second = local.tm_sec;
    result.hundredths = static_cast<int>(now.tv_nsec / 10000000);
    return result;
}

}  // namespace tavro
