#include "files/live_output.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "files/file_system.h"

namespace tavro {
namespace {

// The outputs a terminating signal writes out; a handler reaches only
// static storage.
std::array<std::atomic<Live_output*>, 4> live_outputs{};
static_assert(std::atomic<Live_output*>::is_always_lock_free, "read by a signal handler");

}  // namespace

void Flush_live_outputs() {
    for (const auto& slot : live_outputs)
        if (Live_output* out = slot.load()) out->Write_now();
}

std::uint64_t Live_output::Steady_ms() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::uint64_t>(t.tv_sec) * 1000u + static_cast<std::uint64_t>(t.tv_nsec) / 1000000u;
}

Live_output::Live_output(int fd, bool owned, Clock clock) : fd_(fd), owned_(owned), clock_(clock) {
    for (auto& slot : live_outputs) {
        Live_output* empty = nullptr;
        if (slot.compare_exchange_strong(empty, this)) break;
    }
}

Live_output::~Live_output() {
    Close();
    for (auto& slot : live_outputs) {
        Live_output* self = this;
        slot.compare_exchange_strong(self, nullptr);
    }
}

// Called with the terminating signals held, or from their handler: never
// both at once, so the bytes go out once.
void Live_output::Write_now() {
    const std::size_t n = size_.load(std::memory_order_acquire);
    std::size_t done = 0;
    while (fd_ >= 0 && error_ == 0 && done < n) {
        const ssize_t put = ::write(fd_, buffer_.data() + done, n - done);
        if (put > 0) {
            done += static_cast<std::size_t>(put);
        } else if (put < 0 && errno == EINTR) {
            continue;
        } else if (put < 0 && errno == EAGAIN) {
            pollfd p{fd_, POLLOUT, 0};  // a non-blocking pipe: wait as a blocking one would
            ::poll(&p, 1, -1);
        } else {
            error_ = put < 0 ? errno : EIO;
        }
    }
    size_.store(0, std::memory_order_release);
}

bool Live_output::Flush() {
    {
        const Termination_held held;
        Write_now();
    }
    last_write_ms_ = clock_();
    return error_ == 0;
}

bool Live_output::Close() {
    Flush();
    if (owned_ && fd_ >= 0) {
        const Termination_held held;
        if (::close(fd_) != 0 && error_ == 0 && errno != EINTR) error_ = errno;
        fd_ = -1;
    }
    return error_ == 0;
}

}  // namespace tavro
