#include "platform/serial_pty.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tavro {

Serial_pty::~Serial_pty() {
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
}

bool Serial_pty::Open(std::string& error) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0) {
        error = std::string("cannot open a pseudo terminal: ") + std::strerror(errno);
        return false;
    }
    const char* name = nullptr;
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || (name = ::ptsname(master)) == nullptr) {
        error = std::string("cannot prepare the pseudo terminal: ") + std::strerror(errno);
        ::close(master);
        return false;
    }
    const int slave = ::open(name, O_RDWR | O_NOCTTY);
    termios t{};
    if (slave < 0 || ::tcgetattr(slave, &t) != 0) {
        error = std::string("cannot open ") + name + ": " + std::strerror(errno);
        if (slave >= 0) ::close(slave);
        ::close(master);
        return false;
    }
    ::cfmakeraw(&t);
    ::tcsetattr(slave, TCSANOW, &t);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
    master_ = master;
    slave_ = slave;
    name_ = name;
    return true;
}

std::size_t Serial_pty::Read(std::uint8_t* buffer, std::size_t n, int timeout_ms) {
    if (master_ < 0 || n == 0) return 0;
    pollfd p{master_, POLLIN, 0};
    const int ready = ::poll(&p, 1, timeout_ms);
    if (ready <= 0 || !(p.revents & POLLIN)) {
        // A hang-up cannot last while our slave descriptor is open; should
        // one come anyway, the wait is still spent, so no loop spins on it.
        if (ready > 0 && timeout_ms > 0) ::usleep(static_cast<useconds_t>(timeout_ms) * 1000u);
        return 0;
    }
    const ssize_t got = ::read(master_, buffer, n);
    return got > 0 ? static_cast<std::size_t>(got) : 0;
}

void Serial_pty::Write(const std::uint8_t* bytes, std::size_t n) {
    while (master_ >= 0 && n > 0) {
        const ssize_t put = ::write(master_, bytes, n);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return;
        bytes += put;
        n -= static_cast<std::size_t>(put);
    }
}

}  // namespace tavro
