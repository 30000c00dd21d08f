// The key script of script mode: keys, typed text, clicks and screen dumps.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal.h"

namespace tavro {

struct Script_item {
    enum Kind : std::uint8_t { Input, Dump, Dump_attr } kind = Input;
    Input_event event;  // Input: a key or a click
    std::string path;   // Dump, Dump_attr
    int line = 0;       // where the token stood, for messages
};

struct Script_parse_result {
    std::vector<Script_item> items;
    std::string error;  // empty when the whole text was understood
    bool ok() const { return error.empty(); }
};

// Tokens separated by white space: key names (ESC ENTER SPACE BS TAB F1..F10
// UP DOWN LEFT RIGHT HOME END PGUP PGDN INS DEL ALT-A..ALT-Z ALT-1..ALT-3),
// "quoted text" typed one character at a time (\" and \\ inside), CLICK row
// col, RCLICK row col, DUMP path, DUMPATTR path. Names are case-blind.
Script_parse_result Parse_script(std::string_view text);

}  // namespace tavro
