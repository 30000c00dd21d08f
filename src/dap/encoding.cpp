#include "dap/encoding.h"

#include <cctype>
#include <charconv>

#include "core/hex_digits.h"

namespace tavro::dap {

namespace {

constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64_value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+' || c == '-') return 62;
    if (c == '/' || c == '_') return 63;
    return -1;
}

std::string Upper(std::string_view s) {
    std::string u(s);
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

}  // namespace

std::string Base64_encode(const std::uint8_t* data, std::size_t size) {
    std::string out;
    out.reserve((size + 2) / 3 * 4);
    for (std::size_t i = 0; i < size; i += 3) {
        const std::uint32_t b0 = data[i];
        const std::uint32_t b1 = i + 1 < size ? data[i + 1] : 0;
        const std::uint32_t b2 = i + 2 < size ? data[i + 2] : 0;
        const std::uint32_t v = b0 << 16 | b1 << 8 | b2;
        out += Alphabet[v >> 18 & 63];
        out += Alphabet[v >> 12 & 63];
        out += i + 1 < size ? Alphabet[v >> 6 & 63] : '=';
        out += i + 2 < size ? Alphabet[v & 63] : '=';
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> Base64_decode(std::string_view text) {
    std::vector<std::uint8_t> out;
    std::uint32_t acc = 0;
    int bits = 0;
    bool padding = false;
    for (char c : text) {
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
        if (c == '=') {
            padding = true;
            continue;
        }
        const int v = Base64_value(c);
        if (v < 0 || padding) return std::nullopt;
        acc = acc << 6 | static_cast<std::uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>(acc >> bits & 0xFF));
        }
    }
    if (bits >= 6) return std::nullopt;  // one lone character cannot end a byte
    return out;
}

const char* Space_name(Memory_space space) {
    switch (space) {
    case Memory_space::Iram: return "IRAM";
    case Memory_space::Xdata: return "XDATA";
    default: return "CODE";
    }
}

std::string Hex(std::uint32_t value, int digits) { return Hex_text(value, digits); }

std::string Reference_text(Memory_space space, std::uint32_t address) {
    return std::string(Space_name(space)) + ":0x" + Hex(address, space == Memory_space::Iram ? 2 : 4);
}

std::optional<Memory_reference> Parse_reference(std::string_view text) {
    Memory_reference r;
    const std::size_t colon = text.find(':');
    std::string_view number = text;
    if (colon != std::string_view::npos) {
        const std::string space = Upper(text.substr(0, colon));
        if (space == "CODE") {
            r.space = Memory_space::Code;
        } else if (space == "IRAM" || space == "IDATA" || space == "DATA") {
            r.space = Memory_space::Iram;
        } else if (space == "XDATA") {
            r.space = Memory_space::Xdata;
        } else {
            return std::nullopt;
        }
        number = text.substr(colon + 1);
    } else {
        const std::string space = Upper(text);
        if (space == "CODE" || space == "IRAM" || space == "XDATA") {
            r.space = space == "CODE" ? Memory_space::Code
                      : space == "IRAM" ? Memory_space::Iram
                                        : Memory_space::Xdata;
            return r;
        }
    }
    const std::optional<std::int64_t> a = Parse_number(number);
    if (!a || *a < 0 || *a > 0xFFFF) return std::nullopt;
    r.address = *a;
    return r;
}

std::optional<std::int64_t> Parse_number(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    if (text.size() == 3 && text.front() == '\'' && text.back() == '\'') {
        return static_cast<unsigned char>(text[1]);
    }
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    } else if (text.size() > 1 && (text.back() == 'h' || text.back() == 'H') &&
               std::isdigit(static_cast<unsigned char>(text.front()))) {
        base = 16;
        text.remove_suffix(1);
    }
    if (text.empty()) return std::nullopt;
    std::int64_t v = 0;
    const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v, base);
    if (ec != std::errc() || p != text.data() + text.size()) return std::nullopt;
    return negative ? -v : v;
}

std::string Bytes_as_text(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace tavro::dap
