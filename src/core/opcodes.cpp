// The instruction handlers and the one table that places them, with each
// opcode's cycles and assembler form (what the disassembler shows).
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
// No handler adds its machine cycles: the dispatch adds the count of
// Opcode_rows once the handler is done (Execute_opcode, and each label of
// the quiet loop), so that anything a handler reports or times sees the
// count at the instruction's start.
#include "core/opcodes.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <type_traits>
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

// ---- the two contexts of the handlers ----------------------------------------
//
// Every handler is written once over its context C: the Simulator on the
// general path, where PC, the cycle count and the access marks live in the
// machine, or a Quiet_context inside a quiet stretch, which keeps them in
// locals of the loop. There nothing outside the loop sees them until Sync
// writes them back; anything out of line (an SFR handler, a report, a whole
// general handler) is framed by Sync and Reload.

// The stop map of a stretch once Attention is raised.
const std::array<std::uint8_t, 65536>& Stop_everywhere() {
    static const std::array<std::uint8_t, 65536> map = [] {
        std::array<std::uint8_t, 65536> all;
        all.fill(1);
        return all;
    }();
    return map;
}

// The stretch's clock: one word that counts the machine cycles and the
// instructions, so that one add and one test follow each instruction. Bits
// 0 to 21 hold the cycles since origin, set so that bit 21 turns on when
// the cycle count reaches the next event (a timer that may overflow), bits
// 22 to 31 the instructions, set so that bit 31 turns on after the last.
constexpr unsigned Clock_instruction_shift = 22;
constexpr std::uint64_t Clock_cycle_bits = (std::uint64_t{1} << Clock_instruction_shift) - 1;
constexpr std::uint64_t Clock_cycle_due = std::uint64_t{1} << 21;
constexpr std::uint64_t Clock_last_done = std::uint64_t{1} << 31;
constexpr std::uint64_t Clock_due = Clock_cycle_due | Clock_last_done;
constexpr std::uint64_t Clock_instruction = std::uint64_t{1} << Clock_instruction_shift;
// The farthest event the cycle bits are set for; a stretch never gets there.
constexpr std::uint64_t Clock_horizon = Clock_cycle_due >> 1;
// The most instructions one stretch counts.
constexpr unsigned Clock_most_instructions = unsigned(Clock_last_done >> Clock_instruction_shift);

// Timers 0 and 1 in a stretch: the machine holds their counts as at the
// cycle at, and brings them up to date before anything out of line may see
// them; the clock stops the loop where one may overflow. Which of them
// count, and in which mode, only a write that raises Attention changes
// (TCON, TMOD, P3 for the gates): after it they are counted no more in the
// stretch. Out of line and apart from the context, so that the loop keeps
// no register for them.
struct Timer_event {
    std::uint64_t at;
};

// The cycles from now until a timer may overflow, at most Clock_horizon.
[[gnu::noinline]] std::uint64_t Timer_gap(const Machine_state& m, const Timer_event& t,
                                          std::uint64_t now) {
    unsigned steps = ~0u;
    if (Timer_gate_open(m, 0)) steps = Steps_to_overflow(m.T0_mode, m.TL0, m.TH0);
    if (Timer_gate_open(m, 1)) steps = std::min(steps, Steps_to_overflow(m.T1_mode, m.TL1, m.TH1));
    const std::uint64_t due = t.at + steps;
    return due <= now ? 0 : std::min(Clock_horizon, due - now);
}

// The timers counted up to now; true when one overflowed.
[[gnu::noinline]] bool Count_timers_to(Machine_state& m, Timer_event& t, std::uint64_t now) {
    const auto n = static_cast<unsigned>(now - t.at);
    t.at = now;
    bool overflow = false;
    if (Timer_gate_open(m, 0) && Count_timer(m.T0_mode, m.TL0, m.TH0, n)) {
        m.TF0 = 1;
        overflow = true;
    }
    if (Timer_gate_open(m, 1) && Count_timer(m.T1_mode, m.TL1, m.TH1, n)) {
        m.T1_overflow = true;  // the next step clocks the serial port
        m.TF1 = 1;
        m.Attention = 1;
        overflow = true;
    }
    return overflow;
}

template <bool Timers>
struct Quiet_context {
    Simulator& whole;
    Machine_state& m;
    Sim_settings& s;
    std::uint16_t pc;
    std::uint16_t ipc = 0;        // address of the instruction under way
    std::uint16_t code_mark = 0;  // the last CODE byte read
    std::int32_t read_mark = -1;  // direct-address marks; -1: the machine's is the latest
    std::int32_t write_mark = -1;
    std::uint64_t clock;   // see Clock_due
    std::uint64_t origin;  // the cycle count (both words) where the clock's cycle bits are 0
    // Cycles before the instruction under way: set only where the machine is
    // to see it, from the opcode's cycle count once the handler is done.
    std::uint64_t start = 0;
    bool parity_due = false;      // ACC was written and P not yet made to follow
    bool attention = false;       // something out of line raised Attention
    const bool set_instruction_address;
    // The loop's stop test: once Attention is raised, a map that stops
    // everywhere, so that the one test after each instruction covers both.
    const std::uint8_t* stops;
    // Timers 0 and 1 by event (a loop with Timers), see Timer_event.
    Timer_event* const timers;

    Quiet_context(Simulator& sim, bool set_address, const std::uint8_t* stop_map, unsigned n,
                  Timer_event* timer_event)
        : whole(sim), m(sim.m), s(sim.s), pc(sim.m.PC),
          clock(std::uint64_t{(Clock_last_done >> Clock_instruction_shift) - n}
                << Clock_instruction_shift),
          set_instruction_address(set_address), stops(stop_map), timers(timer_event) {
        if constexpr (Timers) timers->at = Total_cycles(sim.m);
        Plan(Total_cycles(sim.m));
    }

    [[gnu::always_inline]] std::uint64_t Cycles() const { return origin + (clock & Clock_cycle_bits); }
    [[gnu::always_inline]] unsigned Done(unsigned n) const {
        return static_cast<unsigned>(clock >> Clock_instruction_shift) -
               (unsigned(Clock_last_done >> Clock_instruction_shift) - n);
    }

    // The cycle bits for the cycle count now: due at the next event.
    [[gnu::always_inline]] void Plan(std::uint64_t now) {
        std::uint64_t gap = Clock_horizon;
        if constexpr (Timers) gap = Timer_gap(m, *timers, now);
        const std::uint64_t bits = Clock_cycle_due - gap;
        origin = now - bits;
        clock = (clock & ~Clock_cycle_bits) | bits;
    }

    // The timers up to the cycle count; true when one overflowed, which
    // can only happen once the clock said so.
    [[gnu::always_inline]] bool Count_timers() {
        if constexpr (Timers) return Count_timers_to(m, *timers, Cycles());
        return false;
    }

    [[gnu::always_inline]] void Sync() {
        Count_timers();
        Sync_machine();
    }

    // All but the timers: for the end of an instruction whose cycles the
    // general step is to count.
    [[gnu::always_inline]] void Sync_machine() {
        const std::uint64_t cycles = Cycles();
        m.PC = pc;
        m.ntp = static_cast<std::int32_t>(static_cast<std::uint32_t>(cycles));
        m.Ntp_wraps = static_cast<std::uint32_t>(cycles >> 32);
        m.Cycle_start = static_cast<std::int32_t>(static_cast<std::uint32_t>(start));
        if (set_instruction_address) m.Instruction_address = ipc;
        Set_mark(m, Mark_code_read, code_mark);
        if (read_mark >= 0) Set_mark(m, Mark_direct_read, static_cast<std::uint16_t>(read_mark));
        if (write_mark >= 0) Set_mark(m, Mark_direct_write, static_cast<std::uint16_t>(write_mark));
        read_mark = write_mark = -1;
        if (parity_due) m.P = Parity(m.ACC);
        parity_due = false;
    }

    // Within a handler, before its cycles are added.
    [[gnu::always_inline]] void Sync_within() {
        start = Cycles();
        Sync();
    }

    // timers_counted: what ran out of line counted the timers up to now
    // (an interrupt entry); else they are still as at timers->at, or as a
    // write left them.
    [[gnu::always_inline]] void Reload(bool timers_counted = false) {
        pc = m.PC;
        const std::uint64_t now = Total_cycles(m);
        if constexpr (Timers) {
            if (timers_counted) timers->at = now;
        }
        Plan(now);
        code_mark = m.Access_mark[Mark_code_read].address;
        if (m.Attention) [[unlikely]] {
            attention = true;
            stops = Stop_everywhere().data();
        }
    }
};

inline std::uint16_t& Pc(Simulator& sim) { return sim.m.PC; }
template <bool T>
inline std::uint16_t& Pc(Quiet_context<T>& c) { return c.pc; }


// After ACC was written without Set_acc: P follows it, the write mark names E0.
inline void Acc_written(Simulator& sim) {
    sim.m.P = Parity(sim.m.ACC);
    Set_mark(sim.m, Mark_direct_write, Acc_address);
}
template <bool T>
inline void Acc_written(Quiet_context<T>& c) {
    c.parity_due = true;
    c.write_mark = Acc_address;
}

inline void Set_acc(Simulator& sim, std::uint8_t value) { tavro::Set_acc(sim.m, value); }
template <bool T>
inline void Set_acc(Quiet_context<T>& c, std::uint8_t value) {
    c.m.ACC = value;
    Acc_written(c);
}

inline void Note_direct_write(Simulator& sim, std::uint8_t address) {
    Set_mark(sim.m, Mark_direct_write, address);
}
template <bool T>
inline void Note_direct_write(Quiet_context<T>& c, std::uint8_t address) { c.write_mark = address; }

// The stretch runs only with every CODE block in the PC.
template <bool T>
inline std::uint8_t Code_read(Quiet_context<T>& c, std::uint16_t address) {
    c.code_mark = address;
    return c.m.Code_memory[address];
}

template <bool T>
inline std::uint8_t Fetch(Quiet_context<T>& c) { return Code_read(c, c.pc++); }

// IRAM and the SFRs that are plain fields are read and written in place,
// with the same marks as their table handlers; the rest goes out of line.
template <bool T>
inline std::uint8_t Read_direct(Quiet_context<T>& c, std::uint8_t address) {
    Machine_state& m = c.m;
    if (address < 0x80) [[likely]] {
        c.read_mark = address;
        return m.Iram[address];
    }
    switch (address) {
    case Sp_address: c.read_mark = address; return m.SP;
    case 0x82: c.read_mark = address; return static_cast<std::uint8_t>(m.DPTR & 0xFF);
    case 0x83: c.read_mark = address; return static_cast<std::uint8_t>(m.DPTR >> 8);
    case Acc_address: c.read_mark = address; return m.ACC;
    case B_address: c.read_mark = address; return m.B;
    case Psw_address:
        if (c.parity_due) m.P = Parity(m.ACC);
        c.parity_due = false;
        c.read_mark = address;
        return Psw_value(m);
    default:
        c.Sync_within();
        const std::uint8_t v = Read_table[address](c.whole, address);
        c.Reload();
        return v;
    }
}

template <bool T>
inline void Write_direct(Quiet_context<T>& c, std::uint8_t address, std::uint8_t value) {
    Machine_state& m = c.m;
    if (address < 0x80) [[likely]] {
        c.write_mark = address;
        m.Iram[address] = value;
        m.Stack_mark[address] = Stack_plain;
        return;
    }
    switch (address) {
    case Sp_address: c.write_mark = address; m.SP = value; return;
    case 0x82:
        c.write_mark = address;
        m.DPTR = static_cast<std::uint16_t>((m.DPTR & 0xFF00) | value);
        return;
    case 0x83:
        c.write_mark = address;
        m.DPTR = static_cast<std::uint16_t>((m.DPTR & 0x00FF) | (value << 8));
        return;
    case Acc_address: Set_acc(c, value); return;
    case B_address: c.write_mark = address; m.B = value; return;
    case Psw_address:
        c.write_mark = address;
        Set_psw(m, value);
        c.parity_due = false;  // P is the written bit until ACC changes
        return;
    default:
        c.Sync_within();
        Write_table[address](c.whole, address, value);
        c.Reload();
    }
}

template <bool T>
inline std::uint8_t Read_indirect(Quiet_context<T>& c, std::uint8_t address) {
    if (address < 0x80) return Read_direct(c, address);
    return c.m.Iram[address];
}

template <bool T>
inline void Write_indirect(Quiet_context<T>& c, std::uint8_t address, std::uint8_t value) {
    if (address < 0x80) return Write_direct(c, address, value);
    c.m.Iram[address] = value;
    c.m.Stack_mark[address] = Stack_plain;
}

template <bool T>
inline std::uint8_t Xdata_read(Quiet_context<T>& c, std::uint16_t address) {
    if (c.s.Xdata_map[address >> 8] == Map_pc) [[likely]] {
        Set_mark(c.m, Mark_xdata_read, address);
        return c.m.Xdata_memory[address];
    }
    c.Sync_within();
    const std::uint8_t v = tavro::Xdata_read(c.whole, address);
    c.Reload();
    return v;
}

template <bool T>
inline void Xdata_write(Quiet_context<T>& c, std::uint16_t address, std::uint8_t value) {
    if (c.s.Xdata_map[address >> 8] == Map_pc) [[likely]] {
        c.m.Xdata_memory[address] = value;
        Set_mark(c.m, Mark_xdata_write, address);
        return;
    }
    c.Sync_within();
    tavro::Xdata_write(c.whole, address, value);
    c.Reload();
}

// A push that overflows reports: the general path.
template <bool T>
inline void Stack_push(Quiet_context<T>& c, std::uint8_t value) {
    Machine_state& m = c.m;
    const auto sp = static_cast<std::uint8_t>(m.SP + 1);
    if (m.Timer2 ? sp == 0x00 : sp >= 0x80) [[unlikely]] {
        c.Sync_within();
        tavro::Stack_push(c.whole, value);
        c.Reload();
        return;
    }
    m.SP = sp;
    Write_indirect(c, sp, value);
    m.Stack_mark[sp] = Stack_pushed;
}

// A handler that only the general path has, run from a stretch.
template <Opcode_handler H, class C>
void Whole_step(C& c) {
    c.Sync_within();
    H(c.whole);
    c.Reload();
}

template <class C>
using Handler_of = void (*)(C&);

template <class C, Opcode_handler H>
constexpr Handler_of<C> General_only() {
    if constexpr (std::is_same_v<C, Simulator>) {
        return H;
    } else {
        return &Whole_step<H, C>;
    }
}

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
template <class C>
inline std::uint8_t Read_stack(C& sim, std::uint8_t address) {
    return sim.m.Timer2 ? Read_indirect(sim, address) : Read_direct(sim, address);
}

template <class C>
inline std::uint8_t Read_latched(C& sim, std::uint8_t address) {
    sim.m.Read_latch = true;
    return Read_direct(sim, address);
}

template <class C>
inline std::uint8_t Read_pins(C& sim, std::uint8_t address) {
    sim.m.Read_latch = false;
    return Read_direct(sim, address);
}

template <class C>
inline bool Bit_value(C& sim, std::uint8_t bit) {
    return (Read_direct(sim, Bit_byte_address(bit)) & Bit_mask(bit)) != 0;
}

inline std::uint16_t Rel_target(std::uint16_t next, std::uint8_t rel) {
    return static_cast<std::uint16_t>(next + static_cast<std::int8_t>(rel));
}

template <class C>
inline void Jump_if(C& sim, bool condition, std::uint8_t rel) {
    if (condition) Pc(sim) = Rel_target(Pc(sim), rel);
}

inline void Set_flags(Machine_state& m, const Alu_result& r) {
    m.CY = r.cy;
    m.AC = r.ac;
    m.OV = r.ov;
    m.ACC = r.value;
}

// ---- operations of the A,<src> shapes -----------------------------------

// They leave ACC's parity and write mark to the handler (Acc_written).
void Add(Machine_state& m, std::uint8_t x) { Set_flags(m, Alu_add(m.ACC, x, 0)); }
void Addc(Machine_state& m, std::uint8_t x) { Set_flags(m, Alu_add(m.ACC, x, m.CY)); }
void Subb(Machine_state& m, std::uint8_t x) { Set_flags(m, Alu_subb(m.ACC, x, m.CY)); }
void Anl(Machine_state& m, std::uint8_t x) { m.ACC &= x; }
void Orl(Machine_state& m, std::uint8_t x) { m.ACC |= x; }
void Xrl(Machine_state& m, std::uint8_t x) { m.ACC ^= x; }

using Acc_operation = void (*)(Machine_state&, std::uint8_t);

template <Acc_operation F, class C>
void Op_A_imm(C& sim) {
    F(sim.m, Fetch(sim));
    Acc_written(sim);
}

template <Acc_operation F, class C>
void Op_A_direct(C& sim) {
    const std::uint8_t address = Fetch(sim);
    F(sim.m, Read_pins(sim, address));
    Acc_written(sim);
}

template <Acc_operation F, int I, class C>
void Op_A_ind(C& sim) {
    const std::uint8_t address = Ri<I>(sim.m);
    if (Indirect_reaches(sim.m, address)) {
        F(sim.m, Read_indirect(sim, address));
        Acc_written(sim);
    }
}

template <Acc_operation F, int N, class C>
void Op_A_Rn(C& sim) {
    F(sim.m, Reg(sim.m, N));
    Acc_written(sim);
}

// ---- the logic operations on a direct byte ----------------------------------

constexpr std::uint8_t And_byte(std::uint8_t a, std::uint8_t b) { return a & b; }
constexpr std::uint8_t Or_byte(std::uint8_t a, std::uint8_t b) { return a | b; }
constexpr std::uint8_t Xor_byte(std::uint8_t a, std::uint8_t b) { return a ^ b; }

using Byte_operation = std::uint8_t (*)(std::uint8_t, std::uint8_t);

template <Byte_operation F, class C>
void Op_direct_A(C& sim) {
    const std::uint8_t address = Fetch(sim);
    Write_direct(sim, address, F(Read_latched(sim, address), sim.m.ACC));
}

template <Byte_operation F, class C>
void Op_direct_imm(C& sim) {
    const std::uint8_t address = Fetch(sim);
    const std::uint8_t data = Fetch(sim);
    Write_direct(sim, address, F(Read_latched(sim, address), data));
}

// ---- data transfer ----------------------------------------------------------

template <class C>
void Nop(C&) {}

template <class C>
void Mov_A_imm(C& sim) {
    Set_acc(sim, Fetch(sim));
}

template <class C>
void Mov_A_direct(C& sim) {
    const std::uint8_t address = Fetch(sim);
    Set_acc(sim, Read_pins(sim, address));
}

template <int I, class C>
void Mov_A_ind(C& sim) {
    const std::uint8_t address = Ri<I>(sim.m);
    Set_acc(sim, Indirect_reaches(sim.m, address) ? Read_indirect(sim, address) : 0xFF);
}

template <int N, class C>
void Mov_A_Rn(C& sim) {
    Set_acc(sim, Reg(sim.m, N));
}

template <class C>
void Mov_direct_A(C& sim) {
    Write_direct(sim, Fetch(sim), sim.m.ACC);
}

template <int I, class C>
void Mov_ind_A(C& sim) {
    const std::uint8_t address = Ri<I>(sim.m);
    if (Indirect_reaches(sim.m, address)) Write_indirect(sim, address, sim.m.ACC);
}

template <int N, class C>
void Mov_Rn_A(C& sim) {
    Set_reg(sim.m, N, sim.m.ACC);
}

template <class C>
void Mov_direct_imm(C& sim) {
    const std::uint8_t address = Fetch(sim);
    Write_direct(sim, address, Fetch(sim));
}

template <int I, class C>
void Mov_ind_imm(C& sim) {
    const std::uint8_t address = Ri<I>(sim.m);
    if (Indirect_reaches(sim.m, address)) {
        Write_indirect(sim, address, Fetch(sim));
    } else {
        ++Pc(sim);  // the data byte is skipped unread
    }
}

template <int N, class C>
void Mov_Rn_imm(C& sim) {
    Set_reg(sim.m, N, Fetch(sim));
}

// MOV direct,direct: the source comes first in the instruction bytes.
template <class C>
void Mov_direct_direct(C& sim) {
    const std::uint8_t source = Fetch(sim);
    const std::uint8_t destination = Fetch(sim);
    Write_direct(sim, destination, Read_pins(sim, source));
}

// The IRAM source is read directly: no read mark.
template <int I, class C>
void Mov_direct_ind(C& sim) {
    const std::uint8_t address = Fetch(sim);
    const std::uint8_t source = Ri<I>(sim.m);
    if (Indirect_reaches(sim.m, source)) Write_direct(sim, address, sim.m.Iram[source]);
}

template <int N, class C>
void Mov_direct_Rn(C& sim) {
    Write_direct(sim, Fetch(sim), Reg(sim.m, N));
}

template <int I, class C>
void Mov_ind_direct(C& sim) {
    const std::uint8_t address = Fetch(sim);
    sim.m.Read_latch = false;
    const std::uint8_t destination = Ri<I>(sim.m);
    if (Indirect_reaches(sim.m, destination))
        Write_indirect(sim, destination, Read_direct(sim, address));
}

template <int N, class C>
void Mov_Rn_direct(C& sim) {
    const std::uint8_t address = Fetch(sim);
    Set_reg(sim.m, N, Read_pins(sim, address));
}

template <class C>
void Mov_DPTR_imm16(C& sim) {
    const std::uint8_t high = Fetch(sim);
    const std::uint8_t low = Fetch(sim);
    sim.m.DPTR = static_cast<std::uint16_t>(high << 8 | low);
}

template <class C>
void Movc_A_A_PC(C& sim) {
    Set_acc(sim, Code_read(sim, static_cast<std::uint16_t>(sim.m.ACC + Pc(sim))));
}

template <class C>
void Movc_A_A_DPTR(C& sim) {
    Set_acc(sim, Code_read(sim, static_cast<std::uint16_t>(sim.m.ACC + sim.m.DPTR)));
}

// MOVX through R0/R1 takes the high byte from P2, or 00 with 256 bytes.
template <int I, class C>
inline std::uint16_t Xdata_address(C& sim) {
    const unsigned high = sim.s.Xdata_size == Xdata_kind::Size_256 ? 0 : sim.m.Port_latch[2];
    return static_cast<std::uint16_t>(high << 8 | Ri<I>(sim.m));
}

// P0 carries the address and data of every MOVX and is left at FF.
template <class C>
void Movx_A_DPTR(C& sim) {
    Set_acc(sim, Xdata_read(sim, sim.m.DPTR));
    sim.m.Port_latch[0] = 0xFF;
}

template <int I, class C>
void Movx_A_ind(C& sim) {
    Set_acc(sim, Xdata_read(sim, Xdata_address<I>(sim)));
    sim.m.Port_latch[0] = 0xFF;
}

template <class C>
void Movx_DPTR_A(C& sim) {
    Xdata_write(sim, sim.m.DPTR, sim.m.ACC);
    sim.m.Port_latch[0] = 0xFF;
}

template <int I, class C>
void Movx_ind_A(C& sim) {
    Xdata_write(sim, Xdata_address<I>(sim), sim.m.ACC);
    sim.m.Port_latch[0] = 0xFF;
}

template <class C>
void Push_direct(C& sim) {
    const std::uint8_t address = Fetch(sim);
    Stack_push(sim, Read_pins(sim, address));
}

// POP reads whatever SP names, SFRs included, and never reports on SP.
template <class C>
void Pop_direct(C& sim) {
    const std::uint8_t address = Fetch(sim);
    Write_direct(sim, address, Read_stack(sim, sim.m.SP));
    --sim.m.SP;
}

template <class C>
void Xch_A_direct(C& sim) {
    const std::uint8_t address = Fetch(sim);
    const std::uint8_t v = Read_latched(sim, address);
    Write_direct(sim, address, sim.m.ACC);
    Set_acc(sim, v);
}

template <int I, class C>
void Xch_A_ind(C& sim) {
    const std::uint8_t address = Ri<I>(sim.m);
    if (Indirect_reaches(sim.m, address)) {
        const std::uint8_t v = Read_indirect(sim, address);
        Write_indirect(sim, address, sim.m.ACC);
        Set_acc(sim, v);
    }
}

template <int N, class C>
void Xch_A_Rn(C& sim) {
    const std::uint8_t v = Reg(sim.m, N);
    Set_reg(sim.m, N, sim.m.ACC);
    Set_acc(sim, v);
}

template <int I, class C>
void Xchd_A_ind(C& sim) {
    const std::uint8_t address = Ri<I>(sim.m);
    const bool reaches = Indirect_reaches(sim.m, address);
    const std::uint8_t v = reaches ? Read_indirect(sim, address) : 0xFF;
    const std::uint8_t a = sim.m.ACC;
    Set_acc(sim, (a & 0xF0) | (v & 0x0F));
    if (reaches) Write_indirect(sim, address, (v & 0xF0) | (a & 0x0F));
}

// ---- bit instructions ------------------------------------------------------

template <class C>
void Clr_C(C& sim) {
    sim.m.CY = 0;
}

template <class C>
void Setb_C(C& sim) {
    sim.m.CY = 1;
}

template <class C>
void Cpl_C(C& sim) {
    sim.m.CY ^= 1;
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

template <Bit_change F, class C>
void Op_bit(C& sim) {
    const std::uint8_t bit = Fetch(sim);
    const std::uint8_t address = Bit_byte_address(bit);
    const std::uint8_t byte = Read_latched(sim, address);
    Write_direct(sim, address, F(byte, Bit_mask(bit), sim.m.CY));
}

template <class C>
void Mov_C_bit(C& sim) {
    const std::uint8_t bit = Fetch(sim);
    sim.m.Read_latch = false;
    sim.m.CY = Bit_value(sim, bit);
}

template <class C>
void Anl_C_bit(C& sim) {
    const std::uint8_t bit = Fetch(sim);
    sim.m.Read_latch = false;
    if (!Bit_value(sim, bit)) sim.m.CY = 0;
}

template <class C>
void Anl_C_not_bit(C& sim) {
    const std::uint8_t bit = Fetch(sim);
    sim.m.Read_latch = false;
    if (Bit_value(sim, bit)) sim.m.CY = 0;
}

template <class C>
void Orl_C_bit(C& sim) {
    const std::uint8_t bit = Fetch(sim);
    sim.m.Read_latch = false;
    if (Bit_value(sim, bit)) sim.m.CY = 1;
}

template <class C>
void Orl_C_not_bit(C& sim) {
    const std::uint8_t bit = Fetch(sim);
    sim.m.Read_latch = false;
    if (!Bit_value(sim, bit)) sim.m.CY = 1;
}

void Illegal(Simulator& sim) {
    sim.run.Show_speed = 0;
    Report_stop_or_continue(sim, Report{"Illegal Instruction.", {}, Report_kind::Plain, true});
}

// ---- arithmetic ------------------------------------------------------------

template <int Delta, class C>
void Inc_dec_A(C& sim) {
    Set_acc(sim, static_cast<std::uint8_t>(sim.m.ACC + Delta));
}

template <int Delta, class C>
void Inc_dec_direct(C& sim) {
    const std::uint8_t address = Fetch(sim);
    if (address == Acc_address) {
        Set_acc(sim, static_cast<std::uint8_t>(sim.m.ACC + Delta));
    } else {
        const std::uint8_t v = Read_latched(sim, address);
        Write_direct(sim, address, static_cast<std::uint8_t>(v + Delta));
    }
}

template <int Delta, int I, class C>
void Inc_dec_ind(C& sim) {
    const std::uint8_t address = Ri<I>(sim.m);
    if (Indirect_reaches(sim.m, address)) {
        sim.m.Iram[address] = static_cast<std::uint8_t>(sim.m.Iram[address] + Delta);
        sim.m.Stack_mark[address] = Stack_plain;
    }
}

template <int Delta, int N, class C>
void Inc_dec_Rn(C& sim) {
    Set_reg(sim.m, N, static_cast<std::uint8_t>(Reg(sim.m, N) + Delta));
}

template <class C>
void Inc_DPTR(C& sim) {
    ++sim.m.DPTR;
}

template <class C>
void Mul_AB(C& sim) {
    const Mul_result r = Alu_mul(sim.m.ACC, sim.m.B);
    Set_acc(sim, r.acc);
    Write_direct(sim, B_address, r.b);
    sim.m.CY = 0;
    sim.m.OV = r.ov;
}

template <class C>
void Div_AB(C& sim) {
    const Mul_result r = Alu_div(sim.m.ACC, sim.m.B);
    Set_acc(sim, r.acc);
    Write_direct(sim, B_address, r.b);
    sim.m.CY = 0;
    sim.m.OV = r.ov;
}

template <class C>
void Da_A(C& sim) {
    const Decimal_result r = Alu_decimal_adjust(sim.m.ACC, sim.m.AC, sim.m.CY);
    sim.m.CY = r.cy;
    Set_acc(sim, r.value);
}

template <class C>
void Clr_A(C& sim) {
    Set_acc(sim, 0x00);
}

template <class C>
void Cpl_A(C& sim) {
    Set_acc(sim, static_cast<std::uint8_t>(~sim.m.ACC));
}

// A rotation keeps the count of one bits, so P is left as it is, also
// when a PSW write made it differ from ACC's parity.
template <class C>
inline void Rotate_acc(C& sim, std::uint8_t value) {
    sim.m.ACC = value;
    Note_direct_write(sim, Acc_address);
}

template <class C>
void Rl_A(C& sim) {
    const std::uint8_t a = sim.m.ACC;
    Rotate_acc(sim, static_cast<std::uint8_t>(a << 1 | a >> 7));
}

template <class C>
void Rr_A(C& sim) {
    const std::uint8_t a = sim.m.ACC;
    Rotate_acc(sim, static_cast<std::uint8_t>(a >> 1 | a << 7));
}

template <class C>
void Rlc_A(C& sim) {
    const std::uint8_t a = sim.m.ACC;
    const std::uint8_t cy = sim.m.CY;
    sim.m.CY = a >> 7;
    Set_acc(sim, static_cast<std::uint8_t>(a << 1 | cy));
}

template <class C>
void Rrc_A(C& sim) {
    const std::uint8_t a = sim.m.ACC;
    const std::uint8_t cy = sim.m.CY;
    sim.m.CY = a & 1;
    Set_acc(sim, static_cast<std::uint8_t>(a >> 1 | cy << 7));
}

template <class C>
void Swap_A(C& sim) {
    const std::uint8_t a = sim.m.ACC;
    Set_acc(sim, static_cast<std::uint8_t>(a << 4 | a >> 4));
}

// ---- jumps -----------------------------------------------------------------

// The 2 KB page is that of the address after the instruction.
template <int Page, class C>
inline std::uint16_t Absolute_target(C& sim) {
    const std::uint8_t low = Fetch(sim);
    return static_cast<std::uint16_t>((Pc(sim) & 0xF800) | Page << 8 | low);
}

template <class C>
inline std::uint16_t Long_target(C& sim) {
    const std::uint8_t high = Fetch(sim);
    const std::uint8_t low = Fetch(sim);
    return static_cast<std::uint16_t>(high << 8 | low);
}

template <int Page, class C>
void Ajmp(C& sim) {
    Pc(sim) = Absolute_target<Page>(sim);
}

template <class C>
void Ljmp(C& sim) {
    Pc(sim) = Long_target(sim);
}

template <class C>
void Sjmp_rel(C& sim) {
    const std::uint8_t rel = Fetch(sim);
    Pc(sim) = Rel_target(Pc(sim), rel);
}

template <class C>
void Jmp_A_DPTR(C& sim) {
    Pc(sim) = static_cast<std::uint16_t>(sim.m.ACC + sim.m.DPTR);
}

using Jump_condition = bool (*)(const Machine_state&);

constexpr bool Acc_zero(const Machine_state& m) { return m.ACC == 0; }
constexpr bool Acc_not_zero(const Machine_state& m) { return m.ACC != 0; }
constexpr bool Carry_set(const Machine_state& m) { return m.CY != 0; }
constexpr bool Carry_clear(const Machine_state& m) { return m.CY == 0; }

template <Jump_condition F, class C>
void Op_jump_rel(C& sim) {
    const std::uint8_t rel = Fetch(sim);
    Jump_if(sim, F(sim.m), rel);
}

template <bool When_set, class C>
void Jb_bit_rel(C& sim) {
    const std::uint8_t bit = Fetch(sim);
    const std::uint8_t rel = Fetch(sim);
    sim.m.Read_latch = false;
    Jump_if(sim, Bit_value(sim, bit) == When_set, rel);
}

template <class C>
void Jbc_bit_rel(C& sim) {
    const std::uint8_t bit = Fetch(sim);
    const std::uint8_t rel = Fetch(sim);
    const std::uint8_t address = Bit_byte_address(bit);
    const std::uint8_t byte = Read_latched(sim, address);
    if (byte & Bit_mask(bit)) {
        Write_direct(sim, address, byte & ~Bit_mask(bit));
        Pc(sim) = Rel_target(Pc(sim), rel);
    }
}

template <class C>
inline void Compare_jump(C& sim, std::uint8_t v, std::uint8_t data, std::uint8_t rel) {
    sim.m.CY = v < data;
    Jump_if(sim, v != data, rel);
}

template <class C>
void Cjne_A_imm_rel(C& sim) {
    const std::uint8_t data = Fetch(sim);
    const std::uint8_t rel = Fetch(sim);
    Compare_jump(sim, sim.m.ACC, data, rel);
}

template <class C>
void Cjne_A_direct_rel(C& sim) {
    const std::uint8_t address = Fetch(sim);
    const std::uint8_t rel = Fetch(sim);
    Compare_jump(sim, sim.m.ACC, Read_pins(sim, address), rel);
}

template <int I, class C>
void Cjne_ind_imm_rel(C& sim) {
    const std::uint8_t data = Fetch(sim);
    const std::uint8_t rel = Fetch(sim);
    const std::uint8_t address = Ri<I>(sim.m);
    Compare_jump(sim, Indirect_reaches(sim.m, address) ? Read_indirect(sim, address) : 0xFF,
                 data, rel);
}

template <int N, class C>
void Cjne_Rn_imm_rel(C& sim) {
    const std::uint8_t data = Fetch(sim);
    const std::uint8_t rel = Fetch(sim);
    Compare_jump(sim, Reg(sim.m, N), data, rel);
}

template <int N, class C>
void Djnz_Rn_rel(C& sim) {
    const std::uint8_t rel = Fetch(sim);
    const std::uint8_t v = static_cast<std::uint8_t>(Reg(sim.m, N) - 1);
    Set_reg(sim.m, N, v);
    Jump_if(sim, v != 0, rel);
}

template <class C>
void Djnz_direct_rel(C& sim) {
    const std::uint8_t address = Fetch(sim);
    const std::uint8_t rel = Fetch(sim);
    const std::uint8_t v = static_cast<std::uint8_t>(Read_latched(sim, address) - 1);
    Write_direct(sim, address, v);
    Jump_if(sim, v != 0, rel);
}

// ---- calls and returns -------------------------------------------------------

void Call(Simulator& sim, std::uint16_t target) {
    const std::uint16_t return_address = Pc(sim);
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
    Pc(sim) = target;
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
}

// RETI in a stretch, where the general one would neither report nor show
// anything: a return to a recorded entry, the stack bytes in IRAM below 80.
template <class C>
void Quiet_reti(C& c) {
    Machine_state& m = c.m;
    if (!c.s.Fast_flag || !c.s.Nesting_on || m.SP == 0 || m.SP >= 0x80 || m.last_nesting == 0)
        return Whole_step<&Reti>(c);
    const Popped popped = Classify_pop(m);
    if (popped == Popped::Jump) return Whole_step<&Reti>(c);
    const int k = Returning_entry(m, popped);
    if (m.Nesting_table[static_cast<std::size_t>(k)].kind != Nesting_call) Pop_level(m);
    m.last_nesting = static_cast<std::uint16_t>(k - 1);
    m.Reti_guard = true;
    const std::uint8_t high = Read_stack(c, m.SP);
    --m.SP;
    const std::uint8_t low = Read_stack(c, m.SP);
    --m.SP;
    c.pc = static_cast<std::uint16_t>(high << 8 | low);
}

template <class C>
constexpr Handler_of<C> Reti_handler() {
    if constexpr (std::is_same_v<C, Simulator>) {
        return &Reti;
    } else {
        return &Quiet_reti<C>;
    }
}

// ---- the table -------------------------------------------------------------

using Fields = std::array<Operand_field, 2>;
using enum Operand_field;

// One row places a handler family: count opcodes from first, stride apart
// (AJMP and ACALL pages are 20 hex apart), with its cycles and its assembler
// form: the prefix, the operand fields in the order of their bytes (the
// length follows from them) and the suffix. A '%' in a text becomes the
// member's index, the register's digit. The rows are written once for both
// contexts.
template <class C>
struct Opcode_row {
    std::uint8_t first;
    std::uint8_t count;
    std::uint8_t stride;
    std::array<Handler_of<C>, 8> handlers;
    std::string_view prefix;
    Fields fields;
    std::string_view suffix;
    std::uint8_t cycles;
    std::string_view head = {};  // before the prefix: a group's shared text
};

constexpr std::size_t Max_prefix = 15;
constexpr std::size_t Max_suffix = 4;

template <class C>
struct Opcode_entry {
    Handler_of<C> handler = nullptr;
    bool placed = false;  // sanitizer builds cannot compare handlers with nullptr in constexpr
    Fields fields{};
    std::uint8_t cycles = 0;
    std::uint8_t prefix_length = 0;
    std::uint8_t suffix_length = 0;
    char prefix[Max_prefix + 1]{};
    char suffix[Max_suffix + 1]{};
};

template <class C>
constexpr std::array<Handler_of<C>, 8> One(Handler_of<C> h) {
    return {h};
}

// Family<8>([](auto n) { return &Mov_A_Rn<n, C>; }) instantiates the handler
// for registers 0..7; n arrives as an integral_constant.
template <int Count, typename Make>
constexpr auto Family(Make make) {
    using H = decltype(make(std::integral_constant<int, 0>{}));
    return [&]<int... K>(std::integer_sequence<int, K...>) {
        return std::array<H, 8>{make(std::integral_constant<int, K>{})...};
    }(std::make_integer_sequence<int, Count>{});
}

template <class C>
constexpr Opcode_row<C> Rows8(std::uint8_t first, std::array<Handler_of<C>, 8> h,
                              std::string_view prefix, Fields fields, std::string_view suffix,
                              std::uint8_t cycles) {
    return {first, 8, 1, h, prefix, fields, suffix, cycles};
}
template <class C>
constexpr Opcode_row<C> Rows2(std::uint8_t first, std::array<Handler_of<C>, 8> h,
                              std::string_view prefix, Fields fields, std::string_view suffix,
                              std::uint8_t cycles) {
    return {first, 2, 1, h, prefix, fields, suffix, cycles};
}
template <class C>
constexpr Opcode_row<C> Pages(std::uint8_t first, std::array<Handler_of<C>, 8> h,
                              std::string_view prefix, Fields fields, std::string_view suffix,
                              std::uint8_t cycles) {
    return {first, 8, 0x20, h, prefix, fields, suffix, cycles};
}
template <class C>
constexpr Opcode_row<C> Row(std::uint8_t opcode, Handler_of<C> h, std::string_view prefix,
                            Fields fields, std::string_view suffix, std::uint8_t cycles) {
    return {opcode, 1, 1, One<C>(h), prefix, fields, suffix, cycles};
}

// A row of a group whose prefixes share their head.
template <class C>
constexpr Opcode_row<C> Headed(std::string_view head, Opcode_row<C> row) {
    row.head = head;
    return row;
}

// The A,<src> arithmetic and logic group: #data, direct, @Ri, Rn at
// base+4, +5, +6..7, +8..F; head is the mnemonic with "A,".
template <class C, Acc_operation F>
constexpr std::array<Opcode_row<C>, 4> Acc_group(std::uint8_t base, std::string_view head) {
    return {Headed(head, Row<C>(base + 4, &Op_A_imm<F, C>, "#", {Immediate}, "", 1)),
            Headed(head, Row<C>(base + 5, &Op_A_direct<F, C>, "", {Direct}, "", 1)),
            Headed(head, Rows2<C>(base + 6, Family<2>([](auto i) { return &Op_A_ind<F, i, C>; }),
                                  "@R%", {}, "", 1)),
            Headed(head, Rows8<C>(base + 8, Family<8>([](auto n) { return &Op_A_Rn<F, n, C>; }),
                                  "R%", {}, "", 1))};
}

// INC and DEC: A, direct, @Ri, Rn at base+4, +5, +6..7, +8..F; the text of
// A is the group's own ("INC   A " keeps its trailing blank).
template <class C, int Delta>
constexpr std::array<Opcode_row<C>, 4> Inc_dec_group(std::uint8_t base, std::string_view head,
                                                     std::string_view acc) {
    return {Headed(head, Row<C>(base + 4, &Inc_dec_A<Delta, C>, acc, {}, "", 1)),
            Headed(head, Row<C>(base + 5, &Inc_dec_direct<Delta, C>, "", {Direct}, "", 1)),
            Headed(head, Rows2<C>(base + 6,
                                  Family<2>([](auto i) { return &Inc_dec_ind<Delta, i, C>; }),
                                  "@R%", {}, "", 1)),
            Headed(head, Rows8<C>(base + 8,
                                  Family<8>([](auto n) { return &Inc_dec_Rn<Delta, n, C>; }),
                                  "R%", {}, "", 1))};
}

template <class C>
constexpr Opcode_row<C> Opcode_rows[] = {
    // flow of control
    Pages<C>(0x01, Family<8>([](auto p) { return &Ajmp<p, C>; }), "AJMP  ", {Addr11}, "", 2),
    Pages<C>(0x11, Family<8>([](auto p) { return General_only<C, &Acall<p>>(); }),
             "ACALL ", {Addr11}, "", 2),
    Row<C>(0x02, &Ljmp<C>, "LJMP  ", {Addr16}, "", 2),
    Row<C>(0x12, General_only<C, &Lcall>(), "LCALL ", {Addr16}, "", 2),
    Row<C>(0x22, General_only<C, &Ret>(), "RET   ", {}, "", 2),
    Row<C>(0x32, Reti_handler<C>(), "RETI  ", {}, "", 2),
    Row<C>(0x80, &Sjmp_rel<C>, "SJMP  ", {Rel}, "", 2),
    Row<C>(0x73, &Jmp_A_DPTR<C>, "JMP   @A+DPTR", {}, "", 2),
    Row<C>(0x60, &Op_jump_rel<Acc_zero, C>, "JZ    ", {Rel}, "", 2),
    Row<C>(0x70, &Op_jump_rel<Acc_not_zero, C>, "JNZ   ", {Rel}, "", 2),
    Row<C>(0x40, &Op_jump_rel<Carry_set, C>, "JC    ", {Rel}, "", 2),
    Row<C>(0x50, &Op_jump_rel<Carry_clear, C>, "JNC   ", {Rel}, "", 2),
    Row<C>(0x20, &Jb_bit_rel<true, C>, "JB    ", {Bit, Rel}, ",", 2),
    Row<C>(0x30, &Jb_bit_rel<false, C>, "JNB   ", {Bit, Rel}, ",", 2),
    Row<C>(0x10, &Jbc_bit_rel<C>, "JBC   ", {Bit, Rel}, ",", 2),
    Row<C>(0xB4, &Cjne_A_imm_rel<C>, "CJNE  A,#", {Immediate, Rel}, ",", 2),
    Row<C>(0xB5, &Cjne_A_direct_rel<C>, "CJNE  A,", {Direct, Rel}, ",", 2),
    Rows2<C>(0xB6, Family<2>([](auto i) { return &Cjne_ind_imm_rel<i, C>; }),
             "CJNE@R%,#", {Immediate, Rel}, ",", 2),  // no blank after CJNE
    Rows8<C>(0xB8, Family<8>([](auto n) { return &Cjne_Rn_imm_rel<n, C>; }),
             "CJNE R%,#", {Immediate, Rel}, ",", 2),  // one blank, not two
    Rows8<C>(0xD8, Family<8>([](auto n) { return &Djnz_Rn_rel<n, C>; }),
             "DJNZ  R%,", {Rel}, "", 2),
    Row<C>(0xD5, &Djnz_direct_rel<C>, "DJNZ ", {Direct, Rel}, ",", 2),  // one blank, not two

    // data transfer
    Row<C>(0x00, &Nop<C>, "NOP   ", {}, "", 1),
    Row<C>(0x74, &Mov_A_imm<C>, "MOV   A,#", {Immediate}, "", 1),
    Row<C>(0xE5, &Mov_A_direct<C>, "MOV   A,", {Direct}, "", 1),
    Rows2<C>(0xE6, Family<2>([](auto i) { return &Mov_A_ind<i, C>; }), "MOV   A,@R%", {}, "", 1),
    Rows8<C>(0xE8, Family<8>([](auto n) { return &Mov_A_Rn<n, C>; }), "MOV   A,R%", {}, "", 1),
    Row<C>(0xF5, &Mov_direct_A<C>, "MOV   ", {Direct}, ",A", 1),
    Rows2<C>(0xF6, Family<2>([](auto i) { return &Mov_ind_A<i, C>; }), "MOV   @R%,A", {}, "", 1),
    Rows8<C>(0xF8, Family<8>([](auto n) { return &Mov_Rn_A<n, C>; }), "MOV   R%,A", {}, "", 1),
    Row<C>(0x75, &Mov_direct_imm<C>, "MOV   ", {Direct, Immediate}, ",#", 2),
    Rows2<C>(0x76, Family<2>([](auto i) { return &Mov_ind_imm<i, C>; }),
             "MOV   @R%,#", {Immediate}, "", 1),
    Rows8<C>(0x78, Family<8>([](auto n) { return &Mov_Rn_imm<n, C>; }),
             "MOV   R%,#", {Immediate}, "", 1),
    Row<C>(0x85, &Mov_direct_direct<C>, "MOV   ", {Direct_source, Direct}, ",", 2),
    Rows2<C>(0x86, Family<2>([](auto i) { return &Mov_direct_ind<i, C>; }),
             "MOV   ", {Direct}, ",@R%", 2),
    Rows8<C>(0x88, Family<8>([](auto n) { return &Mov_direct_Rn<n, C>; }),
             "MOV   ", {Direct}, ",R%", 2),
    Rows2<C>(0xA6, Family<2>([](auto i) { return &Mov_ind_direct<i, C>; }),
             "MOV   @R%,", {Direct}, "", 2),
    Rows8<C>(0xA8, Family<8>([](auto n) { return &Mov_Rn_direct<n, C>; }),
             "MOV   R%,", {Direct}, "", 2),
    Row<C>(0x90, &Mov_DPTR_imm16<C>, "MOV   DPTR,#", {Immediate16}, "", 2),
    Row<C>(0x83, &Movc_A_A_PC<C>, "MOVC  A,@A+PC", {}, "", 2),
    Row<C>(0x93, &Movc_A_A_DPTR<C>, "MOVC  A,@A+DPTR", {}, "", 2),
    Row<C>(0xE0, &Movx_A_DPTR<C>, "MOVX  A,@DPTR", {}, "", 2),
    Rows2<C>(0xE2, Family<2>([](auto i) { return &Movx_A_ind<i, C>; }), "MOVX  A,@R%", {}, "", 2),
    Row<C>(0xF0, &Movx_DPTR_A<C>, "MOVX  @DPTR,A", {}, "", 2),
    Rows2<C>(0xF2, Family<2>([](auto i) { return &Movx_ind_A<i, C>; }), "MOVX  @R%,A", {}, "", 2),
    Row<C>(0xC0, &Push_direct<C>, "PUSH  ", {Direct}, "", 2),
    Row<C>(0xD0, &Pop_direct<C>, "POP   ", {Direct}, "", 2),
    Row<C>(0xC5, &Xch_A_direct<C>, "XCH   A,", {Direct}, "", 1),
    Rows2<C>(0xC6, Family<2>([](auto i) { return &Xch_A_ind<i, C>; }), "XCH   A,@R%", {}, "", 1),
    Rows8<C>(0xC8, Family<8>([](auto n) { return &Xch_A_Rn<n, C>; }), "XCH   A,R%", {}, "", 1),
    Rows2<C>(0xD6, Family<2>([](auto i) { return &Xchd_A_ind<i, C>; }), "XCHD  A,@R%", {}, "", 1),

    // bits
    Row<C>(0xC3, &Clr_C<C>, "CLR   C", {}, "", 1),
    Row<C>(0xD3, &Setb_C<C>, "SETB  C", {}, "", 1),
    Row<C>(0xB3, &Cpl_C<C>, "CPL   C", {}, "", 1),
    Row<C>(0xC2, &Op_bit<Clear_bit, C>, "CLR   ", {Bit}, "", 1),
    Row<C>(0xD2, &Op_bit<Set_bit, C>, "SETB  ", {Bit}, "", 1),
    Row<C>(0xB2, &Op_bit<Invert_bit, C>, "CPL   ", {Bit}, "", 1),
    Row<C>(0x92, &Op_bit<Carry_to_bit, C>, "MOV   ", {Bit}, ",C", 2),
    Row<C>(0xA2, &Mov_C_bit<C>, "MOV   C,", {Bit}, "", 1),
    Row<C>(0x82, &Anl_C_bit<C>, "ANL   C,", {Bit}, "", 2),
    Row<C>(0xB0, &Anl_C_not_bit<C>, "ANL   C,/", {Bit}, "", 2),
    Row<C>(0x72, &Orl_C_bit<C>, "ORL   C,", {Bit}, "", 2),
    Row<C>(0xA0, &Orl_C_not_bit<C>, "ORL   C,/", {Bit}, "", 2),
    Row<C>(0xA5, General_only<C, &Illegal>(), "????? ", {}, "", 1),

    // arithmetic and logic on bytes
    Row<C>(0xA3, &Inc_DPTR<C>, "INC   DPTR", {}, "", 2),
    Row<C>(0xA4, &Mul_AB<C>, "MUL   AB", {}, "", 4),
    Row<C>(0x84, &Div_AB<C>, "DIV   AB", {}, "", 4),
    Row<C>(0xD4, &Da_A<C>, "DA    A", {}, "", 1),
    Row<C>(0x52, &Op_direct_A<And_byte, C>, "ANL   ", {Direct}, ",A", 1),
    Row<C>(0x53, &Op_direct_imm<And_byte, C>, "ANL   ", {Direct, Immediate}, ",#", 2),
    Row<C>(0x42, &Op_direct_A<Or_byte, C>, "ORL   ", {Direct}, ",A", 1),
    Row<C>(0x43, &Op_direct_imm<Or_byte, C>, "ORL   ", {Direct, Immediate}, ",#", 2),
    Row<C>(0x62, &Op_direct_A<Xor_byte, C>, "XRL   ", {Direct}, ",A", 1),
    Row<C>(0x63, &Op_direct_imm<Xor_byte, C>, "XRL   ", {Direct, Immediate}, ",#", 2),
    Row<C>(0xE4, &Clr_A<C>, "CLR   A", {}, "", 1),
    Row<C>(0xF4, &Cpl_A<C>, "CPL   A", {}, "", 1),
    Row<C>(0x23, &Rl_A<C>, "RL    A", {}, "", 1),
    Row<C>(0x03, &Rr_A<C>, "RR    A", {}, "", 1),
    Row<C>(0x33, &Rlc_A<C>, "RLC   A", {}, "", 1),
    Row<C>(0x13, &Rrc_A<C>, "RRC   A", {}, "", 1),
    Row<C>(0xC4, &Swap_A<C>, "SWAP  A", {}, "", 1),
};

template <class C>
constexpr auto Add_rows = Acc_group<C, Add>(0x20, "ADD   A,");
template <class C>
constexpr auto Addc_rows = Acc_group<C, Addc>(0x30, "ADDC  A,");
template <class C>
constexpr auto Orl_rows = Acc_group<C, Orl>(0x40, "ORL   A,");
template <class C>
constexpr auto Anl_rows = Acc_group<C, Anl>(0x50, "ANL   A,");
template <class C>
constexpr auto Xrl_rows = Acc_group<C, Xrl>(0x60, "XRL   A,");
template <class C>
constexpr auto Subb_rows = Acc_group<C, Subb>(0x90, "SUBB  A,");
template <class C>
constexpr auto Inc_rows = Inc_dec_group<C, +1>(0x00, "INC   ", "A ");
template <class C>
constexpr auto Dec_rows = Inc_dec_group<C, -1>(0x10, "DEC   ", "A");

// Writes the texts one after the other, '%' as the digit; the length.
constexpr std::uint8_t Expand(std::string_view head, std::string_view text, int digit, char* out,
                              std::size_t room) {
    if (head.size() + text.size() > room) throw "an assembler text too long";
    std::uint8_t n = 0;
    for (const std::string_view part : {head, text})
        for (const char c : part) out[n++] = c == '%' ? static_cast<char>('0' + digit) : c;
    return n;
}

// The disassembler finds a second field one byte after the first and shows
// a source direct address after the field that follows it.
constexpr bool Fields_well_formed(const Fields& f) {
    if (f[0] == None) return f[1] == None;
    if (f[0] == Direct_source) return f[1] == Direct;
    return f[1] == None ||
           (Field_bytes(f[0]) == 1 && Field_bytes(f[1]) == 1 && f[1] != Direct_source);
}

template <class C, typename Rows>
constexpr void Place(std::array<Opcode_entry<C>, 256>& table, const Rows& rows) {
    for (const Opcode_row<C>& row : rows) {
        if (!Fields_well_formed(row.fields)) throw "operand fields the disassembler cannot show";
        for (int k = 0; k < row.count; ++k) {
            Opcode_entry<C>& e = table[(row.first + k * row.stride) & 0xFF];
            if (e.placed) throw "two handlers for one opcode";
            e.placed = true;
            e.handler = row.handlers[k];
            e.fields = row.fields;
            e.cycles = row.cycles;
            e.prefix_length = Expand(row.head, row.prefix, k, e.prefix, Max_prefix);
            e.suffix_length = Expand({}, row.suffix, k, e.suffix, Max_suffix);
        }
    }
}

template <class C>
constexpr std::array<Opcode_entry<C>, 256> Build_opcode_entries() {
    std::array<Opcode_entry<C>, 256> table{};
    Place<C>(table, Opcode_rows<C>);
    Place<C>(table, Add_rows<C>);
    Place<C>(table, Addc_rows<C>);
    Place<C>(table, Orl_rows<C>);
    Place<C>(table, Anl_rows<C>);
    Place<C>(table, Xrl_rows<C>);
    Place<C>(table, Subb_rows<C>);
    Place<C>(table, Inc_rows<C>);
    Place<C>(table, Dec_rows<C>);
    for (const Opcode_entry<C>& e : table)
        if (!e.placed) throw "an opcode without handler";
    return table;
}

constexpr std::array<Opcode_entry<Simulator>, 256> Opcode_entries =
    Build_opcode_entries<Simulator>();
// The same handlers over the context of a quiet stretch.
template <bool Timers>
constexpr std::array<Opcode_entry<Quiet_context<Timers>>, 256> Quiet_entries =
    Build_opcode_entries<Quiet_context<Timers>>();

template <typename T, typename Field>
constexpr std::array<T, 256> Column(Field field) {
    std::array<T, 256> out{};
    for (int op = 0; op < 256; ++op) out[op] = Opcode_entries[op].*field;
    return out;
}

constexpr std::array<Opcode_shape, 256> Shapes() {
    std::array<Opcode_shape, 256> out{};
    for (int op = 0; op < 256; ++op) {
        const Opcode_entry<Simulator>& e = Opcode_entries[op];
        out[op] = {std::string_view(e.prefix, e.prefix_length),
                   std::string_view(e.suffix, e.suffix_length), e.fields,
                   static_cast<std::uint8_t>(1 + Field_bytes(e.fields[0]) +
                                             Field_bytes(e.fields[1])),
                   e.cycles};
    }
    return out;
}

}  // namespace

constexpr std::array<Opcode_handler, 256> Opcode_table =
    Column<Opcode_handler>(&Opcode_entry<Simulator>::handler);
constexpr std::array<std::uint8_t, 256> Opcode_cycles = Column<std::uint8_t>(&Opcode_entry<Simulator>::cycles);
constexpr std::array<Opcode_shape, 256> Opcode_shapes = Shapes();

// ---- the quiet loop -----------------------------------------------------------

namespace {

// One label per opcode, each ending in a copy of the checks and the next
// fetch, so that every handler has its own indirect jump to the next one
// (better predicted than one shared jump) and is inlined at its label. The
// handlers run over a Quiet_context: PC, the cycle count, the CODE and
// direct-address marks and ACC's parity stay in locals, written back when
// the stretch ends or something out of line is to see them.
//
// What only a write raising Attention can change is read once: which timer
// counts, in which mode, and that no enabled request is pending (the caller
// checked that). Within the stretch a request can then only come from a
// timer overflow, so the interrupt check follows an overflow only; a request
// it leaves pending ends the stretch.
// Observed, in a copy of the loop of its own so that the loop without it
// pays nothing: Count increments the observer's per-address counter of each
// instruction (the waiting one's included) and logs the calls, returns,
// RETIs and JMP @A+DPTR if it has a flow log; Retis only logs the RETIs (a waveform without a
// profile needs no more).
enum class Watch { None, Retis, Count };

// After the instruction's handler, which ran whole and left the machine synced.
template <bool T>
[[gnu::always_inline]] inline void Log_flow(const Quiet_context<T>& c, Flow_log& log,
                                            std::uint8_t opcode, unsigned step) {
    log.entries[log.count++] = Flow_entry{
        static_cast<std::uint32_t>(c.Cycles()) - Opcode_entries[opcode].cycles, c.ipc, c.pc,
        static_cast<std::uint16_t>(step), opcode, c.m.SP, c.m.Level_top,
        c.m.Level_stack[c.m.Level_top]};
}

// Timer 0's request, the one a stretch raises, entered in place where the
// general entry would neither report nor show anything: the same pushes and
// marks, level, nesting record and two cycles (the timers, counted up to the
// entry, count them too). False leaves it to the general entry (another
// request, a priority or Reti_guard block, a stack reaching 80, a
// full nesting table, a display, a busy peripheral). Out of line, apart from
// the context, so that the loop keeps its registers.
[[gnu::noinline]] bool Quiet_timer0_entry(Simulator& sim, Timer_event& t, std::uint16_t pc) {
    Machine_state& m = sim.m;
    if (!(m.EA & m.ET0 & m.TF0) || m.Reti_guard || m.Attention || !sim.s.Fast_flag ||
        (m.Stretch_watch & Stretch_watch_overflow))
        return false;
    if (((m.IE0 & m.EX0) | (m.IE1 & m.EX1) | (m.TF1 & m.ET1) | ((m.RI | m.TI) & m.ES) |
         ((m.TF2 | m.EXF2) & m.ET2)) != 0)
        return false;
    const std::uint8_t level = m.PT0 ? 2 : 1;
    if (m.Level_stack[m.Level_top] >= level || m.Level_top >= 2) return false;
    // Both pushes below 80, where they leave direct-address marks; the
    // caller's mark is then the second's.
    if (m.SP >= 0x7E) return false;
    if (sim.s.Nesting_on && m.last_nesting >= Max_nesting) return false;
    if (Generators_armed(sim) || Peripherals_busy(sim)) return false;

    m.TF0 = 0;
    ++m.Level_top;
    m.Level_stack[m.Level_top] = level;
    // The two pushes, as Stack_push and Mark_return_address leave them.
    m.Iram[m.SP + 1] = static_cast<std::uint8_t>(pc & 0xFF);
    m.Iram[m.SP + 2] = static_cast<std::uint8_t>(pc >> 8);
    m.Stack_mark[m.SP + 1] = Stack_return_address;
    m.Stack_mark[m.SP + 2] = Stack_return_address;
    m.SP = static_cast<std::uint8_t>(m.SP + 2);
    Set_mark(m, Mark_direct_write, m.SP);
    Record_nesting(sim, pc, Source_timer0, level);
    if (Timer_gate_open(m, 0) && Count_timer(m.T0_mode, m.TL0, m.TH0, 2)) m.TF0 = 1;
    if (Timer_gate_open(m, 1) && Count_timer(m.T1_mode, m.TL1, m.TH1, 2)) {
        m.T1_overflow = true;
        m.TF1 = 1;
    }
    t.at += 2;
    return true;
}

// Aligned to a page so that where its hot labels fall in the instruction
// cache does not move with the size of the code linked before it.
template <bool Timers, Watch Observed>
[[gnu::flatten, gnu::aligned(4096)]] Quiet_result Quiet_loop(Simulator& sim, unsigned n, const std::uint8_t* stop_map,
                                         bool set_instruction_address, Step_observer observer) {
#define TAVRO_LABEL(K) &&op_##K,
    static constexpr void* labels[256] = {TAVRO_OPCODES(TAVRO_LABEL)};
#undef TAVRO_LABEL
    Machine_state& m = sim.m;
    Run_state& run = sim.run;
    m.Attention = 0;
    // Set only by RETI and by writes of IE and IP, which end the stretch: so
    // it is cleared for the first instruction and after each RETI only.
    m.Reti_guard = false;
    n = std::min(n, Clock_most_instructions);
    // The last instruction may be the one that polls: it ends the stretch
    // with the general step, and the clock counts the others.
    const bool polls = run.Poll_counter + n == unsigned(run.Poll_limit) + 1;
    const unsigned counted = n - unsigned(polls);
    Timer_event timer_event;
    Quiet_context<Timers> c(sim, set_instruction_address, stop_map, counted, &timer_event);
    unsigned done = 0;  // set on the way out

#define TAVRO_FETCH                              \
    c.ipc = c.pc;                                \
    c.code_mark = c.pc;                          \
    c.pc = static_cast<std::uint16_t>(c.pc + 1); \
    goto* labels[m.Code_memory[c.ipc]];

#define TAVRO_OBSERVE \
    if constexpr (Observed == Watch::Count) ++observer.counts[c.ipc];

// The instruction's start, once the handler is done, for the machine to see.
#define TAVRO_STARTED(K) c.start = c.Cycles() - Opcode_entries[K].cycles;

// One test of the clock for the end of the stretch and the next timer
// event; what it finds is handled at counted, out of the way.
#define TAVRO_AFTER(K)                                                  \
    c.clock += Clock_instruction;                                       \
    if (c.clock & Clock_due) [[unlikely]] {                             \
        TAVRO_STARTED(K)                                                \
        goto counted;                                                   \
    }                                                                   \
    if constexpr (Observed == Watch::Count) {                           \
        if (!c.attention) TAVRO_OBSERVE                                 \
    }                                                                   \
    if (c.stops[c.pc] != 0) [[unlikely]] {                              \
        TAVRO_STARTED(K)                                                \
        goto check;                                                     \
    }

fetch:
    TAVRO_FETCH

#define TAVRO_CASE(K)                                                  \
    op_##K : Quiet_entries<Timers>[K].handler(c);                      \
    c.clock += Quiet_entries<Timers>[K].cycles;                        \
    if constexpr (Observed == Watch::Count ? Is_flow_opcode(K) || K == 0x73 \
                                           : Observed == Watch::Retis && K == 0x32) { \
        if (observer.flows != nullptr) Log_flow(c, *observer.flows, K, c.Done(counted)); \
    }                                                                  \
    TAVRO_AFTER(K)                                                     \
    if constexpr (K == 0x32) m.Reti_guard = false;                     \
    TAVRO_FETCH
    TAVRO_OPCODES(TAVRO_CASE)
#undef TAVRO_CASE
#undef TAVRO_AFTER
#undef TAVRO_STARTED
#undef TAVRO_FETCH

counted: __attribute__((unused));
    // The instruction that raised Attention leaves its cycles to the general step.
    if (c.attention) {
        done = c.Done(counted) - 1;
        goto attention;
    }
    if (c.clock & Clock_cycle_due) {
        if (c.Count_timers()) goto overflowed;
        c.Plan(c.Cycles());
    }
    TAVRO_OBSERVE
next: __attribute__((unused));
    if (c.stops[c.pc] != 0) goto end;
    if (c.Done(counted) == counted) {
        if (!polls) goto end;
        // The next instruction polls: it is the last, and as one that
        // raised Attention it ends with the general step.
        c.attention = true;
        c.stops = Stop_everywhere().data();
    }
    m.Reti_guard = false;
    goto fetch;

overflowed: __attribute__((unused));
    if (Quiet_timer0_entry(sim, timer_event, c.pc)) {
        c.pc = 0x000B;
        c.write_mark = m.SP;  // the second push's, the latest
        c.clock += 2;         // the hardware LCALL
        if constexpr (Observed == Watch::Count) {
            if (observer.flows != nullptr)
                observer.flows->entries[observer.flows->count++] = Flow_entry{
                    static_cast<std::uint32_t>(c.start), c.ipc, c.pc,
                    static_cast<std::uint16_t>(c.Done(counted) - 1), Flow_interrupt_entry, m.SP,
                    m.Level_top, m.Level_stack[m.Level_top]};
        }
        TAVRO_OBSERVE
        // Overflowed in the entry's own cycles: a request pending, or timer
        // 1's serial clock, for the general path.
        if (m.TF0 | m.T1_overflow) goto end;
        c.Plan(c.Cycles());
        goto next;
    }
    c.Sync_machine();  // the timers are counted
    if constexpr (Observed == Watch::Count) {
        const std::uint8_t level = m.Level_top;
        Interrupt_check(sim);
        // An entry the stretch goes on after (no recording watches
        // overflows) is logged as a flow of its own.
        if (observer.flows != nullptr && m.Level_top > level && !(m.Stretch_watch & Stretch_watch_overflow)) {
            observer.flows->entries[observer.flows->count++] = Flow_entry{
                static_cast<std::uint32_t>(m.Cycle_start), c.ipc, m.PC, static_cast<std::uint16_t>(c.Done(counted) - 1),
                Flow_interrupt_entry, m.SP, m.Level_top, m.Level_stack[m.Level_top]};
        }
    } else {
        Interrupt_check(sim);
    }
    c.Reload(true);
    TAVRO_OBSERVE
    // A request still pending (blocked or a second one), a report of the
    // entry, timer 1 overflowing in the entry's own step, or a recording that
    // watches overflows: the general path goes on.
    if (c.attention || m.T1_overflow || (m.Stretch_watch & Stretch_watch_overflow) ||
        (m.EA && Interrupt_pending(m)))
        goto end;
    goto next;

check: __attribute__((unused));
    if (!c.attention) goto end;
    done = c.Done(counted) - 1;  // the instruction that raised it ends with the general step
attention: __attribute__((unused));
    // Up to the instruction's start: the polling one ran without a sync.
    if constexpr (Timers) Count_timers_to(m, *c.timers, c.start);
    c.Sync_machine();
    run.Poll_counter = static_cast<std::uint8_t>(run.Poll_counter + done);
    if (m.PD | m.IDL) {
        if constexpr (Observed == Watch::Count) ++observer.counts[c.ipc];
        return {done, true};
    }
    ++done;
    if (polls && done == n) {
        Peripheral_step(sim);
    } else {
        ++run.Poll_counter;
        Peripheral_step_unarmed(sim);
    }
    Interrupt_check(sim);
    c.Reload();
    TAVRO_OBSERVE
#undef TAVRO_OBSERVE
    return {done, false};

end:
    done = c.Done(counted);
    c.Sync();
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
        if (observer.flows != nullptr) n = std::min(n, Flow_log_capacity);  // the log starts empty
        return (sim.m.TR0 | sim.m.TR1)
                   ? Quiet_loop<true, Watch::Count>(sim, n, stop_map, set_instruction_address, observer)
                   : Quiet_loop<false, Watch::Count>(sim, n, stop_map, set_instruction_address, observer);
    }
    n = std::min(n, Flow_log_capacity);
    return (sim.m.TR0 | sim.m.TR1)
               ? Quiet_loop<true, Watch::Retis>(sim, n, stop_map, set_instruction_address, observer)
               : Quiet_loop<false, Watch::Retis>(sim, n, stop_map, set_instruction_address, observer);
}

}  // namespace tavro
