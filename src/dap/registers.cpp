#include "dap/registers.h"

#include <array>
#include <cctype>

#include "core/sfr_access.h"

namespace tavro::dap {

namespace {

using S = Simulator;
using V = std::uint32_t;

template <int N>
constexpr Register_row Rn{
    std::array<std::string_view, 8>{"R0", "R1", "R2", "R3", "R4", "R5", "R6", "R7"}[N], 2, false,
    [](const S& s) -> V { return s.m.Iram[s.m.Bank_base + N]; },
    [](S& s, V v) { Set_reg(s.m, N, static_cast<std::uint8_t>(v)); }};

template <std::uint8_t Machine_state::*Field>
constexpr auto Read_field = [](const S& s) -> V { return s.m.*Field; };
template <std::uint8_t Machine_state::*Field>
constexpr auto Write_field = [](S& s, V v) { s.m.*Field = static_cast<std::uint8_t>(v); };

template <int N>
constexpr auto Read_port = [](const S& s) -> V { return s.m.Port_latch[N]; };
template <int N>
constexpr auto Write_port = [](S& s, V v) { s.m.Port_latch[N] = static_cast<std::uint8_t>(v); };

constexpr auto Read_acc = [](const S& s) -> V { return s.m.ACC; };
constexpr auto Write_acc = [](S& s, V v) { Set_acc(s.m, static_cast<std::uint8_t>(v)); };
constexpr auto Read_psw = [](const S& s) -> V { return Psw_value(s.m); };
constexpr auto Write_psw = [](S& s, V v) { Set_psw(s.m, static_cast<std::uint8_t>(v)); };

const std::array<Register_row, 14> Cpu{{
    {"PC", 4, false, [](const S& s) -> V { return s.m.PC; },
     [](S& s, V v) { s.m.PC = static_cast<std::uint16_t>(v); }},
    {"A", 2, false, Read_acc, Write_acc},
    {"B", 2, false, Read_field<&Machine_state::B>, Write_field<&Machine_state::B>},
    {"PSW", 2, false, Read_psw, Write_psw},
    {"SP", 2, false, Read_field<&Machine_state::SP>, Write_field<&Machine_state::SP>},
    {"DPTR", 4, false, [](const S& s) -> V { return s.m.DPTR; },
     [](S& s, V v) { s.m.DPTR = static_cast<std::uint16_t>(v); }},
    Rn<0>, Rn<1>, Rn<2>, Rn<3>, Rn<4>, Rn<5>, Rn<6>, Rn<7>,
}};

const std::array<Register_row, 26> Sfr{{
    {"P0", 2, false, Read_port<0>, Write_port<0>},
    {"SP", 2, false, Read_field<&Machine_state::SP>, Write_field<&Machine_state::SP>},
    {"DPL", 2, false, [](const S& s) -> V { return s.m.DPTR & 0xFF; },
     [](S& s, V v) { s.m.DPTR = static_cast<std::uint16_t>((s.m.DPTR & 0xFF00) | (v & 0xFF)); }},
    {"DPH", 2, false, [](const S& s) -> V { return s.m.DPTR >> 8; },
     [](S& s, V v) { s.m.DPTR = static_cast<std::uint16_t>((s.m.DPTR & 0x00FF) | (v & 0xFF) << 8); }},
    {"PCON", 2, false, [](const S& s) -> V { return Pcon_value(s.m); },
     [](S& s, V v) { Set_pcon(s.m, static_cast<std::uint8_t>(v)); }},
    {"TCON", 2, false, [](const S& s) -> V { return Tcon_value(s.m); },
     [](S& s, V v) { Set_tcon(s.m, static_cast<std::uint8_t>(v)); }},
    {"TMOD", 2, false, [](const S& s) -> V { return Tmod_value(s.m); },
     [](S& s, V v) { Set_tmod(s.m, static_cast<std::uint8_t>(v)); }},
    {"TL0", 2, false, Read_field<&Machine_state::TL0>, Write_field<&Machine_state::TL0>},
    {"TL1", 2, false, Read_field<&Machine_state::TL1>, Write_field<&Machine_state::TL1>},
    {"TH0", 2, false, Read_field<&Machine_state::TH0>, Write_field<&Machine_state::TH0>},
    {"TH1", 2, false, Read_field<&Machine_state::TH1>, Write_field<&Machine_state::TH1>},
    {"P1", 2, false, Read_port<1>, Write_port<1>},
    {"SCON", 2, false, [](const S& s) -> V { return Scon_value(s.m); },
     [](S& s, V v) { Set_scon(s.m, static_cast<std::uint8_t>(v)); }},
    // What MOV A,SBUF reads: the receive buffer.
    {"SBUF", 2, false, Read_field<&Machine_state::Sbuf_in>, Write_field<&Machine_state::Sbuf_in>},
    {"P2", 2, false, Read_port<2>, Write_port<2>},
    {"IE", 2, false, [](const S& s) -> V { return Ie_value(s.m); },
     [](S& s, V v) { Set_ie(s.m, static_cast<std::uint8_t>(v)); }},
    {"P3", 2, false, Read_port<3>, Write_port<3>},
    {"IP", 2, false, [](const S& s) -> V { return Ip_value(s.m); },
     [](S& s, V v) { Set_ip(s.m, static_cast<std::uint8_t>(v)); }},
    {"T2CON", 2, true, [](const S& s) -> V { return T2con_value(s.m); },
     [](S& s, V v) { Set_t2con(s.m, static_cast<std::uint8_t>(v)); }},
    {"RCAP2L", 2, true, Read_field<&Machine_state::RCAP2L>, Write_field<&Machine_state::RCAP2L>},
    {"RCAP2H", 2, true, Read_field<&Machine_state::RCAP2H>, Write_field<&Machine_state::RCAP2H>},
    {"TL2", 2, true, Read_field<&Machine_state::TL2>, Write_field<&Machine_state::TL2>},
    {"TH2", 2, true, Read_field<&Machine_state::TH2>, Write_field<&Machine_state::TH2>},
    {"PSW", 2, false, Read_psw, Write_psw},
    {"ACC", 2, false, Read_acc, Write_acc},
    {"B", 2, false, Read_field<&Machine_state::B>, Write_field<&Machine_state::B>},
}};

bool Same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) != b[i]) return false;
    }
    return true;
}

}  // namespace

std::span<const Register_row> Cpu_registers() { return Cpu; }
std::span<const Register_row> Sfr_registers() { return Sfr; }

const Register_row* Find_register(std::string_view name, bool timer2) {
    for (const auto rows : {Cpu_registers(), Sfr_registers()}) {
        for (const Register_row& r : rows) {
            if (Same_name(name, r.name) && (timer2 || !r.timer2_only)) return &r;
        }
    }
    return nullptr;
}

}  // namespace tavro::dap
