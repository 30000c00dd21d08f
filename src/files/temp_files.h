// Temporary files that stay for a while (the one beside an open listing) are
// named here, so that a signal that ends the program can remove them: the
// handler may call only async-signal-safe functions, so the names are kept in
// static storage.
#pragma once

#include <limits.h>

#include <atomic>
#include <cstddef>
#include <string>

namespace tavro {

// A slot for Release_temp_file, or -1 when the name cannot be kept (too long,
// no slot free); such a file is then only removed by its owner.
int Hold_temp_file(const std::string& path);
void Release_temp_file(int slot);

// The buffer of an open listing where a terminating signal can reach it.
// data[0..used) holds complete lines only; the owner writes them out with
// the signals held and then sets used back to 0.
struct Listing_buffer {
    static constexpr std::size_t Capacity = 65536;
    int fd = -1;
    char temp[PATH_MAX]{};
    char target[PATH_MAX]{};
    std::atomic<std::size_t> used{0};
    char data[Capacity];
};

// False when no slot is free; the listing's temporary file is then only
// removed by a signal (hold it with Hold_temp_file).
bool Hold_listing(Listing_buffer* listing);
void Release_listing(Listing_buffer* listing);

// What a terminating signal does to the files in the making: the live
// outputs write what they hold, every held listing is closed as quitting closes it (its lines so far, under its
// name), every other held temporary file is removed. Async-signal-safe.
void Finish_held_files();

}  // namespace tavro
