// Direct address space (IRAM 00..7F and SFRs 80..FF), bit addresses, CODE
// and XDATA through their maps, and the reset of the chip.
//
// The paths every instruction takes (CODE in the PC, IRAM, ACC, Rn) are
// inline here so that the handlers compile to plain loads and stores; the
// rest goes through the two handler tables or the out-of-line slow paths.
#pragma once

#include <array>
#include <cstdint>

#include "core/sfr_table.h"
#include "core/simulator.h"

namespace tavro {

using Read_handler = std::uint8_t (*)(Simulator& sim, std::uint8_t address);
using Write_handler = void (*)(Simulator& sim, std::uint8_t address, std::uint8_t value);

extern const std::array<Read_handler, 256> Read_table;
extern const std::array<Write_handler, 256> Write_table;

constexpr std::uint8_t Parity(std::uint8_t v) {
    v ^= v >> 4;
    return (0x6996 >> (v & 0x0F)) & 1;
}

inline void Set_mark(Machine_state& m, Mark_kind kind, std::uint16_t address) {
    m.Access_mark[kind] = Access_mark_entry{address, true};
}

inline std::uint8_t Read_direct(Simulator& sim, std::uint8_t address) {
    if (address < 0x80) {
        Set_mark(sim.m, Mark_direct_read, address);
        return sim.m.Iram[address];
    }
    return Read_table[address](sim, address);
}

inline void Write_direct(Simulator& sim, std::uint8_t address, std::uint8_t value) {
    if (address < 0x80) {
        Set_mark(sim.m, Mark_direct_write, address);
        sim.m.Iram[address] = value;
        sim.m.Stack_mark[address] = Stack_plain;
        return;
    }
    Write_table[address](sim, address, value);
}

// @Ri and the stack: IRAM below 80 as a direct address does (marks
// included), the upper IRAM of 8052/8032 mode above it, never an SFR. The
// caller has checked that the address reaches IRAM. The upper IRAM is no
// direct address, so it leaves no direct-address mark: a break register at
// 90 means P1, not that byte.
inline std::uint8_t Read_indirect(Simulator& sim, std::uint8_t address) {
    if (address < 0x80) return Read_direct(sim, address);
    return sim.m.Iram[address];
}

inline void Write_indirect(Simulator& sim, std::uint8_t address, std::uint8_t value) {
    if (address < 0x80) return Write_direct(sim, address, value);
    sim.m.Iram[address] = value;
    sim.m.Stack_mark[address] = Stack_plain;
}

// The ACC write path: P follows ACC and the write mark names E0.
inline void Set_acc(Machine_state& m, std::uint8_t value) {
    m.ACC = value;
    m.P = Parity(value);
    Set_mark(m, Mark_direct_write, Acc_address);
}

// Rn of the bank in use; no handler, no mark.
inline std::uint8_t& Reg(Machine_state& m, int n) { return m.Iram[m.Bank_base + n]; }
// A write to Rn, which makes that byte a plain one should the stack lie there.
inline void Set_reg(Machine_state& m, int n, std::uint8_t value) {
    m.Iram[m.Bank_base + n] = value;
    m.Stack_mark[m.Bank_base + n] = Stack_plain;
}

// Bit address -> byte address and mask: SFR bits live in the registers at
// addresses divisible by 8, the others in IRAM 20..2F.
constexpr std::uint8_t Bit_byte_address(std::uint8_t bit) {
    return bit >= 0x80 ? static_cast<std::uint8_t>(bit & 0xF8)
                       : static_cast<std::uint8_t>(0x20 + bit / 8);
}
constexpr std::uint8_t Bit_mask(std::uint8_t bit) {
    return static_cast<std::uint8_t>(1u << (bit & 7));
}

std::uint8_t Code_read_mapped(Simulator& sim, std::uint16_t address);

inline std::uint8_t Code_read(Simulator& sim, std::uint16_t address) {
    if (sim.s.Code_map[address >> 10] == Map_pc) [[likely]] {
        Set_mark(sim.m, Mark_code_read, address);
        return sim.m.Code_memory[address];
    }
    return Code_read_mapped(sim, address);
}

// Next operand byte at PC.
inline std::uint8_t Fetch(Simulator& sim) { return Code_read(sim, sim.m.PC++); }

std::uint8_t Xdata_read(Simulator& sim, std::uint16_t address);
void Xdata_write(Simulator& sim, std::uint16_t address, std::uint8_t value);

// The core's report: the host shows it and asks; ESC stops the run after
// the current instruction.
void Report_stop_or_continue(Simulator& sim, Report report);

// Register values as an instruction reads them, without marks or reports.
std::uint8_t Psw_value(const Machine_state& m);
std::uint8_t Ie_value(const Machine_state& m);
std::uint8_t Ip_value(const Machine_state& m);
std::uint8_t Tcon_value(const Machine_state& m);
std::uint8_t Tmod_value(const Machine_state& m);
std::uint8_t Scon_value(const Machine_state& m);
std::uint8_t Pcon_value(const Machine_state& m);
std::uint8_t T2con_value(const Machine_state& m);

// The register write rules, without marks; IE and IP set Reti_guard.
void Set_psw(Machine_state& m, std::uint8_t value);
void Set_ie(Machine_state& m, std::uint8_t value);
void Set_ip(Machine_state& m, std::uint8_t value);
void Set_tcon(Machine_state& m, std::uint8_t value);
void Set_tmod(Machine_state& m, std::uint8_t value);
void Set_scon(Machine_state& m, std::uint8_t value);
void Set_pcon(Machine_state& m, std::uint8_t value);
void Set_t2con(Machine_state& m, std::uint8_t value);

void Hardware_reset(Simulator& sim);

}  // namespace tavro
