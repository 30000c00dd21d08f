// Temporary files that stay for a while (the one beside an open listing) are
// named here, so that a signal that ends the program can remove them: the
// handler may call only async-signal-safe functions, so the names are kept in
// static storage.
#pragma once

#include <string>

namespace tavro {

// A slot for Release_temp_file, or -1 when the name cannot be kept (too long,
// no slot free); such a file is then only removed by its owner.
int Hold_temp_file(const std::string& path);
void Release_temp_file(int slot);

// Removes every held file. Async-signal-safe.
void Remove_held_temp_files();

}  // namespace tavro
