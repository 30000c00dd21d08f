#include "platform/termination.h"

#include <signal.h>

#include <atomic>

namespace tavro {
namespace {

std::atomic<Termination_cleanup> cleanup{nullptr};
static_assert(std::atomic<Termination_cleanup>::is_always_lock_free, "read by a signal handler");

void On_termination(int sig) {
    Run_termination_cleanup();
    ::signal(sig, SIG_DFL);
    ::raise(sig);  // delivered once the handler returns
}

}  // namespace

void Set_termination_cleanup(Termination_cleanup function) { cleanup.store(function); }

void Run_termination_cleanup() {
    if (const Termination_cleanup function = cleanup.load()) function();
}

void Install_termination_handlers() {
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        // One ignored when we started (nohup, a background job) stays so.
        struct sigaction old {};
        if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        struct sigaction sa {};
        sa.sa_handler = On_termination;
        sa.sa_flags = SA_RESTART;
        // A second signal waits until the cleanup is done.
        sigemptyset(&sa.sa_mask);
        for (int other : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&sa.sa_mask, other);
        ::sigaction(sig, &sa, nullptr);
    }
}

}  // namespace tavro
