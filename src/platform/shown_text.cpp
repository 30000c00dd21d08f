#include "platform/shown_text.h"

namespace tavro {
namespace {

// The length of the UTF-8 sequence at text[i] that a terminal shows as one
// printable character, or 0.
std::size_t Printable_sequence(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t n;
    char32_t code;
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4;
        code = lead & 0x07u;
    } else {
        return 0;
    }
    if (i + n > text.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0u) != 0x80u) return 0;
        code = code << 6 | (byte(i + k) & 0x3Fu);
    }
    const bool overlong = (n == 3 && code < 0x800) || (n == 4 && code < 0x10000);
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    const bool c1 = code >= 0x80 && code <= 0x9F;
    if (overlong || surrogate || c1 || code > 0x10FFFF) return 0;
    return n;
}

}  // namespace

std::string Shown_text(std::string_view text, std::size_t longest_word) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string shown;
    std::size_t word = 0;  // characters of the current word so far
    bool cut = false;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == ' ') {
            shown += ' ';
            word = 0;
            cut = false;
            ++i;
            continue;
        }
        std::size_t n = c > 0x20 && c < 0x7F ? 1 : c >= 0x80 ? Printable_sequence(text, i) : 0;
        const bool escaped = n == 0;
        if (escaped) n = 1;
        if (!cut && word == longest_word) {
            shown += "...";
            cut = true;
        }
        if (!cut) {
            if (escaped) {
                shown += "\\x";
                shown += Digits[c >> 4];
                shown += Digits[c & 0xF];
            } else {
                shown.append(text.substr(i, n));
            }
            ++word;
        }
        i += n;
    }
    return shown;
}

std::string Shown_lines(std::string_view text, std::size_t longest_word) {
    std::string shown;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        shown += Shown_text(text.substr(0, end), longest_word);
        if (end == std::string_view::npos) break;
        shown += '\n';
        text.remove_prefix(end + 1);
    }
    return shown;
}

}  // namespace tavro
