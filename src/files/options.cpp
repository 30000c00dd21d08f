#include "files/options.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/hex_digits.h"
#include "core/sfr_access.h"
#include "debug/condition.h"

namespace tavro {
namespace {

std::string_view Trim(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

bool Is_digit(char ch) { return ch >= '0' && ch <= '9'; }

// Blanks alone read as 0.
std::optional<unsigned> Read_hex(std::string_view text, std::size_t max_digits) {
    text = Trim(text);
    if (text.empty()) return 0u;
    return Hex_number(text, max_digits, Hex_case::Upper_only);
}

}  // namespace

std::optional<long double> Read_real(std::string_view text) {
    text = Trim(text);
    std::size_t i = 0;
    if (i < text.size() && text[i] == '+') ++i;
    int mantissa_digits = 0;
    while (i < text.size() && Is_digit(text[i])) ++i, ++mantissa_digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && Is_digit(text[i])) ++i, ++mantissa_digits;
    }
    if (mantissa_digits == 0) return std::nullopt;
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        int exponent_digits = 0;
        while (i < text.size() && Is_digit(text[i])) ++i, ++exponent_digits;
        if (exponent_digits == 0) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;
    const std::string copy(text);
    const long double value = std::strtold(copy.c_str(), nullptr);
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<long double> Read_real_in(std::string_view text, long double min, long double max) {
    const auto value = Read_real(text);
    if (!value || *value < min || *value > max) return std::nullopt;
    return value;
}

std::optional<std::uint32_t> Read_period(std::string_view text) {
    const auto value = Read_real_in(text, 0.0L, 99999999.0L);
    if (!value) return std::nullopt;
    return static_cast<std::uint32_t>(*value);
}

std::optional<std::uint16_t> Read_address(std::string_view text) {
    const auto value = Read_hex(text, 4);
    if (!value) return std::nullopt;
    return static_cast<std::uint16_t>(*value);
}

std::optional<std::uint8_t> Read_hex_byte(std::string_view text) {
    const auto value = Read_hex(text, 2);
    if (!value) return std::nullopt;
    return static_cast<std::uint8_t>(*value);
}

std::string Trimmed_real_text(long double value, int decimals) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%20.*Lf", decimals, value);
    std::string_view text = Trim(buffer);
    if (text.find('.') != std::string_view::npos)
        while (!text.empty() && text.back() == '0') text.remove_suffix(1);
    return std::string(text);
}

std::string Limit_text(long double value) {
    std::string text = Trimmed_real_text(value, 10);
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

std::int32_t Cycles_for_period(std::uint32_t period_us, long double Tcy) {
    const long double cycle_us = Tcy * 1e6L;
    if (!(cycle_us > 0)) return 0;
    const long double cycles = std::round(static_cast<long double>(period_us) / cycle_us);
    if (cycles > 2147483647.0L) return 2147483647;
    return static_cast<std::int32_t>(cycles);
}

// ---- Baud rate.

Baud_settings Baud_settings_of(const Machine_state& m) {
    Baud_settings b;
    b.Serial_mode = m.Serial_mode;
    b.SMOD = m.SMOD;
    b.CT1 = m.CT1;
    b.T1_mode = m.T1_mode;
    b.TH1 = m.TH1;
    b.TL1 = m.TL1;
    b.Fosc = m.Fre * 1e6L;
    return b;
}

long double Baud_rate(const Baud_settings& b) {
    const long double k = b.SMOD ? 2.0L : 1.0L;
    const long double fosc = b.Fosc;
    switch (b.Serial_mode & 3) {
    case 0: return fosc / 12.0L;
    case 2: return fosc * k / 64.0L;
    default: break;
    }
    const long double th1 = b.TH1, tl1 = b.TL1;
    switch (b.T1_mode & 3) {
    case 0: return (k / 32.0L) * fosc / ((256.0L - th1) * 384.0L);
    case 1: return (k / 32.0L) * fosc / ((65536.0L - (th1 * 256.0L + tl1)) * 12.0L);
    case 2: return (k / 32.0L) * fosc / ((256.0L - th1) * 12.0L);
    default: return 0.0L;
    }
}

bool Baud_settings_changed(const Machine_state& m, const Baud_settings& b) {
    Baud_settings now = Baud_settings_of(m);
    return now.Serial_mode != b.Serial_mode || now.SMOD != b.SMOD || now.CT1 != b.CT1 ||
           now.T1_mode != b.T1_mode || now.TH1 != b.TH1 || now.TL1 != b.TL1 ||
           b.Fosc / 1e6L != m.Fre;
}

void Apply_baud_settings(Machine_state& m, const Baud_settings& b) {
    m.Serial_mode = b.Serial_mode & 3;
    m.SMOD = b.SMOD & 1;
    m.CT1 = b.CT1 & 1;
    m.T1_mode = b.T1_mode & 3;
    m.TH1 = b.TH1;
    m.TL1 = b.TL1;
    m.Fre = b.Fosc / 1e6L;
    m.Tcy = 12.0L / (m.Fre * 1e6L);
}

// ---- Processor-mode dialog.

Processor_mode_copy Processor_mode_in_force(const Sim_settings& s) {
    return {s.Processor_mode, s.Xdata_size, s.Port_map};
}

Processor_mode_copy Open_processor_mode(Sim_settings& s) {
    if (!Has_internal_code(s.Processor_mode))
        s.Saved_code_map = s.Code_map;
    else
        s.Saved_port_map = s.Port_map;
    return Processor_mode_in_force(s);
}

void Switch_processor_copy(Sim_settings& s, Processor_mode_copy& copy) {
    const bool timer2 = Has_timer2(copy.mode);
    if (!Has_internal_code(copy.mode)) {
        const Processor_kind next = timer2 ? Processor_kind::I8052 : Processor_kind::I8051;
        for (int page = Internal_code_pages(next); page < 64; ++page) {
            s.Saved_code_map[page] = s.Code_map[page];
            s.Code_map[page] = Map_absent;
        }
        copy.ports[0] = s.Saved_port_map[0];
        copy.mode = next;
    } else {
        for (int page = Internal_code_pages(copy.mode); page < 64; ++page)
            s.Code_map[page] = s.Saved_code_map[page];
        s.Saved_port_map[0] = copy.ports[0];
        s.Saved_port_map[2] = copy.ports[2];
        copy.ports[0] = Map_absent;
        copy.mode = timer2 ? Processor_kind::I8032 : Processor_kind::I8031;
    }
}

void Switch_iram_copy(Sim_settings& s, Processor_mode_copy& copy) {
    switch (copy.mode) {
    case Processor_kind::I8031: copy.mode = Processor_kind::I8032; break;
    case Processor_kind::I8032: copy.mode = Processor_kind::I8031; break;
    case Processor_kind::I8051:
        // 4 kB more internal CODE: the pages the 8051 hid come back.
        for (int page = 4; page < 8; ++page) s.Code_map[page] = s.Saved_code_map[page];
        copy.mode = Processor_kind::I8052;
        break;
    case Processor_kind::I8052:
        for (int page = 4; page < 8; ++page) {
            s.Saved_code_map[page] = s.Code_map[page];
            s.Code_map[page] = Map_absent;
        }
        copy.mode = Processor_kind::I8051;
        break;
    }
}

void Toggle_port_copy(Processor_mode_copy& copy, int port) {
    if (port < 0 || port > 3) return;
    copy.ports[port] = copy.ports[port] == Map_undefined ? Map_pc : Map_undefined;
}

void Set_xdata_size(Sim_settings& s, Xdata_kind size) {
    if (size == s.Xdata_size) return;
    s.Xdata_size = size;
    if (size == Xdata_kind::Size_256) {
        s.Saved_xdata_map = s.Xdata_map;
        for (int page = 1; page < 256; ++page) s.Xdata_map[page] = Map_absent;
    } else {
        s.Xdata_map = s.Saved_xdata_map;
    }
}

bool Apply_processor_mode(Simulator& sim, const Processor_mode_copy& copy,
                          unsigned* replaced_conditions) {
    Sim_settings& s = sim.s;
    Set_xdata_size(s, copy.xdata);
    if (replaced_conditions != nullptr) *replaced_conditions = 0;
    if (copy.mode != s.Processor_mode) {
        const Processor_kind previous = s.Processor_mode;
        s.Processor_mode = copy.mode;
        s.Port_map = copy.ports;
        Hardware_reset(sim);
        const unsigned replaced = Recompile_conditions(sim, previous);
        if (replaced_conditions != nullptr) *replaced_conditions = replaced;
        return true;
    }
    s.Port_map = copy.ports;
    for (std::size_t port = 0; port < 4; ++port)
        if (s.Port_map[port] == Map_board)
            Write_direct(sim, Port_addresses[port], sim.m.Port_latch[port]);
    return false;
}

// ---- Map dialogs.

int Last_code_page(Processor_kind mode) {
    return Has_internal_code(mode) ? Internal_code_pages(mode) - 1 : 63;
}

void Replicate_code_page(std::array<std::uint8_t, 64>& map, int page, Processor_kind mode) {
    if (page < 0 || page >= 64) return;
    for (int p = page + 1; p <= Last_code_page(mode); ++p) map[p] = map[page];
}

void Toggle_xdata_line(std::array<std::uint8_t, 256>& map, int line, Xdata_kind size) {
    if (line < 0 || line >= 64) return;
    const int pages = size == Xdata_kind::Size_256 ? 1 : 4;
    for (int p = 4 * line; p < 4 * line + pages; ++p) map[p] = Toggled_map_value(map[p]);
}

void Replicate_xdata_line(std::array<std::uint8_t, 256>& map, int line, Xdata_kind size) {
    if (line < 0 || line >= 64) return;
    const int first = 4 * line;
    const int last = size == Xdata_kind::Size_256 ? 15 : 255;
    for (int p = first + 1; p <= last; ++p) map[p] = map[first];
}

}  // namespace tavro
