#include "core/sfr_table.h"

#include "core/sfr_access.h"

namespace tavro {
namespace {

using Field = std::uint8_t Machine_state::*;

template <Field F>
std::uint8_t Field_value(const Machine_state& m) {
    return m.*F;
}
template <Field F>
void Set_field(Machine_state& m, std::uint8_t v) {
    m.*F = v;
}
template <int N>
std::uint8_t Latch_value(const Machine_state& m) {
    return m.Port_latch[N];
}
template <int N>
void Set_latch(Machine_state& m, std::uint8_t v) {
    m.Port_latch[N] = v;
}

std::uint8_t Dpl_value(const Machine_state& m) { return static_cast<std::uint8_t>(m.DPTR & 0xFF); }
std::uint8_t Dph_value(const Machine_state& m) { return static_cast<std::uint8_t>(m.DPTR >> 8); }
void Set_dpl(Machine_state& m, std::uint8_t v) {
    m.DPTR = static_cast<std::uint16_t>((m.DPTR & 0xFF00) | v);
}
void Set_dph(Machine_state& m, std::uint8_t v) {
    m.DPTR = static_cast<std::uint16_t>((m.DPTR & 0x00FF) | v << 8);
}

template <Field F>
constexpr Sfr_entry Plain(std::uint8_t address, std::string_view name) {
    return {address, name, &Field_value<F>, &Set_field<F>};
}
template <int N>
constexpr Sfr_entry Port(std::uint8_t address, std::string_view name) {
    return {address, name, &Latch_value<N>, &Set_latch<N>};
}

// SBUF reads the receive buffer; ACC keeps P and leaves the write mark an
// ACC write always leaves.
constexpr Sfr_entry Rows_8051[] = {
    Port<0>(0x80, "P0"),
    Plain<&Machine_state::SP>(0x81, "SP"),
    {0x82, "DPL", &Dpl_value, &Set_dpl},
    {0x83, "DPH", &Dph_value, &Set_dph},
    {0x87, "PCON", &Pcon_value, &Set_pcon, {"IDL", "PD", "GF0", "GF1", "", "", "", "SMOD"}},
    {0x88, "TCON", &Tcon_value, &Set_tcon, {"IT0", "IE0", "IT1", "IE1", "TR0", "TF0", "TR1", "TF1"}},
    {0x89, "TMOD", &Tmod_value, &Set_tmod, {"M0", "M1", "C/T", "GATE", "M0", "M1", "C/T", "GATE"}},
    Plain<&Machine_state::TL0>(0x8A, "TL0"),
    Plain<&Machine_state::TL1>(0x8B, "TL1"),
    Plain<&Machine_state::TH0>(0x8C, "TH0"),
    Plain<&Machine_state::TH1>(0x8D, "TH1"),
    Port<1>(0x90, "P1"),
    {0x98, "SCON", &Scon_value, &Set_scon, {"RI", "TI", "RB8", "TB8", "REN", "SM2", "SM1", "SM0"}},
    Plain<&Machine_state::Sbuf_in>(0x99, "SBUF"),
    Port<2>(0xA0, "P2"),
    {0xA8, "IE", &Ie_value, &Set_ie, {"EX0", "ET0", "EX1", "ET1", "ES", "", "", "EA"}},
    Port<3>(0xB0, "P3"),
    {0xB8, "IP", &Ip_value, &Set_ip, {"PX0", "PT0", "PX1", "PT1", "PS", "", "", ""}},
    {0xD0, "PSW", &Psw_value, &Set_psw, {"P", "F1", "OV", "RS0", "RS1", "F0", "AC", "CY"}},
    {0xE0, "ACC", &Field_value<&Machine_state::ACC>, &Set_acc},
    Plain<&Machine_state::B>(0xF0, "B"),
};

// What timer 2 adds in 8052/8032 mode.
constexpr Sfr_entry Rows_timer2[] = {
    {0xC8, "T2CON", &T2con_value, &Set_t2con,
     {"CP/RL2", "C/T2", "TR2", "EXEN2", "TCLK", "RCLK", "EXF2", "TF2"}},
    Plain<&Machine_state::RCAP2L>(0xCA, "RCAP2L"),
    Plain<&Machine_state::RCAP2H>(0xCB, "RCAP2H"),
    Plain<&Machine_state::TL2>(0xCC, "TL2"),
    Plain<&Machine_state::TH2>(0xCD, "TH2"),
};
struct Bit_addition {
    std::uint8_t bit_address;
    std::string_view name;
};
constexpr Bit_addition Bits_timer2[] = {{0xAD, "ET2"}, {0xBD, "PT2"}};

constexpr std::size_t Count_8051 = std::size(Rows_8051);
constexpr std::size_t Count_8052 = Count_8051 + std::size(Rows_timer2);

template <std::size_t N>
struct Chip_table {
    std::array<Sfr_entry, N> rows{};
    std::array<std::uint8_t, 128> index{};  // row + 1 by address - 80; 0: none
};

template <std::size_t N>
consteval Chip_table<N> Build(bool timer2) {
    Chip_table<N> t;
    std::size_t n = 0;
    for (int a = 0x80; a < 0x100; ++a) {
        const auto place = [&](const Sfr_entry& row) {
            if (row.address != a) return;
            if (t.index[a - 0x80] != 0) throw "two SFR rows at one address";
            t.rows[n] = row;
            t.index[a - 0x80] = static_cast<std::uint8_t>(++n);
        };
        for (const Sfr_entry& row : Rows_8051) place(row);
        if (timer2)
            for (const Sfr_entry& row : Rows_timer2) place(row);
    }
    if (n != N) throw "an SFR row outside 80..FF";
    if (timer2) {
        for (const Bit_addition& b : Bits_timer2) {
            const std::uint8_t i = t.index[(b.bit_address & 0xF8) - 0x80];
            if (i == 0 || !t.rows[i - 1].bits[b.bit_address & 7].empty())
                throw "a timer 2 bit without its register or over a named bit";
            t.rows[i - 1].bits[b.bit_address & 7] = b.name;
        }
    }
    return t;
}

constexpr Chip_table<Count_8051> Table_8051 = Build<Count_8051>(false);
constexpr Chip_table<Count_8052> Table_8052 = Build<Count_8052>(true);

template <std::size_t N>
const Sfr_entry* Find_in(const Chip_table<N>& t, std::uint8_t address) {
    if (address < 0x80) return nullptr;
    const std::uint8_t i = t.index[address - 0x80];
    return i == 0 ? nullptr : &t.rows[i - 1];
}

}  // namespace

std::span<const Sfr_entry> Sfr_rows(bool timer2) {
    if (timer2) return Table_8052.rows;
    return Table_8051.rows;
}

const Sfr_entry* Find_sfr(std::uint8_t address, bool timer2) {
    return timer2 ? Find_in(Table_8052, address) : Find_in(Table_8051, address);
}

const Sfr_entry* Find_sfr(std::string_view name, bool timer2) {
    for (const Sfr_entry& row : Sfr_rows(timer2))
        if (row.name == name) return &row;
    return nullptr;
}

std::uint8_t Sfr_peek(const Machine_state& m, std::uint8_t address) {
    const Sfr_entry* row = Find_sfr(address, m.Timer2);
    return row != nullptr ? row->value(m) : 0xFF;
}

}  // namespace tavro
