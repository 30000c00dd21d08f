#include "platform/key_decoder.h"

#include <array>

namespace tavro {

namespace {

// BIOS scan codes of the letters A..Z (the Alt code is 128 + scan code).
constexpr std::array<std::uint8_t, 26> Letter_scan = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,
};

constexpr int Scan_key(int scan) { return 128 + scan; }

constexpr int F_key(int n) { return Scan_key(58 + n); }  // F1 = 187

constexpr std::uint8_t Esc = 27;

Decode_result Done(Input_event ev, int consumed) {
    return {Decode_result::Done, ev, consumed};
}
Decode_result Ignored(int consumed) { return {Decode_result::Done, {}, consumed}; }
Decode_result Need_more() { return {}; }

Input_event Click(int button, int row, int column) {
    Input_event ev;
    ev.kind = Input_event::Click;
    ev.button = button;
    ev.row = row;
    ev.column = column;
    return ev;
}

// Button bits of an xterm mouse report: low two bits the button (3 release),
// 32 motion, 64 wheel. Only presses make clicks.
Decode_result Mouse_report(int bits, int column, int row, bool release, int consumed) {
    if (release || (bits & (32 | 64)) != 0 || (bits & 3) == 3) return Ignored(consumed);
    static constexpr int Button_of[3] = {1, 2, 3};  // left, middle, right
    return Done(Click(Button_of[bits & 3], row, column), consumed);
}

// Key of "ESC [ n ~".
int Tilde_key(int n) {
    switch (n) {
        case 1: case 7: return Scan_key(71);   // Home
        case 2: return Scan_key(82);           // Ins
        case 3: return Scan_key(83);           // Del
        case 4: case 8: return Scan_key(79);   // End
        case 5: return Scan_key(73);           // PgUp
        case 6: return Scan_key(81);           // PgDn
        case 11: case 12: case 13: case 14: case 15: return F_key(n - 10);
        case 17: case 18: case 19: case 20: case 21: return F_key(n - 11);
        default: return 0;
    }
}

// Key of a final letter of "ESC [ ..." or "ESC O ...".
int Letter_final_key(std::uint8_t final) {
    switch (final) {
        case 'A': return Scan_key(72);
        case 'B': return Scan_key(80);
        case 'C': return Scan_key(77);
        case 'D': return Scan_key(75);
        case 'H': return Scan_key(71);
        case 'F': return Scan_key(79);
        case 'P': return F_key(1);
        case 'Q': return F_key(2);
        case 'R': return F_key(3);
        case 'S': return F_key(4);
        case 'Z': return Scan_key(15);  // Shift-Tab
        default: return 0;
    }
}

Decode_result Key_or_ignored(int key, int consumed) {
    return key ? Done(Key_event(key), consumed) : Ignored(consumed);
}

constexpr std::size_t Longest_sequence = 32;

// bytes[0] = ESC, bytes[1] = '['. Parameters are digits and ';', optionally
// led by one of "<=>?"; the final byte is 40..7E hex.
Decode_result Csi(std::span<const std::uint8_t> bytes) {
    std::size_t i = 2;
    if (i < bytes.size() && bytes[i] == 'M') {
        // X10 mouse: ESC [ M b x y, each offset by 32.
        if (bytes.size() < 6) return Need_more();
        return Mouse_report(bytes[3] - 32, bytes[4] - 32, bytes[5] - 32, false, 6);
    }
    if (i < bytes.size() && bytes[i] == '[') {
        // Linux console F1..F5: ESC [ [ A..E.
        if (bytes.size() < 4) return Need_more();
        std::uint8_t f = bytes[3];
        return Key_or_ignored(f >= 'A' && f <= 'E' ? F_key(f - 'A' + 1) : 0, 4);
    }
    std::uint8_t lead = 0;
    if (i < bytes.size() && (bytes[i] == '<' || bytes[i] == '=' || bytes[i] == '>' ||
                             bytes[i] == '?'))
        lead = bytes[i++];
    std::array<int, 4> params{};
    int count = 0;
    bool in_param = false;
    for (; i < bytes.size(); ++i) {
        std::uint8_t b = bytes[i];
        if (b >= '0' && b <= '9') {
            if (!in_param) {
                in_param = true;
                ++count;
            }
            if (count <= 4) {
                int& p = params[count - 1];
                if (p < 10000) p = p * 10 + (b - '0');
            }
        } else if (b == ';') {
            if (!in_param) ++count;  // empty parameter
            in_param = false;
        } else if (b >= 0x40 && b <= 0x7E) {
            int consumed = static_cast<int>(i + 1);
            if (lead == '<' && (b == 'M' || b == 'm') && count >= 3)
                return Mouse_report(params[0], params[1], params[2], b == 'm', consumed);
            if (lead) return Ignored(consumed);
            if (b == '~') return Key_or_ignored(Tilde_key(params[0]), consumed);
            // Modified keys ("ESC [ 1 ; 5 A") arrive as the plain key.
            return Key_or_ignored(Letter_final_key(b), consumed);
        } else if (b < 0x20 || b > 0x7E) {
            return Ignored(static_cast<int>(i));  // broken sequence: drop what came
        }
        if (i + 1 >= Longest_sequence) return Ignored(static_cast<int>(i + 1));
    }
    return Need_more();
}

// Lead byte of a UTF-8 sequence: its length, 0 for a stray byte.
int Utf8_length(std::uint8_t b) {
    if (b >= 0xC2 && b <= 0xDF) return 2;
    if (b >= 0xE0 && b <= 0xEF) return 3;
    if (b >= 0xF0 && b <= 0xF4) return 4;
    return 0;
}

}  // namespace

Input_event Key_event(int key_code) {
    Input_event ev;
    ev.kind = Input_event::Key;
    ev.key = key_code;
    ev.raw = key_code >= 128 ? key_code - 128 : key_code;
    return ev;
}

Input_event Byte_event(std::uint8_t byte) {
    Input_event ev;
    switch (byte) {
        case 0: return ev;
        case 10: case 13: return Key_event(13);
        case 127: case 8: return Key_event(8);
        default: break;
    }
    if (byte >= 0x80) return ev;
    ev = Key_event(byte);
    if (byte >= 'a' && byte <= 'z') ev.key = byte - 'a' + 'A';
    return ev;
}

int Alt_key_code(std::uint8_t ch) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<std::uint8_t>(ch - 'a' + 'A');
    if (ch >= 'A' && ch <= 'Z') return Scan_key(Letter_scan[ch - 'A']);
    // Alt-1 .. Alt-8 are scan codes 120..127; Alt-9 and Alt-0 do not fit a byte.
    if (ch >= '1' && ch <= '8') return Scan_key(120 + (ch - '1'));
    return 0;
}

Decode_result Decode_input(std::span<const std::uint8_t> bytes, int idle_ms,
                           int esc_timeout_ms) {
    if (bytes.empty()) return Need_more();
    const bool timed_out = idle_ms >= esc_timeout_ms;
    const std::uint8_t first = bytes[0];

    if (first != Esc) {
        if (int n = Utf8_length(first)) {
            // Text outside ASCII has no Key_code here; drop the whole character.
            if (static_cast<int>(bytes.size()) < n && !timed_out) return Need_more();
            int have = 1;
            while (have < n && have < static_cast<int>(bytes.size()) &&
                   (bytes[have] & 0xC0) == 0x80)
                ++have;
            return Ignored(have);
        }
        Input_event ev = Byte_event(first);
        return ev.kind == Input_event::None ? Ignored(1) : Done(ev, 1);
    }

    if (bytes.size() == 1) return timed_out ? Done(Key_event(27), 1) : Need_more();

    const std::uint8_t second = bytes[1];
    if (second == Esc) return Done(Key_event(27), 1);  // the first is a lone ESC
    if (second == '[' || second == 'O') {
        Decode_result r = Need_more();
        if (second == '[') {
            r = Csi(bytes);
        } else if (bytes.size() >= 3) {
            // Some terminals put the modifier between: "ESC O 2 P" is Shift-F1.
            std::size_t i = 2;
            while (i < bytes.size() && i < 5 && bytes[i] >= '0' && bytes[i] <= '9') ++i;
            if (i < bytes.size()) {
                const std::uint8_t f = bytes[i];
                const int consumed = static_cast<int>(i + 1);
                if (f == 'M')
                    r = Done(Key_event(13), consumed);  // keypad Enter in application mode
                else
                    r = f >= 0x40 && f <= 0x7E ? Key_or_ignored(Letter_final_key(f), consumed)
                                               : Ignored(2);
            }
        }
        if (r.status == Decode_result::Done || !timed_out) return r;
        // Nothing more came: ESC [ and ESC O were Alt keys, longer pieces noise.
        if (bytes.size() == 2) return Key_or_ignored(Alt_key_code(second), 2);
        return Ignored(static_cast<int>(bytes.size()));
    }
    if (int alt = Alt_key_code(second)) return Done(Key_event(alt), 2);
    if (second >= 0x20 && second < 0x7F) return Ignored(2);  // Alt with a sign: no code
    return Done(Key_event(27), 1);  // ESC followed by a control key: both count
}

}  // namespace tavro
