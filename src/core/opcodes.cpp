// The instruction handlers and the one table that places them.
//
// Legend of the handler names (from the assembler syntax):
//   A        the accumulator, written through Set_acc (P and the E0 mark)
//   Rn       register N of the bank in use, Iram[Bank_base + N], no marks
//   ind      @Ri: the IRAM byte that R0 or R1 points at; 80..FF reach nothing,
//            or the upper IRAM in 8052/8032 mode
//   direct   an operand byte used as a direct address (Read_table/Write_table)
//   imm      #data, an operand byte used as a value
//   bit      an operand byte used as a bit address
//   rel      an operand byte taken as a signed offset from the next instruction
//   Op_*<F>  one shape shared by several mnemonics; F is the operation
// Every handler ends by adding its cycle count; Opcode_rows below states
// the same count and a test holds the two together.
#include "core/opcodes.h"

#include <cstdio>
#include <utility>

#include "core/alu.h"
#include "core/instruction_cycle.h"
#include "core/opcode_list.h"
#include "core/sfr_access.h"

namespace tavro {

// ---- stack and nesting, shared with interrupt entry -----------------------

void Stack_push(Simulator& sim, std::uint8_t value) {
    Machine_state& m = sim.m;
    ++m.SP;
    if (m.Timer2) {
        // 256 bytes: the stack overflows when SP wraps past FF.
        if (m.SP == 0x00) {
            Report_stop_or_continue(sim, Report{"SP overflow FF", {}, Report_kind::Plain, true});
            sim.run.Show_speed = 0;
            return;
        }
        Write_indirect(sim, m.SP, value);
        m.Stack_mark[m.SP] = Stack_pushed;
        return;
    }
    if (m.SP >= 0x80) {
        Report_stop_or_continue(sim, Report{"SP overflow 7F", {}, Report_kind::Plain, true});
        sim.run.Show_speed = 0;
        return;
    }
    Write_direct(sim, m.SP, value);
    m.Stack_mark[m.SP] = Stack_pushed;
}

void Mark_return_address(Machine_state& m) {
    if (m.Timer2 ? m.SP == 0x00 : m.SP >= 0x80) return;  // the push overflowed and wrote nothing
    m.Stack_mark[m.SP] = Stack_return_address;
    m.Stack_mark[static_cast<std::uint8_t>(m.SP - 1)] = Stack_return_address;
}

void Record_nesting(Simulator& sim, std::uint16_t return_address, std::uint8_t kind,
                    std::uint8_t level) {
    if (!sim.s.Nesting_on) return;
    Machine_state& m = sim.m;
    if (m.last_nesting >= Max_nesting) {
        sim.host->Show_nesting_full();
        m.Nesting_valid = false;
        sim.run.Show_speed = 0;
        return;
    }
    ++m.last_nesting;
    m.Nesting_table[m.last_nesting] = Nesting_entry{return_address, kind, level};
}

namespace {

// ---- operand helpers -------------------------------------------------------

// R0 or R1 as an address; IRAM ends at 7F for indirect access, at FF with
// 256 bytes.
template <int I>
inline std::uint8_t Ri(Machine_state& m) {
    return m.Iram[m.Bank_base + I];
}

inline bool Indirect_reaches(const Machine_state& m, std::uint8_t address) {
    return address < 0x80 || m.Timer2;
}

// The stack byte SP names: SFRs included with 128 bytes of IRAM.
inline std::uint8_t Read_stack(Simulator& sim, std::uint8_t address) {
    return sim.m.Timer2 ? Read_indirect(sim, address) : Read_direct(sim, address);
}

inline std::uint8_t Read_latched(Simulator& sim, std::uint8_t address) {
    sim.m.Read_latch = true;
    return Read_direct(sim, address);
}

inline std::uint8_t Read_pins(Simulator& sim, std::uint8_t address) {
    sim.m.Read_latch = false;
    return Read_direct(sim, address);
}

inline bool Bit_value(Simulator& sim, std::uint8_t bit) {
    return (Read_direct(sim, Bit_byte_address(bit)) & Bit_mask(bit)) != 0;
}

inline std::uint16_t Rel_target(std::uint16_t next, std::uint8_t rel) {
    return static_cast<std::uint16_t>(next + static_cast<std::int8_t>(rel));
}

inline void Jump_if(Machine_state& m, bool condition, std::uint8_t rel) {
    if (condition) m.PC = Rel_target(m.PC, rel);
}

inline void Set_flags(Machine_state& m, const Alu_result& r) {
    m.CY = r.cy;
    m.AC = r.ac;
    m.OV = r.ov;
    Set_acc(m, r.value);
}

// ---- operations of the A,<src> shapes -----------------------------------

void Add(Machine_state& m, std::uint8_t x) { Set_flags(m, Alu_add(m.ACC, x, 0)); }
void Addc(Machine_state& m, std::uint8_t x) { Set_flags(m, Alu_add(m.ACC, x, m.CY)); }
void Subb(Machine_state& m, std::uint8_t x) { Set_flags(m, Alu_subb(m.ACC, x, m.CY)); }
void Anl(Machine_state& m, std::uint8_t x) { Set_acc(m, m.ACC & x); }
void Orl(Machine_state& m, std::uint8_t x) { Set_acc(m, m.ACC | x); }
void Xrl(Machine_state& m, std::uint8_t x) { Set_acc(m, m.ACC ^ x); }

using Acc_operation = void (*)(Machine_state&, std::uint8_t);

template <Acc_operation F>
void Op_A_imm(Simulator& sim) {
    F(sim.m, Fetch(sim));
    Add_cycles(sim.m, 1);
}

template <Acc_operation F>
void Op_A_direct(Simulator& sim) {
    const std::uint8_t address = Fetch(sim);
    F(sim.m, Read_pins(sim, address));
    Add_cycles(sim.m, 1);
}

template <Acc_operation F, int I>
void Op_A_ind(Simulator& sim) {
    const std::uint8_t address = Ri<I>(sim.m);
    if (Indirect_reaches(sim.m, address)) F(sim.m, Read_indirect(sim, address));
    Add_cycles(sim.m, 1);
}

template <Acc_operation F, int N>
void Op_A_Rn(Simulator& sim) {
    F(sim.m, Reg(sim.m, N));
    Add_cycles(sim.m, 1);
}

// ---- the logic operations on a direct byte ----------------------------------

constexpr std::uint8_t And_byte(std::uint8_t a, std::uint8_t b) { return a & b; }
constexpr std::uint8_t Or_byte(std::uint8_t a, std::uint8_t b) { return a | b; }
constexpr std::uint8_t Xor_byte(std::uint8_t a, std::uint8_t b) { return a ^ b; }

using Byte_operation = std::uint8_t (*)(std::uint8_t, std::uint8_t);

template <Byte_operation F>
void Op_direct_A(Simulator& sim) {
    const std::uint8_t address = Fetch(sim);
    Write_direct(sim, address, F(Read_latched(sim, address), sim.m.ACC));
    Add_cycles(sim.m, 1);
}

template <Byte_operation F>
void Op_direct_imm(Simulator& sim) {
    const std::uint8_t address = Fetch(sim);
    const std::uint8_t data = Fetch(sim);
    Write_direct(sim, address, F(Read_latched(sim, address), data));
    Add_cycles(sim.m, 2);
}

// ---- data transfer ----------------------------------------------------------

void Nop(Simulator& sim) { Add_cycles(sim.m, 1); }

void Mov_A_imm(Simulator& sim) {
    Set_acc(sim.m, Fetch(sim));
    Add_cycles(sim.m, 1);
}

void Mov_A_direct(Simulator& sim) {
    const std::uint8_t address = Fetch(sim);
    Set_acc(sim.m, Read_pins(sim, address));
    Add_cycles(sim.m, 1);
}

template <int I>
void Mov_A_ind(Simulator& sim) {
    const std::uint8_t address = Ri<I>(sim.m);
    Set_acc(sim.m, Indirect_reaches(sim.m, address) ? Read_indirect(sim, address) : 0xFF);
    Add_cycles(sim.m, 1);
}

template <int N>
void Mov_A_Rn(Simulator& sim) {
    Set_acc(sim.m, Reg(sim.m, N));
    Add_cycles(sim.m, 1);
}

void Mov_direct_A(Simulator& sim) {
    Write_direct(sim, Fetch(sim), sim.m.ACC);
    Add_cycles(sim.m, 1);
}

template <int I>
void Mov_ind_A(Simulator& sim) {
    const std::uint8_t address = Ri<I>(sim.m);
    if (Indirect_reaches(sim.m, address)) Write_indirect(sim, address, sim.m.ACC);
    Add_cycles(sim.m, 1);
}

template <int N>
void Mov_Rn_A(Simulator& sim) {
    Set_reg(sim.m, N, sim.m.ACC);
    Add_cycles(sim.m, 1);
}

void Mov_direct_imm(Simulator& sim) {
    const std::uint8_t address = Fetch(sim);
    Write_direct(sim, address, Fetch(sim));
    Add_cycles(sim.m, 2);
}

template <int I>
void Mov_ind_imm(Simulator& sim) {
    const std::uint8_t address = Ri<I>(sim.m);
    if (Indirect_reaches(sim.m, address)) {
        Write_indirect(sim, address, Fetch(sim));
    } else {
        ++sim.m.PC;  // the data byte is skipped unread
    }
    Add_cycles(sim.m, 1);
}

template <int N>
void Mov_Rn_imm(Simulator& sim) {
    Set_reg(sim.m, N, Fetch(sim));
    Add_cycles(sim.m, 1);
}

// MOV direct,direct: the source comes first in the instruction bytes.
void Mov_direct_direct(Simulator& sim) {
    const std::uint8_t source = Fetch(sim);
    const std::uint8_t destination = Fetch(sim);
    Write_direct(sim, destination, Read_pins(sim, source));
    Add_cycles(sim.m, 2);
}

// The IRAM source is read directly: no read mark.
template <int I>
void Mov_direct_ind(Simulator& sim) {
    const std::uint8_t address = Fetch(sim);
    const std::uint8_t source = Ri<I>(sim.m);
    if (Indirect_reaches(sim.m, source)) Write_direct(sim, address, sim.m.Iram[source]);
    Add_cycles(sim.m, 2);
}

template <int N>
void Mov_direct_Rn(Simulator& sim) {
    Write_direct(sim, Fetch(sim), Reg(sim.m, N));
    Add_cycles(sim.m, 2);
}

template <int I>
void Mov_ind_direct(Simulator& sim) {
    const std::uint8_t address = Fetch(sim);
    sim.m.Read_latch = false;
    const std::uint8_t destination = Ri<I>(sim.m);
    if (Indirect_reaches(sim.m, destination))
        Write_indirect(sim, destination, Read_direct(sim, address));
    Add_cycles(sim.m, 2);
}

template <int N>
void Mov_Rn_direct(Simulator& sim) {
    const std::uint8_t address = Fetch(sim);
    Set_reg(sim.m, N, Read_pins(sim, address));
    Add_cycles(sim.m, 2);
}

void Mov_DPTR_imm16(Simulator& sim) {
    const std::uint8_t high = Fetch(sim);
    const std::uint8_t low = Fetch(sim);
    sim.m.DPTR = static_cast<std::uint16_t>(high << 8 | low);
    Add_cycles(sim.m, 2);
}

void Movc_A_A_PC(Simulator& sim) {
    Set_acc(sim.m, Code_read(sim, static_cast<std::uint16_t>(sim.m.ACC + sim.m.PC)));
    Add_cycles(sim.m, 2);
}

void Movc_A_A_DPTR(Simulator& sim) {
    Set_acc(sim.m, Code_read(sim, static_cast<std::uint16_t>(sim.m.ACC + sim.m.DPTR)));
    Add_cycles(sim.m, 2);
}

// MOVX through R0/R1 takes the high byte from P2, or 00 with 256 bytes.
template <int I>
inline std::uint16_t Xdata_address(Simulator& sim) {
    const unsigned high = sim.s.Xdata_size == Xdata_kind::Size_256 ? 0 : sim.m.Port_latch[2];
    return static_cast<std::uint16_t>(high << 8 | Ri<I>(sim.m));
}

// P0 carries the address and data of every MOVX and is left at FF.
void Movx_A_DPTR(Simulator& sim) {
    Set_acc(sim.m, Xdata_read(sim, sim.m.DPTR));
    sim.m.Port_latch[0] = 0xFF;
    Add_cycles(sim.m, 2);
}

template <int I>
void Movx_A_ind(Simulator& sim) {
    Set_acc(sim.m, Xdata_read(sim, Xdata_address<I>(sim)));
    sim.m.Port_latch[0] = 0xFF;
    Add_cycles(sim.m, 2);
}

void Movx_DPTR_A(Simulator& sim) {
    Xdata_write(sim, sim.m.DPTR, sim.m.ACC);
    sim.m.Port_latch[0] = 0xFF;
    Add_cycles(sim.m, 2);
}

template <int I>
void Movx_ind_A(Simulator& sim) {
    Xdata_write(sim, Xdata_address<I>(sim), sim.m.ACC);
    sim.m.Port_latch[0] = 0xFF;
    Add_cycles(sim.m, 2);
}

void Push_direct(Simulator& sim) {
    const std::uint8_t address = Fetch(sim);
    Stack_push(sim, Read_pins(sim, address));
    Add_cycles(sim.m, 2);
}

// POP reads whatever SP names, SFRs included, and never reports on SP.
void Pop_direct(Simulator& sim) {
    const std::uint8_t address = Fetch(sim);
    Write_direct(sim, address, Read_stack(sim, sim.m.SP));
    --sim.m.SP;
    Add_cycles(sim.m, 2);
}

void Xch_A_direct(Simulator& sim) {
    const std::uint8_t address = Fetch(sim);
    const std::uint8_t v = Read_latched(sim, address);
    Write_direct(sim, address, sim.m.ACC);
    Set_acc(sim.m, v);
    Add_cycles(sim.m, 1);
}

template <int I>
void Xch_A_ind(Simulator& sim) {
    const std::uint8_t address = Ri<I>(sim.m);
    if (Indirect_reaches(sim.m, address)) {
        const std::uint8_t v = Read_indirect(sim, address);
        Write_indirect(sim, address, sim.m.ACC);
        Set_acc(sim.m, v);
    }
    Add_cycles(sim.m, 1);
}

template <int N>
void Xch_A_Rn(Simulator& sim) {
    const std::uint8_t v = Reg(sim.m, N);
    Set_reg(sim.m, N, sim.m.ACC);
    Set_acc(sim.m, v);
    Add_cycles(sim.m, 1);
}

template <int I>
void Xchd_A_ind(Simulator& sim) {
    const std::uint8_t address = Ri<I>(sim.m);
    const bool reaches = Indirect_reaches(sim.m, address);
    const std::uint8_t v = reaches ? Read_indirect(sim, address) : 0xFF;
    const std::uint8_t a = sim.m.ACC;
    Set_acc(sim.m, (a & 0xF0) | (v & 0x0F));
    if (reaches) Write_indirect(sim, address, (v & 0xF0) | (a & 0x0F));
    Add_cycles(sim.m, 1);
}

// ---- bit instructions ------------------------------------------------------

void Clr_C(Simulator& sim) {
    sim.m.CY = 0;
    Add_cycles(sim.m, 1);
}

void Setb_C(Simulator& sim) {
    sim.m.CY = 1;
    Add_cycles(sim.m, 1);
}

void Cpl_C(Simulator& sim) {
    sim.m.CY ^= 1;
    Add_cycles(sim.m, 1);
}

// The whole byte is read and written back, so a port bit writes the port.
using Bit_change = std::uint8_t (*)(std::uint8_t byte, std::uint8_t mask, std::uint8_t cy);

constexpr std::uint8_t Clear_bit(std::uint8_t byte, std::uint8_t mask, std::uint8_t) {
    return byte & ~mask;
}
constexpr std::uint8_t Set_bit(std::uint8_t byte, std::uint8_t mask, std::uint8_t) {
    return byte | mask;
}
constexpr std::uint8_t Invert_bit(std::uint8_t byte, std::uint8_t mask, std::uint8_t) {
    return byte ^ mask;
}
constexpr std::uint8_t Carry_to_bit(std::uint8_t byte, std::uint8_t mask, std::uint8_t cy) {
    return cy ? (byte | mask) : (byte & ~mask);
}

template <Bit_change F, int Cycles>
void Op_bit(Simulator& sim) {
    const std::uint8_t bit = Fetch(sim);
    const std::uint8_t address = Bit_byte_address(bit);
    const std::uint8_t byte = Read_latched(sim, address);
    Write_direct(sim, address, F(byte, Bit_mask(bit), sim.m.CY));
    Add_cycles(sim.m, Cycles);
}

void Mov_C_bit(Simulator& sim) {
    const std::uint8_t bit = Fetch(sim);
    sim.m.Read_latch = false;
    sim.m.CY = Bit_value(sim, bit);
    Add_cycles(sim.m, 1);
}

void Anl_C_bit(Simulator& sim) {
    const std::uint8_t bit = Fetch(sim);
    sim.m.Read_latch = false;
    if (!Bit_value(sim, bit)) sim.m.CY = 0;
    Add_cycles(sim.m, 2);
}

void Anl_C_not_bit(Simulator& sim) {
    const std::uint8_t bit = Fetch(sim);
    sim.m.Read_latch = false;
    if (Bit_value(sim, bit)) sim.m.CY = 0;
    Add_cycles(sim.m, 2);
}

void Orl_C_bit(Simulator& sim) {
    const std::uint8_t bit = Fetch(sim);
    sim.m.Read_latch = false;
    if (Bit_value(sim, bit)) sim.m.CY = 1;
    Add_cycles(sim.m, 2);
}

void Orl_C_not_bit(Simulator& sim) {
    const std::uint8_t bit = Fetch(sim);
    sim.m.Read_latch = false;
    if (!Bit_value(sim, bit)) sim.m.CY = 1;
    Add_cycles(sim.m, 2);
}

void Illegal(Simulator& sim) {
    sim.run.Show_speed = 0;
    Report_stop_or_continue(sim, Report{"Illegal Instruction.", {}, Report_kind::Plain, true});
    Add_cycles(sim.m, 1);
}

// ---- arithmetic ------------------------------------------------------------

template <int Delta>
void Inc_dec_A(Simulator& sim) {
    Set_acc(sim.m, static_cast<std::uint8_t>(sim.m.ACC + Delta));
    Add_cycles(sim.m, 1);
}

template <int Delta>
void Inc_dec_direct(Simulator& sim) {
    const std::uint8_t address = Fetch(sim);
    if (address == Acc_address) {
        Set_acc(sim.m, static_cast<std::uint8_t>(sim.m.ACC + Delta));
    } else {
        const std::uint8_t v = Read_latched(sim, address);
        Write_direct(sim, address, static_cast<std::uint8_t>(v + Delta));
    }
    Add_cycles(sim.m, 1);
}

template <int Delta, int I>
void Inc_dec_ind(Simulator& sim) {
    const std::uint8_t address = Ri<I>(sim.m);
    if (Indirect_reaches(sim.m, address)) {
        sim.m.Iram[address] = static_cast<std::uint8_t>(sim.m.Iram[address] + Delta);
        sim.m.Stack_mark[address] = Stack_plain;
    }
    Add_cycles(sim.m, 1);
}

template <int Delta, int N>
void Inc_dec_Rn(Simulator& sim) {
    Set_reg(sim.m, N, static_cast<std::uint8_t>(Reg(sim.m, N) + Delta));
    Add_cycles(sim.m, 1);
}

void Inc_DPTR(Simulator& sim) {
    ++sim.m.DPTR;
    Add_cycles(sim.m, 2);
}

void Mul_AB(Simulator& sim) {
    const Mul_result r = Alu_mul(sim.m.ACC, sim.m.B);
    Set_acc(sim.m, r.acc);
    Write_direct(sim, B_address, r.b);
    sim.m.CY = 0;
    sim.m.OV = r.ov;
    Add_cycles(sim.m, 4);
}

void Div_AB(Simulator& sim) {
    const Mul_result r = Alu_div(sim.m.ACC, sim.m.B);
    Set_acc(sim.m, r.acc);
    Write_direct(sim, B_address, r.b);
    sim.m.CY = 0;
    sim.m.OV = r.ov;
    Add_cycles(sim.m, 4);
}

void Da_A(Simulator& sim) {
    const Decimal_result r = Alu_decimal_adjust(sim.m.ACC, sim.m.AC, sim.m.CY);
    sim.m.CY = r.cy;
    Set_acc(sim.m, r.value);
    Add_cycles(sim.m, 1);
}

void Clr_A(Simulator& sim) {
    Set_acc(sim.m, 0x00);
    Add_cycles(sim.m, 1);
}

void Cpl_A(Simulator& sim) {
    Set_acc(sim.m, static_cast<std::uint8_t>(~sim.m.ACC));
    Add_cycles(sim.m, 1);
}

// A rotation keeps the count of one bits, so P is left as it is, also
// when a PSW write made it differ from ACC's parity.
inline void Rotate_acc(Machine_state& m, std::uint8_t value) {
    m.ACC = value;
    Set_mark(m, Mark_direct_write, Acc_address);
}

void Rl_A(Simulator& sim) {
    const std::uint8_t a = sim.m.ACC;
    Rotate_acc(sim.m, static_cast<std::uint8_t>(a << 1 | a >> 7));
    Add_cycles(sim.m, 1);
}

void Rr_A(Simulator& sim) {
    const std::uint8_t a = sim.m.ACC;
    Rotate_acc(sim.m, static_cast<std::uint8_t>(a >> 1 | a << 7));
    Add_cycles(sim.m, 1);
}

void Rlc_A(Simulator& sim) {
    const std::uint8_t a = sim.m.ACC;
    const std::uint8_t cy = sim.m.CY;
    sim.m.CY = a >> 7;
    Set_acc(sim.m, static_cast<std::uint8_t>(a << 1 | cy));
    Add_cycles(sim.m, 1);
}

void Rrc_A(Simulator& sim) {
    const std::uint8_t a = sim.m.ACC;
    const std::uint8_t cy = sim.m.CY;
    sim.m.CY = a & 1;
    Set_acc(sim.m, static_cast<std::uint8_t>(a >> 1 | cy << 7));
    Add_cycles(sim.m, 1);
}

void Swap_A(Simulator& sim) {
    const std::uint8_t a = sim.m.ACC;
    Set_acc(sim.m, static_cast<std::uint8_t>(a << 4 | a >> 4));
    Add_cycles(sim.m, 1);
}

// ---- jumps -----------------------------------------------------------------

// The 2 KB page is that of the address after the instruction.
template <int Page>
inline std::uint16_t Absolute_target(Simulator& sim) {
    const std::uint8_t low = Fetch(sim);
    return static_cast<std::uint16_t>((sim.m.PC & 0xF800) | Page << 8 | low);
}

inline std::uint16_t Long_target(Simulator& sim) {
    const std::uint8_t high = Fetch(sim);
    const std::uint8_t low = Fetch(sim);
    return static_cast<std::uint16_t>(high << 8 | low);
}

template <int Page>
void Ajmp(Simulator& sim) {
    sim.m.PC = Absolute_target<Page>(sim);
    Add_cycles(sim.m, 2);
}

void Ljmp(Simulator& sim) {
    sim.m.PC = Long_target(sim);
    Add_cycles(sim.m, 2);
}

void Sjmp_rel(Simulator& sim) {
    const std::uint8_t rel = Fetch(sim);
    sim.m.PC = Rel_target(sim.m.PC, rel);
    Add_cycles(sim.m, 2);
}

void Jmp_A_DPTR(Simulator& sim) {
    sim.m.PC = static_cast<std::uint16_t>(sim.m.ACC + sim.m.DPTR);
    Add_cycles(sim.m, 2);
}

using Jump_condition = bool (*)(const Machine_state&);

constexpr bool Acc_zero(const Machine_state& m) { return m.ACC == 0; }
constexpr bool Acc_not_zero(const Machine_state& m) { return m.ACC != 0; }
constexpr bool Carry_set(const Machine_state& m) { return m.CY != 0; }
constexpr bool Carry_clear(const Machine_state& m) { return m.CY == 0; }

template <Jump_condition F>
void Op_jump_rel(Simulator& sim) {
    const std::uint8_t rel = Fetch(sim);
    Jump_if(sim.m, F(sim.m), rel);
    Add_cycles(sim.m, 2);
}

template <bool When_set>
void Jb_bit_rel(Simulator& sim) {
    const std::uint8_t bit = Fetch(sim);
    const std::uint8_t rel = Fetch(sim);
    sim.m.Read_latch = false;
    Jump_if(sim.m, Bit_value(sim, bit) == When_set, rel);
    Add_cycles(sim.m, 2);
}

void Jbc_bit_rel(Simulator& sim) {
    const std::uint8_t bit = Fetch(sim);
    const std::uint8_t rel = Fetch(sim);
    const std::uint8_t address = Bit_byte_address(bit);
    const std::uint8_t byte = Read_latched(sim, address);
    if (byte & Bit_mask(bit)) {
        Write_direct(sim, address, byte & ~Bit_mask(bit));
        sim.m.PC = Rel_target(sim.m.PC, rel);
    }
    Add_cycles(sim.m, 2);
}

inline void Compare_jump(Machine_state& m, std::uint8_t v, std::uint8_t data, std::uint8_t rel) {
    m.CY = v < data;
    Jump_if(m, v != data, rel);
    Add_cycles(m, 2);
}

void Cjne_A_imm_rel(Simulator& sim) {
    const std::uint8_t data = Fetch(sim);
    const std::uint8_t rel = Fetch(sim);
    Compare_jump(sim.m, sim.m.ACC, data, rel);
}

void Cjne_A_direct_rel(Simulator& sim) {
    const std::uint8_t address = Fetch(sim);
    const std::uint8_t rel = Fetch(sim);
    Compare_jump(sim.m, sim.m.ACC, Read_pins(sim, address), rel);
}

template <int I>
void Cjne_ind_imm_rel(Simulator& sim) {
    const std::uint8_t data = Fetch(sim);
    const std::uint8_t rel = Fetch(sim);
    const std::uint8_t address = Ri<I>(sim.m);
    Compare_jump(sim.m, Indirect_reaches(sim.m, address) ? Read_indirect(sim, address) : 0xFF,
                 data, rel);
}

template <int N>
void Cjne_Rn_imm_rel(Simulator& sim) {
    const std::uint8_t data = Fetch(sim);
    const std::uint8_t rel = Fetch(sim);
    Compare_jump(sim.m, Reg(sim.m, N), data, rel);
}

template <int N>
void Djnz_Rn_rel(Simulator& sim) {
    const std::uint8_t rel = Fetch(sim);
    const std::uint8_t v = static_cast<std::uint8_t>(Reg(sim.m, N) - 1);
    Set_reg(sim.m, N, v);
    Jump_if(sim.m, v != 0, rel);
    Add_cycles(sim.m, 2);
}

void Djnz_direct_rel(Simulator& sim) {
    const std::uint8_t address = Fetch(sim);
    const std::uint8_t rel = Fetch(sim);
    const std::uint8_t v = static_cast<std::uint8_t>(Read_latched(sim, address) - 1);
    Write_direct(sim, address, v);
    Jump_if(sim.m, v != 0, rel);
    Add_cycles(sim.m, 2);
}

// ---- calls and returns -------------------------------------------------------

void Call(Simulator& sim, std::uint16_t target) {
    const std::uint16_t return_address = sim.m.PC;
    Record_nesting(sim, return_address, Nesting_call, 0);

    Run_state& run = sim.run;
    if (sim.s.Trace_over == 1 && run.Trace_over_active == 0) {
        run.Trace_over_active = 1;
        run.Trace_over_return = return_address;
        run.Saved_stop_request = run.Stop_request;
        run.Stop_request = 0;
        if (run.Saved_stop_request == 1 || sim.s.Watch_flag == 1) {
            sim.host->Clear_state_display(true);
            sim.host->Show_run_message(Run_message::Trace_over);
        }
    }

    if (!sim.s.Fast_flag) sim.host->Show_nesting();
    Stack_push(sim, return_address & 0xFF);
    Stack_push(sim, return_address >> 8);
    Mark_return_address(sim.m);
    sim.m.PC = target;
    Add_cycles(sim.m, 2);
}

template <int Page>
void Acall(Simulator& sim) {
    Call(sim, Absolute_target<Page>(sim));
}

void Lcall(Simulator& sim) { Call(sim, Long_target(sim)); }

void Report_return_without_call(Simulator& sim) {
    Report_stop_or_continue(sim, Report{"Return without Call", {}, Report_kind::Plain, true});
    sim.run.Show_speed = 0;
}

enum class Popped { Jump, Return, Unknown };

// What the two bytes a RET or RETI is about to pop were written by.
inline Popped Classify_pop(const Machine_state& m) {
    const std::uint8_t high = m.Stack_mark[m.SP];
    const std::uint8_t low = m.Stack_mark[static_cast<std::uint8_t>(m.SP - 1)];
    if (high == Stack_pushed && low == Stack_pushed) return Popped::Jump;
    if (high == Stack_return_address && low == Stack_return_address) return Popped::Return;
    return Popped::Unknown;
}

// The entry whose return address a return pops, searched from the top: the
// entries above it belong to calls whose return addresses were discarded.
inline int Returning_entry(const Machine_state& m, Popped popped) {
    if (popped != Popped::Return || (m.SP >= 0x80 && !m.Timer2)) return m.last_nesting;
    const auto address = static_cast<std::uint16_t>(
        m.Iram[m.SP] << 8 | m.Iram[static_cast<std::uint8_t>(m.SP - 1)]);
    for (int k = m.last_nesting; k >= 1; --k) {
        if (m.Nesting_table[static_cast<std::size_t>(k)].return_address == address) return k;
    }
    return m.last_nesting;
}

inline void Pop_pc(Simulator& sim) {
    Machine_state& m = sim.m;
    const std::uint8_t high = Read_stack(sim, m.SP);
    --m.SP;
    const std::uint8_t low = Read_stack(sim, m.SP);
    --m.SP;
    m.PC = static_cast<std::uint16_t>(high << 8 | low);
}

void Ret(Simulator& sim) {
    Machine_state& m = sim.m;
    const Popped popped = Classify_pop(m);
    if (sim.s.Nesting_on && popped != Popped::Jump) {
        if (m.last_nesting == 0)
            Report_return_without_call(sim);
        else
            m.last_nesting = static_cast<std::uint16_t>(Returning_entry(m, popped) - 1);
    }
    if (m.SP >= 0x80 && !m.Timer2) {
        m.PC = 0xFFFF;
        m.SP = static_cast<std::uint8_t>(m.SP - 2);
    } else {
        Pop_pc(sim);
    }
    if (!sim.s.Fast_flag) sim.host->Show_nesting();
    Add_cycles(m, 2);
}

// The main program's level 0 is never popped, whatever RETI finds.
inline void Pop_level(Machine_state& m) {
    if (m.Level_top == 0) return;
    m.Level_stack[m.Level_top] = 0;
    --m.Level_top;
}

void Reti(Simulator& sim) {
    Machine_state& m = sim.m;
    const Popped popped = Classify_pop(m);
    if (!sim.s.Nesting_on || popped == Popped::Jump) {
        // A RETI as a jump still ends the interrupt level, as on the chip;
        // at level 0 there is no interrupt level on screen to clear.
        if (m.Level_top > 0) sim.host->Clear_interrupt_level(m.Level_stack[m.Level_top]);
        Pop_level(m);
    } else if (m.last_nesting == 0) {
        Report_return_without_call(sim);
    } else {
        const int k = Returning_entry(m, popped);
        const Nesting_entry& entry = m.Nesting_table[static_cast<std::size_t>(k)];
        if (entry.kind != Nesting_call) {
            Pop_level(m);
            if (!sim.s.Fast_flag) sim.host->Clear_interrupt_level(entry.level);
        }
        m.last_nesting = static_cast<std::uint16_t>(k - 1);
    }
    m.Reti_guard = true;
    Pop_pc(sim);
    if (!sim.s.Fast_flag) sim.host->Show_nesting();
    Add_cycles(m, 2);
}

// ---- the table -------------------------------------------------------------

// One row places a handler family: count opcodes from first, stride apart
// (AJMP and ACALL pages are 20 hex apart).
struct Opcode_row {
    std::uint8_t first;
    std::uint8_t count;
    std::uint8_t stride;
    std::array<Opcode_handler, 8> handlers;
    std::uint8_t bytes;
    std::uint8_t cycles;
};

struct Opcode_entry {
    Opcode_handler handler = nullptr;
    std::uint8_t bytes = 0;  // 0 while the slot is free
    std::uint8_t cycles = 0;
};

constexpr std::array<Opcode_handler, 8> One(Opcode_handler h) { return {h}; }

// Family<8>([](auto n) { return &Mov_A_Rn<n>; }) instantiates the handler
// for registers 0..7; n arrives as an integral_constant.
template <int Count, typename Make>
constexpr std::array<Opcode_handler, 8> Family(Make make) {
    return [&]<int... K>(std::integer_sequence<int, K...>) {
        return std::array<Opcode_handler, 8>{make(std::integral_constant<int, K>{})...};
    }(std::make_integer_sequence<int, Count>{});
}

constexpr Opcode_row Rows8(std::uint8_t first, std::array<Opcode_handler, 8> h, std::uint8_t bytes,
                           std::uint8_t cycles) {
    return {first, 8, 1, h, bytes, cycles};
}
constexpr Opcode_row Rows2(std::uint8_t first, std::array<Opcode_handler, 8> h, std::uint8_t bytes,
                           std::uint8_t cycles) {
    return {first, 2, 1, h, bytes, cycles};
}
constexpr Opcode_row Pages(std::uint8_t first, std::array<Opcode_handler, 8> h, std::uint8_t bytes,
                           std::uint8_t cycles) {
    return {first, 8, 0x20, h, bytes, cycles};
}
constexpr Opcode_row Row(std::uint8_t opcode, Opcode_handler h, std::uint8_t bytes,
                         std::uint8_t cycles) {
    return {opcode, 1, 1, One(h), bytes, cycles};
}

// The A,<src> arithmetic and logic group: #data, direct, @Ri, Rn at
// base+4, +5, +6..7, +8..F.
template <Acc_operation F>
constexpr std::array<Opcode_row, 4> Acc_group(std::uint8_t base) {
    return {Row(base + 4, &Op_A_imm<F>, 2, 1), Row(base + 5, &Op_A_direct<F>, 2, 1),
            Rows2(base + 6, Family<2>([](auto i) { return &Op_A_ind<F, i>; }), 1, 1),
            Rows8(base + 8, Family<8>([](auto n) { return &Op_A_Rn<F, n>; }), 1, 1)};
}

// INC and DEC: A, direct, @Ri, Rn at base+4, +5, +6..7, +8..F.
template <int Delta>
constexpr std::array<Opcode_row, 4> Inc_dec_group(std::uint8_t base) {
    return {Row(base + 4, &Inc_dec_A<Delta>, 1, 1), Row(base + 5, &Inc_dec_direct<Delta>, 2, 1),
            Rows2(base + 6, Family<2>([](auto i) { return &Inc_dec_ind<Delta, i>; }), 1, 1),
            Rows8(base + 8, Family<8>([](auto n) { return &Inc_dec_Rn<Delta, n>; }), 1, 1)};
}

constexpr Opcode_row Opcode_rows[] = {
    // flow of control
    Pages(0x01, Family<8>([](auto p) { return &Ajmp<p>; }), 2, 2),
    Pages(0x11, Family<8>([](auto p) { return &Acall<p>; }), 2, 2),
    Row(0x02, &Ljmp, 3, 2),
    Row(0x12, &Lcall, 3, 2),
    Row(0x22, &Ret, 1, 2),
    Row(0x32, &Reti, 1, 2),
    Row(0x80, &Sjmp_rel, 2, 2),
    Row(0x73, &Jmp_A_DPTR, 1, 2),
    Row(0x60, &Op_jump_rel<Acc_zero>, 2, 2),
    Row(0x70, &Op_jump_rel<Acc_not_zero>, 2, 2),
    Row(0x40, &Op_jump_rel<Carry_set>, 2, 2),
    Row(0x50, &Op_jump_rel<Carry_clear>, 2, 2),
    Row(0x20, &Jb_bit_rel<true>, 3, 2),
    Row(0x30, &Jb_bit_rel<false>, 3, 2),
    Row(0x10, &Jbc_bit_rel, 3, 2),
    Row(0xB4, &Cjne_A_imm_rel, 3, 2),
    Row(0xB5, &Cjne_A_direct_rel, 3, 2),
    Rows2(0xB6, Family<2>([](auto i) { return &Cjne_ind_imm_rel<i>; }), 3, 2),
    Rows8(0xB8, Family<8>([](auto n) { return &Cjne_Rn_imm_rel<n>; }), 3, 2),
    Rows8(0xD8, Family<8>([](auto n) { return &Djnz_Rn_rel<n>; }), 2, 2),
    Row(0xD5, &Djnz_direct_rel, 3, 2),

    // data transfer
    Row(0x00, &Nop, 1, 1),
    Row(0x74, &Mov_A_imm, 2, 1),
    Row(0xE5, &Mov_A_direct, 2, 1),
    Rows2(0xE6, Family<2>([](auto i) { return &Mov_A_ind<i>; }), 1, 1),
    Rows8(0xE8, Family<8>([](auto n) { return &Mov_A_Rn<n>; }), 1, 1),
    Row(0xF5, &Mov_direct_A, 2, 1),
    Rows2(0xF6, Family<2>([](auto i) { return &Mov_ind_A<i>; }), 1, 1),
    Rows8(0xF8, Family<8>([](auto n) { return &Mov_Rn_A<n>; }), 1, 1),
    Row(0x75, &Mov_direct_imm, 3, 2),
    Rows2(0x76, Family<2>([](auto i) { return &Mov_ind_imm<i>; }), 2, 1),
    Rows8(0x78, Family<8>([](auto n) { return &Mov_Rn_imm<n>; }), 2, 1),
    Row(0x85, &Mov_direct_direct, 3, 2),
    Rows2(0x86, Family<2>([](auto i) { return &Mov_direct_ind<i>; }), 2, 2),
    Rows8(0x88, Family<8>([](auto n) { return &Mov_direct_Rn<n>; }), 2, 2),
    Rows2(0xA6, Family<2>([](auto i) { return &Mov_ind_direct<i>; }), 2, 2),
    Rows8(0xA8, Family<8>([](auto n) { return &Mov_Rn_direct<n>; }), 2, 2),
    Row(0x90, &Mov_DPTR_imm16, 3, 2),
    Row(0x83, &Movc_A_A_PC, 1, 2),
    Row(0x93, &Movc_A_A_DPTR, 1, 2),
    Row(0xE0, &Movx_A_DPTR, 1, 2),
    Rows2(0xE2, Family<2>([](auto i) { return &Movx_A_ind<i>; }), 1, 2),
    Row(0xF0, &Movx_DPTR_A, 1, 2),
    Rows2(0xF2, Family<2>([](auto i) { return &Movx_ind_A<i>; }), 1, 2),
    Row(0xC0, &Push_direct, 2, 2),
    Row(0xD0, &Pop_direct, 2, 2),
    Row(0xC5, &Xch_A_direct, 2, 1),
    Rows2(0xC6, Family<2>([](auto i) { return &Xch_A_ind<i>; }), 1, 1),
    Rows8(0xC8, Family<8>([](auto n) { return &Xch_A_Rn<n>; }), 1, 1),
    Rows2(0xD6, Family<2>([](auto i) { return &Xchd_A_ind<i>; }), 1, 1),

    // bits
    Row(0xC3, &Clr_C, 1, 1),
    Row(0xD3, &Setb_C, 1, 1),
    Row(0xB3, &Cpl_C, 1, 1),
    Row(0xC2, &Op_bit<Clear_bit, 1>, 2, 1),
    Row(0xD2, &Op_bit<Set_bit, 1>, 2, 1),
    Row(0xB2, &Op_bit<Invert_bit, 1>, 2, 1),
    Row(0x92, &Op_bit<Carry_to_bit, 2>, 2, 2),
    Row(0xA2, &Mov_C_bit, 2, 1),
    Row(0x82, &Anl_C_bit, 2, 2),
    Row(0xB0, &Anl_C_not_bit, 2, 2),
    Row(0x72, &Orl_C_bit, 2, 2),
    Row(0xA0, &Orl_C_not_bit, 2, 2),
    Row(0xA5, &Illegal, 1, 1),

    // arithmetic and logic on bytes
    Row(0xA3, &Inc_DPTR, 1, 2),
    Row(0xA4, &Mul_AB, 1, 4),
    Row(0x84, &Div_AB, 1, 4),
    Row(0xD4, &Da_A, 1, 1),
    Row(0x52, &Op_direct_A<And_byte>, 2, 1),
    Row(0x53, &Op_direct_imm<And_byte>, 3, 2),
    Row(0x42, &Op_direct_A<Or_byte>, 2, 1),
    Row(0x43, &Op_direct_imm<Or_byte>, 3, 2),
    Row(0x62, &Op_direct_A<Xor_byte>, 2, 1),
    Row(0x63, &Op_direct_imm<Xor_byte>, 3, 2),
    Row(0xE4, &Clr_A, 1, 1),
    Row(0xF4, &Cpl_A, 1, 1),
    Row(0x23, &Rl_A, 1, 1),
    Row(0x03, &Rr_A, 1, 1),
    Row(0x33, &Rlc_A, 1, 1),
    Row(0x13, &Rrc_A, 1, 1),
    Row(0xC4, &Swap_A, 1, 1),
};

constexpr auto Add_rows = Acc_group<Add>(0x20);
constexpr auto Addc_rows = Acc_group<Addc>(0x30);
constexpr auto Orl_rows = Acc_group<Orl>(0x40);
constexpr auto Anl_rows = Acc_group<Anl>(0x50);
constexpr auto Xrl_rows = Acc_group<Xrl>(0x60);
constexpr auto Subb_rows = Acc_group<Subb>(0x90);
constexpr auto Inc_rows = Inc_dec_group<+1>(0x00);
constexpr auto Dec_rows = Inc_dec_group<-1>(0x10);

template <typename Rows>
constexpr void Place(std::array<Opcode_entry, 256>& table, const Rows& rows) {
    for (const Opcode_row& row : rows) {
        for (int k = 0; k < row.count; ++k) {
            Opcode_entry& e = table[(row.first + k * row.stride) & 0xFF];
            if (e.bytes) throw "two handlers for one opcode";
            e = Opcode_entry{row.handlers[k], row.bytes, row.cycles};
        }
    }
}

constexpr std::array<Opcode_entry, 256> Build_opcode_entries() {
    std::array<Opcode_entry, 256> table{};
    Place(table, Opcode_rows);
    Place(table, Add_rows);
    Place(table, Addc_rows);
    Place(table, Orl_rows);
    Place(table, Anl_rows);
    Place(table, Xrl_rows);
    Place(table, Subb_rows);
    Place(table, Inc_rows);
    Place(table, Dec_rows);
    for (const Opcode_entry& e : table)
        if (!e.bytes) throw "an opcode without handler";
    return table;
}

constexpr std::array<Opcode_entry, 256> Opcode_entries = Build_opcode_entries();

template <typename T, typename Field>
constexpr std::array<T, 256> Column(Field field) {
    std::array<T, 256> out{};
    for (int op = 0; op < 256; ++op) out[op] = Opcode_entries[op].*field;
    return out;
}

}  // namespace

constexpr std::array<Opcode_handler, 256> Opcode_table =
    Column<Opcode_handler>(&Opcode_entry::handler);
constexpr std::array<std::uint8_t, 256> Opcode_cycles = Column<std::uint8_t>(&Opcode_entry::cycles);
constexpr std::array<std::uint8_t, 256> Opcode_length = Column<std::uint8_t>(&Opcode_entry::bytes);

// ---- the quiet loop -----------------------------------------------------------

namespace {

// One label per opcode, each ending in a copy of the checks and the next
// fetch, so that every handler has its own indirect jump to the next one
// (better predicted than one shared jump) and is inlined at its label.
//
// What only a write raising Attention can change is read once: which timer
// counts, in which mode, and that no enabled request is pending (the caller
// checked that). Within the stretch a request can then only come from a
// timer overflow, so the interrupt check follows an overflow only; a request
// it leaves pending ends the stretch.
// Observed: each finished step is handed to the observer, in a copy of the
// loop of its own so that the loop without one pays nothing. Counted: the
// observer's per-address counter of each instruction is incremented in
// place of the call, the waiting instruction's included.
enum class Watch { None, Call, Count };

template <bool Timers, Watch Observed>
[[gnu::flatten]] Quiet_result Quiet_loop(Simulator& sim, unsigned n, const std::uint8_t* stop_map,
                                         bool set_instruction_address, Step_observer observer) {
#define TAVRO_LABEL(K) &&op_##K,
    static constexpr void* labels[256] = {TAVRO_OPCODES(TAVRO_LABEL)};
#undef TAVRO_LABEL
    Machine_state& m = sim.m;
    Run_state& run = sim.run;
    const bool t0 = m.TR0 && (!m.GATE0 || (m.Port_latch[3] & 0x04));
    const bool t1 = m.TR1 && (!m.GATE1 || (m.Port_latch[3] & 0x08));
    const std::uint8_t t0_mode = m.T0_mode;
    const std::uint8_t t1_mode = m.T1_mode;
    m.Attention = 0;
    unsigned done = 0;
    std::uint16_t pc;
    std::uint32_t start;

#define TAVRO_FETCH                                                \
    pc = m.PC;                                                      \
    m.Reti_guard = false;                                           \
    start = static_cast<std::uint32_t>(m.ntp);                      \
    m.Cycle_start = m.ntp;                                          \
    if (set_instruction_address) m.Instruction_address = pc;        \
    Set_mark(m, Mark_code_read, pc);                                \
    m.PC = static_cast<std::uint16_t>(pc + 1);                      \
    goto* labels[m.Code_memory[pc]];

#define TAVRO_OBSERVE                                                                   \
    if constexpr (Observed == Watch::Call) observer.after_step(observer.context, sim);   \
    if constexpr (Observed == Watch::Count) ++observer.counts[pc];

#define TAVRO_AFTER                                                                     \
    if constexpr (Timers) {                                                             \
        if (m.Attention) [[unlikely]]                                                   \
            goto attention;                                                             \
        ++done;                                                                         \
        const unsigned d = (static_cast<std::uint32_t>(m.ntp) - start) & 0xFF;           \
        bool overflow = false;                                                          \
        if (t0 && Count_timer(t0_mode, m.TL0, m.TH0, d)) {                              \
            m.TF0 = 1;                                                                  \
            overflow = true;                                                            \
        }                                                                               \
        if (t1 && Count_timer(t1_mode, m.TL1, m.TH1, d)) {                              \
            m.T1_overflow = true; /* the next step clocks the serial port */            \
            m.TF1 = 1;                                                                  \
            m.Attention = 1;                                                            \
            overflow = true;                                                            \
        }                                                                               \
        if (overflow) [[unlikely]]                                                      \
            goto overflowed;                                                            \
        TAVRO_OBSERVE                                                                   \
        if ((stop_map[m.PC] | unsigned(done == n)) != 0) [[unlikely]]                   \
            goto end;                                                                   \
    } else {                                                                            \
        ++done;                                                                         \
        if constexpr (Observed != Watch::None) {                                        \
            if (!m.Attention) {                                                         \
                TAVRO_OBSERVE                                                           \
            }                                                                           \
        }                                                                               \
        if ((stop_map[m.PC] | m.Attention | unsigned(done == n)) != 0) [[unlikely]]     \
            goto check;                                                                 \
    }                                                                                   \
    TAVRO_FETCH

fetch:
    TAVRO_FETCH

#define TAVRO_CASE(K)                          \
    op_##K : Opcode_entries[K].handler(sim); \
    TAVRO_AFTER
    TAVRO_OPCODES(TAVRO_CASE)
#undef TAVRO_CASE
#undef TAVRO_AFTER
#undef TAVRO_FETCH

overflowed: __attribute__((unused));
    Interrupt_check(sim);
    TAVRO_OBSERVE
    // A request still pending (blocked or a second one), a report of the
    // entry, timer 1 overflowing in the entry's own step, or a recording that
    // watches overflows: the general path goes on.
    if (m.Attention || m.T1_overflow || (m.Stretch_watch & Stretch_watch_overflow) ||
        (m.EA && Interrupt_pending(m)))
        goto end;
    if ((stop_map[m.PC] | unsigned(done == n)) != 0) goto end;
    goto fetch;

check: __attribute__((unused));
    if (!m.Attention) goto end;
    --done;  // the instruction that raised it ends with the general step
attention: __attribute__((unused));
    if (m.PD | m.IDL) {
        if constexpr (Observed == Watch::Count) ++observer.counts[pc];
        run.Poll_counter = static_cast<std::uint8_t>(run.Poll_counter + done);
        return {done, true};
    }
    ++done;
    run.Poll_counter = static_cast<std::uint8_t>(run.Poll_counter + done);
    Peripheral_step_unarmed(sim);
    Interrupt_check(sim);
    TAVRO_OBSERVE
#undef TAVRO_OBSERVE
    return {done, false};

end:
    run.Poll_counter = static_cast<std::uint8_t>(run.Poll_counter + done);
    return {done, false};
}

}  // namespace

Quiet_result Quiet_stretch(Simulator& sim, unsigned n, const std::uint8_t* stop_map,
                           bool set_instruction_address) {
    return (sim.m.TR0 | sim.m.TR1)
               ? Quiet_loop<true, Watch::None>(sim, n, stop_map, set_instruction_address, {})
               : Quiet_loop<false, Watch::None>(sim, n, stop_map, set_instruction_address, {});
}

Quiet_result Quiet_stretch_observed(Simulator& sim, unsigned n, const std::uint8_t* stop_map,
                                    bool set_instruction_address, Step_observer observer) {
    if (observer.counts != nullptr) {
        return (sim.m.TR0 | sim.m.TR1)
                   ? Quiet_loop<true, Watch::Count>(sim, n, stop_map, set_instruction_address, observer)
                   : Quiet_loop<false, Watch::Count>(sim, n, stop_map, set_instruction_address, observer);
    }
    return (sim.m.TR0 | sim.m.TR1)
               ? Quiet_loop<true, Watch::Call>(sim, n, stop_map, set_instruction_address, observer)
               : Quiet_loop<false, Watch::Call>(sim, n, stop_map, set_instruction_address, observer);
}

}  // namespace tavro
