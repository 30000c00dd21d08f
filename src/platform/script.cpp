#include "platform/script.h"

#include <array>
#include <cctype>
#include <charconv>
#include <utility>

#include "platform/key_decoder.h"
#include "platform/shown_text.h"

namespace tavro {

namespace {

struct Named_key {
    std::string_view name;
    int key;
};

constexpr std::array<Named_key, 28> Key_names = {{
    {"ESC", 27}, {"ENTER", 13}, {"SPACE", 32}, {"BS", 8}, {"TAB", 9},
    {"F1", 187}, {"F2", 188}, {"F3", 189}, {"F4", 190}, {"F5", 191},
    {"F6", 192}, {"F7", 193}, {"F8", 194}, {"F9", 195}, {"F10", 196},
    {"UP", 200}, {"DOWN", 208}, {"LEFT", 203}, {"RIGHT", 205},
    {"HOME", 199}, {"END", 207}, {"PGUP", 201}, {"PGDN", 209},
    {"INS", 210}, {"DEL", 211},
    {"ALT-1", 248}, {"ALT-2", 249}, {"ALT-3", 250},
}};

std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

class Tokenizer {
public:
    explicit Tokenizer(std::string_view text) : text_(text) {}

    // Next token; quoted is set for "..." (value without quotes and escapes).
    // Returns false at the end or on an error (error() then says why).
    bool Next(std::string& token, bool& quoted) {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) {
            if (text_[pos_] == '\n') ++line_;
            ++pos_;
        }
        if (pos_ >= text_.size()) return false;
        token_line_ = line_;
        token.clear();
        quoted = text_[pos_] == '"';
        if (!quoted) {
            while (pos_ < text_.size() && !std::isspace(static_cast<unsigned char>(text_[pos_])))
                token += text_[pos_++];
            return true;
        }
        ++pos_;
        while (pos_ < text_.size() && text_[pos_] != '"') {
            char c = text_[pos_++];
            if (c == '\n') ++line_;
            if (c == '\\' && pos_ < text_.size() &&
                (text_[pos_] == '"' || text_[pos_] == '\\'))
                c = text_[pos_++];
            token += c;
        }
        if (pos_ >= text_.size()) {
            error_ = "unterminated quoted text";
            return false;
        }
        ++pos_;
        return true;
    }
    int line() const { return token_line_; }
    const std::string& error() const { return error_; }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    int line_ = 1;
    int token_line_ = 1;
    std::string error_;
};

// A binary file passed as a script is named by its first bytes only.
constexpr std::size_t Token_shown_length = 40;

bool Parse_number(const std::string& s, int low, int high, int& value) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, value);
    return ec == std::errc() && p == end && value >= low && value <= high;
}

}  // namespace

Script_parse_result Parse_script(std::string_view text) {
    Script_parse_result result;
    Tokenizer tok(text);
    std::string token;
    bool quoted = false;
    auto fail = [&](int line, std::string message) {
        result.items.clear();
        result.error = "line " + std::to_string(line) + ": " + std::move(message);
        return result;
    };
    auto input = [&](Input_event ev, int line) {
        Script_item item;
        item.event = ev;
        item.line = line;
        result.items.push_back(std::move(item));
    };

    while (tok.Next(token, quoted)) {
        const int line = tok.line();
        if (quoted) {
            for (unsigned char c : token) {
                Input_event ev = Byte_event(c);
                if (c < 0x20 || c >= 0x7F || ev.kind == Input_event::None)
                    return fail(line, "quoted text may hold printable ASCII only");
                input(ev, line);
            }
            continue;
        }
        const std::string name = Upper(token);
        bool found = false;
        for (const Named_key& k : Key_names) {
            if (name == k.name) {
                input(Key_event(k.key), line);
                found = true;
                break;
            }
        }
        if (found) continue;
        if (name.size() == 5 && name.starts_with("ALT-") && name[4] >= 'A' && name[4] <= 'Z') {
            input(Key_event(Alt_key_code(static_cast<std::uint8_t>(name[4]))), line);
            continue;
        }
        if (name == "CLICK" || name == "RCLICK") {
            std::string row_text, column_text;
            bool q1 = false, q2 = false;
            int row = 0, column = 0;
            if (!tok.Next(row_text, q1) || !tok.Next(column_text, q2) || q1 || q2 ||
                !Parse_number(row_text, 1, Text_screen::Rows, row) ||
                !Parse_number(column_text, 1, Text_screen::Columns, column))
                return fail(line, name + " needs a row 1..25 and a column 1..80");
            Input_event ev;
            ev.kind = Input_event::Click;
            ev.button = name == "CLICK" ? 1 : 3;
            ev.row = row;
            ev.column = column;
            input(ev, line);
            continue;
        }
        if (name == "DUMP" || name == "DUMPATTR") {
            Script_item item;
            item.kind = name == "DUMP" ? Script_item::Dump : Script_item::Dump_attr;
            item.line = line;
            bool q = false;
            if (!tok.Next(item.path, q) || item.path.empty())
                return fail(line, name + " needs a file name");
            result.items.push_back(std::move(item));
            continue;
        }
        return fail(line, "unknown token \"" + Shown_text(token, Token_shown_length) + "\"");
    }
    if (!tok.error().empty()) return fail(tok.line(), tok.error());
    return result;
}

}  // namespace tavro
