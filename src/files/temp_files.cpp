#include "files/temp_files.h"

#include <limits.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>

namespace tavro {
namespace {

struct Held_file {
    std::atomic<bool> used{false};
    char path[PATH_MAX]{};
};
std::array<Held_file, 4> held;

static_assert(std::atomic<bool>::is_always_lock_free, "read by a signal handler");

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

void Remove_held_temp_files() {
    for (Held_file& file : held)
        if (file.used.load()) ::unlink(file.path);
}

}  // namespace tavro
