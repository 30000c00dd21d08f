// Code page 437 as the terminal and the screen dumps show it.
#pragma once

#include <cstdint>
#include <string>

namespace tavro {

// Unicode code point of a CP437 byte; 0 shows as a blank like on the PC screen.
char32_t Cp437_to_unicode(std::uint8_t ch);
// The byte whose glyph is the code point, or -1 when CP437 has none.
int Unicode_to_cp437(char32_t code_point);
// Appends the UTF-8 form of a code point.
void Append_utf8(std::string& out, char32_t code_point);

}  // namespace tavro
