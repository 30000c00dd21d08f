#include "core/sfr_access.h"

#include <cstdio>

#include "core/peripherals.h"
#include "link/board.h"

namespace tavro {

void Report_stop_or_continue(Simulator& sim, Report report) {
    sim.m.Attention = 1;
    report.pc = sim.m.Instruction_address;
    bool stop = sim.host->Stop_or_continue(report);
    if (sim.input_tap != nullptr) stop = sim.input_tap->Report_answer(sim, stop);
    if (stop) sim.run.Stop_request = 1;
}

namespace {

constexpr std::uint8_t Bit(std::uint8_t value, int n) { return (value >> n) & 1; }

// ---- register values ----------------------------------------------------

void Report_undefined_port(Simulator& sim, int n) {
    char text[20];
    std::snprintf(text, sizeof text, "Port P%d undefined", n);
    Report_stop_or_continue(sim, Report{text, {}, Report_kind::Plain, false});
}

void Report_undefined_direct(Simulator& sim) {
    // A fast run does not keep the instruction's address.
    Report_stop_or_continue(
        sim, Report{"Addr. IDATA Out of Range", {}, Report_kind::Plain, false, !sim.s.Fast_flag});
}

// ---- read handlers -------------------------------------------------------

std::uint8_t Iram_read(Simulator& sim, std::uint8_t a) {
    Set_mark(sim.m, Mark_direct_read, a);
    return sim.m.Iram[a];
}

template <int N>
std::uint8_t Port_read(Simulator& sim, std::uint8_t a) {
    Set_mark(sim.m, Mark_direct_read, a);
    switch (sim.s.Port_map[N]) {
    case Map_pc:
        if constexpr (N == 3) {
            // On the wire RxD and TxD read as the lines AND the latch.
            if (sim.wire != nullptr && !sim.m.Read_latch) [[unlikely]] {
                const std::uint8_t lines = static_cast<std::uint8_t>(
                    0xFC | sim.wire->Rxd_line(static_cast<long double>(Total_cycles(sim.m)) -
                                              Cycles_since_start(sim.m)) |
                    sim.wire->Uart_txd() << 1);
                return sim.m.Port_latch[N] & lines;
            }
        }
        return sim.m.Port_latch[N];
    case Map_board:
        // Read-modify-write instructions see the latch, the others the pins.
        return sim.m.Read_latch ? sim.m.Port_latch[N] : Board_read_port(*sim.link, N);
    default:
        Report_undefined_port(sim, N);
        return 0xFF;
    }
}

template <std::uint8_t Machine_state::*Field>
std::uint8_t Field_read(Simulator& sim, std::uint8_t a) {
    Set_mark(sim.m, Mark_direct_read, a);
    return sim.m.*Field;
}

template <std::uint8_t (*Value)(const Machine_state&)>
std::uint8_t Value_read(Simulator& sim, std::uint8_t a) {
    Set_mark(sim.m, Mark_direct_read, a);
    return Value(sim.m);
}

std::uint8_t Dpl_read(Simulator& sim, std::uint8_t a) {
    Set_mark(sim.m, Mark_direct_read, a);
    return sim.m.DPTR & 0xFF;
}

std::uint8_t Dph_read(Simulator& sim, std::uint8_t a) {
    Set_mark(sim.m, Mark_direct_read, a);
    return sim.m.DPTR >> 8;
}

std::uint8_t Undefined_read(Simulator& sim, std::uint8_t) {
    Report_undefined_direct(sim);
    return 0xFF;
}

// ---- write handlers ------------------------------------------------------

void Iram_write(Simulator& sim, std::uint8_t a, std::uint8_t v) {
    Set_mark(sim.m, Mark_direct_write, a);
    sim.m.Iram[a] = v;
    sim.m.Stack_mark[a] = Stack_plain;
}

template <int N>
void Port_write(Simulator& sim, std::uint8_t a, std::uint8_t v) {
    Set_mark(sim.m, Mark_direct_write, a);
    switch (sim.s.Port_map[N]) {
    case Map_pc:
        sim.m.Port_latch[N] = v;
        if constexpr (N == 3) {
            sim.m.Attention = 1;  // the timer gates
            if (sim.wire != nullptr) sim.wire->Port3_written();
        } else if (sim.m.Stretch_watch & Stretch_watch_ports) {
            sim.m.Attention = 1;
        }
        break;
    case Map_board:
        sim.m.Port_latch[N] = v;
        if constexpr (N == 3) {
            sim.m.Attention = 1;
        } else if (sim.m.Stretch_watch & Stretch_watch_ports) {
            sim.m.Attention = 1;
        }
        Board_write_port(*sim.link, N, v);
        break;
    default:
        Report_undefined_port(sim, N);
        break;
    }
}

template <std::uint8_t Machine_state::*Field>
void Field_write(Simulator& sim, std::uint8_t a, std::uint8_t v) {
    Set_mark(sim.m, Mark_direct_write, a);
    sim.m.*Field = v;
}

template <void (*Set)(Machine_state&, std::uint8_t)>
void Value_write(Simulator& sim, std::uint8_t a, std::uint8_t v) {
    Set_mark(sim.m, Mark_direct_write, a);
    Set(sim.m, v);
}

void Dpl_write(Simulator& sim, std::uint8_t a, std::uint8_t v) {
    Set_mark(sim.m, Mark_direct_write, a);
    sim.m.DPTR = static_cast<std::uint16_t>((sim.m.DPTR & 0xFF00) | v);
}

void Dph_write(Simulator& sim, std::uint8_t a, std::uint8_t v) {
    Set_mark(sim.m, Mark_direct_write, a);
    sim.m.DPTR = static_cast<std::uint16_t>((sim.m.DPTR & 0x00FF) | (v << 8));
}

void Sbuf_write(Simulator& sim, std::uint8_t a, std::uint8_t v) {
    Set_mark(sim.m, Mark_direct_write, a);
    sim.m.Sbuf_out = v;
    sim.m.Tx_busy = true;  // a transmission in progress starts again
    sim.m.Attention = 1;
    if (sim.wire != nullptr) sim.wire->Sbuf_written();
    sim.m.Tx_remaining = Serial_frame_length(sim.m);
}

void Acc_write(Simulator& sim, std::uint8_t, std::uint8_t v) { Set_acc(sim.m, v); }

void Undefined_write(Simulator& sim, std::uint8_t, std::uint8_t) { Report_undefined_direct(sim); }

// ---- timer 2: its registers exist only in 8052/8032 mode ---------------------

template <std::uint8_t Machine_state::*Field>
std::uint8_t Timer2_field_read(Simulator& sim, std::uint8_t a) {
    if (!sim.m.Timer2) return Undefined_read(sim, a);
    return Field_read<Field>(sim, a);
}

std::uint8_t T2con_read(Simulator& sim, std::uint8_t a) {
    if (!sim.m.Timer2) return Undefined_read(sim, a);
    return Value_read<&T2con_value>(sim, a);
}

template <std::uint8_t Machine_state::*Field>
void Timer2_field_write(Simulator& sim, std::uint8_t a, std::uint8_t v) {
    if (!sim.m.Timer2) return Undefined_write(sim, a, v);
    Field_write<Field>(sim, a, v);
}

void T2con_write(Simulator& sim, std::uint8_t a, std::uint8_t v) {
    if (!sim.m.Timer2) return Undefined_write(sim, a, v);
    Value_write<&Set_t2con>(sim, a, v);
}


// ---- the tables ----------------------------------------------------------

constexpr std::array<Read_handler, 256> Build_read_table() {
    std::array<Read_handler, 256> t{};
    for (int a = 0x00; a < 0x80; ++a) t[a] = &Iram_read;
    for (int a = 0x80; a < 0x100; ++a) t[a] = &Undefined_read;
    t[0x80] = &Port_read<0>;
    t[0x81] = &Field_read<&Machine_state::SP>;
    t[0x82] = &Dpl_read;
    t[0x83] = &Dph_read;
    t[0x87] = &Value_read<&Pcon_value>;
    t[0x88] = &Value_read<&Tcon_value>;
    t[0x89] = &Value_read<&Tmod_value>;
    t[0x8A] = &Field_read<&Machine_state::TL0>;
    t[0x8B] = &Field_read<&Machine_state::TL1>;
    t[0x8C] = &Field_read<&Machine_state::TH0>;
    t[0x8D] = &Field_read<&Machine_state::TH1>;
    t[0x90] = &Port_read<1>;
    t[0x98] = &Value_read<&Scon_value>;
    t[0x99] = &Field_read<&Machine_state::Sbuf_in>;
    t[0xA0] = &Port_read<2>;
    t[0xA8] = &Value_read<&Ie_value>;
    t[0xB0] = &Port_read<3>;
    t[0xB8] = &Value_read<&Ip_value>;
    t[0xC8] = &T2con_read;
    t[0xCA] = &Timer2_field_read<&Machine_state::RCAP2L>;
    t[0xCB] = &Timer2_field_read<&Machine_state::RCAP2H>;
    t[0xCC] = &Timer2_field_read<&Machine_state::TL2>;
    t[0xCD] = &Timer2_field_read<&Machine_state::TH2>;
    t[0xD0] = &Value_read<&Psw_value>;
    t[0xE0] = &Field_read<&Machine_state::ACC>;
    t[0xF0] = &Field_read<&Machine_state::B>;
    return t;
}

constexpr std::array<Write_handler, 256> Build_write_table() {
    std::array<Write_handler, 256> t{};
    for (int a = 0x00; a < 0x80; ++a) t[a] = &Iram_write;
    for (int a = 0x80; a < 0x100; ++a) t[a] = &Undefined_write;
    t[0x80] = &Port_write<0>;
    t[0x81] = &Field_write<&Machine_state::SP>;
    t[0x82] = &Dpl_write;
    t[0x83] = &Dph_write;
    t[0x87] = &Value_write<&Set_pcon>;
    t[0x88] = &Value_write<&Set_tcon>;
    t[0x89] = &Value_write<&Set_tmod>;
    t[0x8A] = &Field_write<&Machine_state::TL0>;
    t[0x8B] = &Field_write<&Machine_state::TL1>;
    t[0x8C] = &Field_write<&Machine_state::TH0>;
    t[0x8D] = &Field_write<&Machine_state::TH1>;
    t[0x90] = &Port_write<1>;
    t[0x98] = &Value_write<&Set_scon>;
    t[0x99] = &Sbuf_write;
    t[0xA0] = &Port_write<2>;
    t[0xA8] = &Value_write<&Set_ie>;
    t[0xB0] = &Port_write<3>;
    t[0xB8] = &Value_write<&Set_ip>;
    t[0xC8] = &T2con_write;
    t[0xCA] = &Timer2_field_write<&Machine_state::RCAP2L>;
    t[0xCB] = &Timer2_field_write<&Machine_state::RCAP2H>;
    t[0xCC] = &Timer2_field_write<&Machine_state::TL2>;
    t[0xCD] = &Timer2_field_write<&Machine_state::TH2>;
    t[0xD0] = &Value_write<&Set_psw>;
    t[0xE0] = &Acc_write;
    t[0xF0] = &Field_write<&Machine_state::B>;
    return t;
}

}  // namespace

constexpr std::array<Read_handler, 256> Read_table = Build_read_table();
constexpr std::array<Write_handler, 256> Write_table = Build_write_table();

// ---- register values and write rules -------------------------------------

std::uint8_t Psw_value(const Machine_state& m) {
    return static_cast<std::uint8_t>(m.CY << 7 | m.AC << 6 | m.F0 << 5 | m.Bank_base | m.OV << 2 |
                                     m.F1 << 1 | m.P);
}

// Bit 5 of IE and IP is reserved (reads 1) without timer 2.
std::uint8_t Ie_value(const Machine_state& m) {
    const unsigned bit5 = m.Timer2 ? m.ET2 : 1u;
    return static_cast<std::uint8_t>(m.EA << 7 | 0x40 | bit5 << 5 | m.ES << 4 | m.ET1 << 3 |
                                     m.EX1 << 2 | m.ET0 << 1 | m.EX0);
}

std::uint8_t Ip_value(const Machine_state& m) {
    const unsigned bit5 = m.Timer2 ? m.PT2 : 1u;
    return static_cast<std::uint8_t>(0xC0 | bit5 << 5 | m.PS << 4 | m.PT1 << 3 | m.PX1 << 2 |
                                     m.PT0 << 1 | m.PX0);
}

std::uint8_t T2con_value(const Machine_state& m) {
    return static_cast<std::uint8_t>(m.TF2 << 7 | m.EXF2 << 6 | m.RCLK << 5 | m.TCLK << 4 |
                                     m.EXEN2 << 3 | m.TR2 << 2 | m.CT2 << 1 | m.CPRL2);
}

std::uint8_t Tcon_value(const Machine_state& m) {
    return static_cast<std::uint8_t>(m.TF1 << 7 | m.TR1 << 6 | m.TF0 << 5 | m.TR0 << 4 |
                                     m.IE1 << 3 | m.IT1 << 2 | m.IE0 << 1 | m.IT0);
}

std::uint8_t Tmod_value(const Machine_state& m) {
    return static_cast<std::uint8_t>(m.GATE1 << 7 | m.CT1 << 6 | (m.T1_mode & 3) << 4 |
                                     m.GATE0 << 3 | m.CT0 << 2 | (m.T0_mode & 3));
}

std::uint8_t Scon_value(const Machine_state& m) {
    return static_cast<std::uint8_t>((m.Serial_mode & 3) << 6 | m.SM2 << 5 | m.REN << 4 |
                                     m.TB8 << 3 | m.RB8 << 2 | m.TI << 1 | m.RI);
}

std::uint8_t Pcon_value(const Machine_state& m) {
    return static_cast<std::uint8_t>(m.SMOD << 7 | 0x70 | m.GF1 << 3 | m.GF0 << 2 | m.PD << 1 |
                                     m.IDL);
}

void Set_psw(Machine_state& m, std::uint8_t v) {
    m.CY = Bit(v, 7);
    m.AC = Bit(v, 6);
    m.F0 = Bit(v, 5);
    m.Bank_base = v & 0x18;
    m.OV = Bit(v, 2);
    m.F1 = Bit(v, 1);  // compiled C keeps a sign in it: never dropped
    m.P = Bit(v, 0);   // until ACC is written next
}

void Set_ie(Machine_state& m, std::uint8_t v) {
    m.Attention = 1;
    m.EA = Bit(v, 7);
    m.ET2 = m.Timer2 ? Bit(v, 5) : 0;
    m.ES = Bit(v, 4);
    m.ET1 = Bit(v, 3);
    m.EX1 = Bit(v, 2);
    m.ET0 = Bit(v, 1);
    m.EX0 = Bit(v, 0);
    m.Reti_guard = true;
}

void Set_ip(Machine_state& m, std::uint8_t v) {
    m.Attention = 1;
    m.PT2 = m.Timer2 ? Bit(v, 5) : 0;
    m.PS = Bit(v, 4);
    m.PT1 = Bit(v, 3);
    m.PX1 = Bit(v, 2);
    m.PT0 = Bit(v, 1);
    m.PX0 = Bit(v, 0);
    m.Reti_guard = true;
}

void Set_tcon(Machine_state& m, std::uint8_t v) {
    m.Attention = 1;
    m.TF1 = Bit(v, 7);
    m.TR1 = Bit(v, 6);
    m.TF0 = Bit(v, 5);
    m.TR0 = Bit(v, 4);
    m.IE1 = Bit(v, 3);
    m.IT1 = Bit(v, 2);
    m.IE0 = Bit(v, 1);
    m.IT0 = Bit(v, 0);
}

void Set_tmod(Machine_state& m, std::uint8_t v) {
    m.Attention = 1;
    m.GATE1 = Bit(v, 7);
    m.CT1 = Bit(v, 6);
    m.T1_mode = (v >> 4) & 3;
    m.GATE0 = Bit(v, 3);
    m.CT0 = Bit(v, 2);
    m.T0_mode = v & 3;
}

void Set_t2con(Machine_state& m, std::uint8_t v) {
    m.Attention = 1;
    m.TF2 = Bit(v, 7);
    m.EXF2 = Bit(v, 6);
    m.RCLK = Bit(v, 5);
    m.TCLK = Bit(v, 4);
    m.EXEN2 = Bit(v, 3);
    m.TR2 = Bit(v, 2);
    m.CT2 = Bit(v, 1);
    m.CPRL2 = Bit(v, 0);
}

void Set_scon(Machine_state& m, std::uint8_t v) {
    m.Attention = 1;
    m.Serial_mode = v >> 6;
    m.SM2 = Bit(v, 5);
    m.REN = Bit(v, 4);
    m.TB8 = Bit(v, 3);
    m.RB8 = Bit(v, 2);
    m.TI = Bit(v, 1);
    m.RI = Bit(v, 0);
}

void Set_pcon(Machine_state& m, std::uint8_t v) {
    m.Attention = 1;
    m.SMOD = Bit(v, 7);
    m.GF1 = Bit(v, 3);
    m.GF0 = Bit(v, 2);
    m.PD = Bit(v, 1);
    m.IDL = Bit(v, 0);
}

// ---- CODE and XDATA ------------------------------------------------------

std::uint8_t Code_read_mapped(Simulator& sim, std::uint16_t address) {
    switch (sim.s.Code_map[address >> 10]) {
    case Map_pc:
        Set_mark(sim.m, Mark_code_read, address);
        return sim.m.Code_memory[address];
    case Map_board: {
        const std::uint8_t v = Board_read_code(*sim.link, address);
        Set_mark(sim.m, Mark_code_read, address);
        return v;
    }
    default: {
        char text[32];
        std::snprintf(text, sizeof text, "CODE Address %04X undefined", address);
        Report_stop_or_continue(sim, Report{text, {}, Report_kind::Queued, false});
        return 0xFF;
    }
    }
}

namespace {
void Report_undefined_xdata(Simulator& sim, std::uint16_t address) {
    char text[32];
    std::snprintf(text, sizeof text, "XDATA Address %04X undef.", address);
    Report_stop_or_continue(sim, Report{text, {}, Report_kind::Queued, false});
}
}  // namespace

std::uint8_t Xdata_read(Simulator& sim, std::uint16_t address) {
    std::uint8_t v;
    switch (sim.s.Xdata_map[address >> 8]) {
    case Map_pc:
        v = sim.m.Xdata_memory[address];
        break;
    case Map_board:
        v = Board_read_xdata(*sim.link, address);
        break;
    default:
        Report_undefined_xdata(sim, address);
        return 0xFF;
    }
    Set_mark(sim.m, Mark_xdata_read, address);
    return v;
}

void Xdata_write(Simulator& sim, std::uint16_t address, std::uint8_t value) {
    switch (sim.s.Xdata_map[address >> 8]) {
    case Map_pc:
        sim.m.Xdata_memory[address] = value;
        break;
    case Map_board:
        Board_write_xdata(*sim.link, address, value);
        break;
    default:
        Report_undefined_xdata(sim, address);
        return;
    }
    Set_mark(sim.m, Mark_xdata_write, address);
}

// ---- reset ---------------------------------------------------------------

void Hardware_reset(Simulator& sim) {
    if (sim.input_tap != nullptr) sim.input_tap->Reset(sim);
    Machine_state& m = sim.m;
    m.PC = 0x0000;
    m.B = 0x00;
    Set_cycles(m, 0);
    m.Timer2 = Has_timer2(sim.s.Processor_mode);

    Set_psw(m, 0x00);
    Set_ip(m, 0x00);
    Set_ie(m, 0x00);
    Set_tmod(m, 0x00);
    Set_tcon(m, 0x00);
    Set_scon(m, 0x00);
    Set_pcon(m, 0x00);

    m.P = Parity(m.ACC);  // ACC itself survives a reset

    m.SP = 0x07;
    m.DPTR = 0x0000;
    m.Port_latch = {0xFF, 0xFF, 0xFF, 0xFF};
    m.TL0 = m.TH0 = m.TL1 = m.TH1 = 0x00;
    Set_t2con(m, 0x00);
    m.TL2 = m.TH2 = m.RCAP2L = m.RCAP2H = 0x00;
    m.T2_overflows = 0;
    m.Sbuf_in = 0xFF;
    m.Sbuf_out = 0xFF;
    m.Bank_base = 0;
    m.F0 = 0;

    m.last_nesting = 0;
    m.Nesting_valid = true;
    m.Stack_mark.fill(Stack_plain);
    m.Level_top = 0;
    m.Level_stack[0] = 0;

    sim.s.T0_generator.Accumulated = 0.0L;
    sim.s.T1_generator.Accumulated = 0.0L;
    sim.s.T2_generator.Accumulated = 0.0L;
    sim.s.T2ex_generator.Accumulated = 0.0L;

    sim.s.Serial_in_list.index = 1;
    m.Rx_busy = false;
    sim.Rx_from_line = false;
    m.Tx_busy = false;
    if (sim.wire != nullptr) sim.wire->Chip_reset();
}

}  // namespace tavro
