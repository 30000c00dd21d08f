// The disassembly listing: paged, headed, with a character column.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string_view>

#include "core/simulator.h"
#include "files/symbols.h"

namespace tavro {

// Writes the listing of the instructions that start at from..to (the last
// one may reach past to; an instruction covering FFFF ends the listing) with
// CR LF line ends. The texts are the addresses as typed, for the progress
// message (empty: four digits). An answer ESC to a CODE report ends the
// listing after the current line. False on a write error. With symbols, a
// labelled address gets a label line and targets show their names where the
// character column stays in place.
bool Write_disasm_listing(Simulator& sim, std::ostream& out, std::uint16_t from, std::uint16_t to,
                          std::string_view from_text = {}, std::string_view to_text = {},
                          const Symbol_table* symbols = nullptr);

}  // namespace tavro
