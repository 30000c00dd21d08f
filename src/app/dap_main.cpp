// tavro --dap: the debug adapter on standard input and output. A reader
// thread cuts the input into messages; the main thread serves them and, while
// the program runs, runs it in slices with a look at the queue between two,
// so that a pause is served at once.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "app/modes.h"
#include "dap/dap_session.h"
#include "dap/protocol.h"

namespace tavro {

namespace {

struct Inbox {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<dap::Frame> frames;
    bool at_end = false;
};

// Reads standard input until its end or until stop_fd becomes readable.
void Read_input(Inbox& inbox, int stop_fd) {
    dap::Frame_reader reader;
    char buffer[65536];
    for (;;) {
        pollfd fds[2] = {{0, POLLIN, 0}, {stop_fd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[1].revents != 0) return;
        const ssize_t got = ::read(0, buffer, sizeof buffer);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0) break;
        reader.Feed(std::string_view(buffer, static_cast<std::size_t>(got)));
        std::lock_guard lock(inbox.mutex);
        for (dap::Frame f; reader.Next(f);) inbox.frames.push_back(std::move(f));
        inbox.ready.notify_one();
    }
    std::lock_guard lock(inbox.mutex);
    if (reader.Pending()) inbox.frames.push_back({false, {}, "the input ended inside a message"});
    inbox.at_end = true;
    inbox.ready.notify_one();
}

constexpr const char* Usage = "usage: tavro --dap\n";

}  // namespace

int Dap_main(int argc, char** argv) {
    if (argc > 2) {
        std::fprintf(stderr, "tavro: --dap takes no other arguments (the launch request names the program)\n%s",
                     Usage);
        return 2;
    }
    (void)argv;
    // A client that goes away shows as a failed write, not a signal.
    ::signal(SIGPIPE, SIG_IGN);
    bool output_failed = false;
    dap::Session session([&](const dap::Json& message) {
        if (output_failed) return;
        const std::string text =
            dap::Framed(message.dump(-1, ' ', false, dap::Json::error_handler_t::replace));
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
            output_failed = true;
    });

    int stop_pipe[2];
    if (::pipe(stop_pipe) != 0) {
        std::fprintf(stderr, "tavro: cannot start the reader: %s\n", std::strerror(errno));
        return 1;
    }
    Inbox inbox;
    std::thread reader(Read_input, std::ref(inbox), stop_pipe[0]);

    bool at_end = false;
    while (!at_end && !session.Ended() && !output_failed) {
        std::deque<dap::Frame> frames;
        {
            std::unique_lock lock(inbox.mutex);
            if (!session.Running())
                inbox.ready.wait(lock, [&] { return !inbox.frames.empty() || inbox.at_end; });
            frames.swap(inbox.frames);
            at_end = inbox.at_end && frames.empty();
        }
        for (dap::Frame& f : frames) {
            if (session.Ended()) break;
            if (f.ok) {
                session.Receive(f.body);
            } else {
                session.Framing_fault(f.error);
            }
        }
        if (!session.Ended()) session.Run_slice();
    }

    const char stop = 1;
    if (::write(stop_pipe[1], &stop, 1) < 0) {
        // The reader then ends with the input instead.
    }
    reader.join();
    ::close(stop_pipe[0]);
    ::close(stop_pipe[1]);
    return 0;
}

}  // namespace tavro
