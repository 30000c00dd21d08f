// The flat profile: its entries from the .cdb and the symbols, and its text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "debug/call_profile.h"
#include "files/cdb.h"
#include "files/symbols.h"

namespace tavro {

// The profile entries: the .cdb's functions (named as the linker names them,
// "_" and the C name) and the code symbols for the code outside them.
std::vector<Code_function> Profile_functions(const Cdb_info* cdb, const Symbol_table& symbols);

std::string Profile_text(const std::vector<Function_profile>& entries,
                         std::uint64_t instructions, std::uint64_t cycles, long double mhz);

}  // namespace tavro
