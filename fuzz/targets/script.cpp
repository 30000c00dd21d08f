// The key script of script mode: a refused script yields no items and says
// which line; an accepted one, written out again with the key names, reads
// back to the same items.
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "fuzz_targets.h"
#include "platform/script.h"

namespace tavro {
namespace {

struct Key_name {
    std::string name;
    Input_event event;
};

// Every key name as the parser reads it alone.
std::vector<Key_name> Named_keys() {
    // No key codes are listed here: each event comes from Parse_script itself. The round trip
    // therefore tests that names and events fit together, not which code a key has. A name missing
    // from this list would be written as a quoted character instead.
    std::vector<std::string> names = {"ESC",  "ENTER", "SPACE", "BS",   "TAB",  "UP",
                                      "DOWN", "LEFT",  "RIGHT", "HOME", "END",  "PGUP",
                                      "PGDN", "INS",   "DEL",   "ALT-1", "ALT-2", "ALT-3"};
    // Puts an F in front of the number, so 10 becomes F10.
    for (int f = 1; f <= 10; ++f) names.push_back(std::to_string(f).insert(0, 1, 'F'));
    for (char c = 'A'; c <= 'Z'; ++c) names.push_back(std::string{'A', 'L', 'T', '-', c});
    std::vector<Key_name> keys;
    for (const std::string& name : names) {
        const Script_parse_result r = Parse_script(name);
        Fuzz_require(r.ok() && r.items.size() == 1, "every key name reads as one key");
        keys.push_back({name, r.items[0].event});
    }
    return keys;
}

// A quote or backslash gets a backslash in front, so that it does not end the string or start an
// escape when read back: a"b is written as "a\"b".
std::string Quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + '"';
}

// Gives each item a line of its own, whatever line it came from.
std::string Written(const std::vector<Script_item>& items, const std::vector<Key_name>& keys) {
    std::string out;
    for (const Script_item& item : items) {
        const Input_event& e = item.event;
        if (item.kind == Script_item::Dump) {
            out += "DUMP " + Quoted(item.path);
        } else if (item.kind == Script_item::Dump_attr) {
            out += "DUMPATTR " + Quoted(item.path);
        } else if (e.kind == Input_event::Click) {
            // Any button but 1 is written as RCLICK, which relies on Fuzz_script having let
            // through only 1 and 3.
            out += (e.button == 1 ? "CLICK " : "RCLICK ") + std::to_string(e.row) + " " +
                   std::to_string(e.column);
        } else {
            // Names are tried first and the first matching event wins. A key without a name is
            // written as a quoted string holding its one raw character.
            const auto named = std::find_if(keys.begin(), keys.end(),
                                            [&](const Key_name& k) { return k.event == e; });
            out += named != keys.end() ? named->name
                                       : Quoted(std::string(1, static_cast<char>(e.raw)));
        }
        out += '\n';
    }
    return out;
}

// The line numbers are left out on purpose, since Written lays the items out anew and they may
// change.
bool Same_items(const std::vector<Script_item>& a, const std::vector<Script_item>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].kind != b[i].kind || a[i].path != b[i].path || !(a[i].event == b[i].event))
            return false;
    }
    return true;
}

}  // namespace

// Parses the script, checks each item's ranges, writes the items out and parses that text again.
// The range checks come before Written because it builds on them.
int Fuzz_script(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = As_text(data, size);
    const Script_parse_result r = Parse_script(text);
    if (!r.ok()) {
        Fuzz_require(r.items.empty(), "a refused script yields no items");
        Fuzz_require(r.error.starts_with("line "), "a refused script names the line");
        return 0;
    }
    const int lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    for (const Script_item& item : r.items) {
        Fuzz_require(item.line >= 1 && item.line <= lines, "an item's line is in the script");
        const Input_event& e = item.event;
        if (item.kind != Script_item::Input) {
            Fuzz_require(!item.path.empty(), "a dump names its file");
        } else if (e.kind == Input_event::Click) {
            Fuzz_require(e.row >= 1 && e.row <= 25 && e.column >= 1 && e.column <= 80,
                         "a click lies on the screen");
            Fuzz_require(e.button == 1 || e.button == 3, "a click is a left or right press");
        } else {
            Fuzz_require(e.kind == Input_event::Key && e.key > 0 && e.key < 256,
                         "a key is one key code");
        }
    }
    const std::vector<Key_name> keys = Named_keys();
    const std::string again = Written(r.items, keys);
    const Script_parse_result r2 = Parse_script(again);
    Fuzz_require(r2.ok() && Same_items(r.items, r2.items), "a script written out reads the same");
    return 0;
}

}  // namespace tavro
