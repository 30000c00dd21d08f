#include "files/temp_files.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>

#include "files/live_output.h"

namespace tavro {
namespace {

struct Held_file {
    std::atomic<bool> used{false};
    char path[PATH_MAX]{};
};
std::array<Held_file, 4> held;

std::array<std::atomic<Listing_buffer*>, 4> listings{};

static_assert(std::atomic<bool>::is_always_lock_free, "read by a signal handler");
static_assert(std::atomic<Listing_buffer*>::is_always_lock_free, "read by a signal handler");
static_assert(std::atomic<std::size_t>::is_always_lock_free, "read by a signal handler");

void Finish(const Listing_buffer& listing) {
    const std::size_t used = listing.used.load();
    std::size_t done = 0;
    while (done < used) {
        const ssize_t put = ::write(listing.fd, listing.data + done, used - done);
        if (put <= 0) break;
        done += static_cast<std::size_t>(put);
    }
    if (listing.temp[0] == '\0') {  // a device or a pipe written in place
        ::close(listing.fd);
        return;
    }
    const bool whole = done == used && ::fsync(listing.fd) == 0;
    ::close(listing.fd);
    if (!whole || ::rename(listing.temp, listing.target) != 0) ::unlink(listing.temp);
}

}  // namespace

int Hold_temp_file(const std::string& path) {
    if (path.empty() || path.size() >= PATH_MAX) return -1;
    for (std::size_t i = 0; i < held.size(); ++i) {
        if (held[i].used.load()) continue;
        std::memcpy(held[i].path, path.c_str(), path.size() + 1);
        held[i].used.store(true);  // after the name: a handler never sees half of it
        return static_cast<int>(i);
    }
    return -1;
}

void Release_temp_file(int slot) {
    if (slot >= 0 && slot < static_cast<int>(held.size())) held[slot].used.store(false);
}

bool Hold_listing(Listing_buffer* listing) {
    for (auto& slot : listings) {
        Listing_buffer* expected = nullptr;
        if (slot.compare_exchange_strong(expected, listing)) return true;
    }
    return false;
}

void Release_listing(Listing_buffer* listing) {
    for (auto& slot : listings) {
        Listing_buffer* expected = listing;
        slot.compare_exchange_strong(expected, nullptr);
    }
}

void Finish_held_files() {
    Flush_live_outputs();
    for (auto& slot : listings)
        if (const Listing_buffer* listing = slot.exchange(nullptr)) Finish(*listing);
    for (Held_file& file : held)
        if (file.used.load()) ::unlink(file.path);
}

}  // namespace tavro
