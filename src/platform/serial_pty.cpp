#include "platform/serial_pty.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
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
    Pump();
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

namespace {

std::uint64_t Now_ms() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::uint64_t>(t.tv_sec) * 1000u + static_cast<std::uint64_t>(t.tv_nsec) / 1000000u;
}

}  // namespace

void Serial_pty::Write(const std::uint8_t* bytes, std::size_t n) {
    if (master_ < 0 || n == 0) return;
    if (pending_ == 0) {
        // The usual case: the terminal takes the bytes at once.
        while (n > 0) {
            const ssize_t put = ::write(master_, bytes, n);
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) break;
            bytes += put;
            n -= static_cast<std::size_t>(put);
        }
        if (n == 0) return;
        last_try_ms_ = Now_ms();
        Keep(bytes, n);
        return;
    }
    Keep(bytes, n);
    Pump_due();
}

void Serial_pty::Keep(const std::uint8_t* bytes, std::size_t n) {
    if (ring_.empty()) ring_.resize(Pending_limit);
    for (std::size_t i = 0; i < n; ++i) {
        if (pending_ == Pending_limit) {
            head_ = (head_ + 1) % Pending_limit;
            --pending_;
            ++dropped_;
        }
        ring_[(head_ + pending_) % Pending_limit] = bytes[i];
        ++pending_;
    }
}

void Serial_pty::Pump_due() {
    const std::uint64_t now = Now_ms();
    if (now - last_try_ms_ < Retry_ms) return;
    last_try_ms_ = now;
    Pump_now();
}

void Serial_pty::Pump_now() {
    if (master_ < 0 || pending_ == 0) return;
    pollfd p{master_, POLLOUT, 0};
    if (::poll(&p, 1, 0) <= 0 || !(p.revents & POLLOUT)) return;
    Write_pending();
}

void Serial_pty::Write_pending() {
    while (pending_ > 0) {
        const std::size_t chunk = std::min(pending_, Pending_limit - head_);
        const ssize_t put = ::write(master_, ring_.data() + head_, chunk);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return;
        head_ = (head_ + static_cast<std::size_t>(put)) % Pending_limit;
        pending_ -= static_cast<std::size_t>(put);
    }
    head_ = 0;
}

}  // namespace tavro
