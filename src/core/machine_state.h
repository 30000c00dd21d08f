// The simulated chip and the settings the core reads.
//
// Every SFR bit is a field of its own (0 or 1); the read and write paths in
// sfr_access.cpp assemble and split the register bytes.
#pragma once

#include <array>
#include <cstdint>

namespace tavro {

// Where a CODE block, XDATA page or port lives.
enum Map_value : std::uint8_t {
    Map_undefined = 0,
    Map_pc = 1,        // simulated in the PC
    Map_board = 2,     // on the emulator board
    Map_absent = 3,    // not present
};

// Interrupt sources, numbered the same everywhere; kind 5 marks a call.
enum Interrupt_source : std::uint8_t {
    Source_int0 = 0,
    Source_timer0 = 1,
    Source_int1 = 2,
    Source_timer1 = 3,
    Source_serial = 4,
    Nesting_call = 5,
    Source_timer2 = 6,  // 8052 and 8032 only; after the serial port in priority
};

// Access_mark indices; a break register's memory kind is the same index.
enum Mark_kind : std::uint8_t {
    Mark_pc = 0,
    Mark_xdata_write = 1,
    Mark_xdata_read = 2,
    Mark_direct_write = 3,
    Mark_direct_read = 4,
    Mark_code_read = 5,
};

struct Access_mark_entry {
    std::uint16_t address = 0;
    bool valid = false;
};

struct Nesting_entry {
    std::uint16_t return_address = 0;
    std::uint8_t kind = 0;   // Interrupt_source, Nesting_call for ACALL/LCALL
    std::uint8_t level = 0;  // 1 low, 2 high; interrupts only
};

constexpr int Max_nesting = 127;

// Who last wrote a stack byte: a RET that pops two pushed bytes is a jump
// (the PUSH lo, PUSH hi, RET of calls through a pointer), one that pops a
// call's return address a return; any other write makes the byte plain.
enum Stack_mark_kind : std::uint8_t {
    Stack_plain = 0,
    Stack_pushed = 1,
    Stack_return_address = 2,  // written by ACALL, LCALL or an interrupt entry
};

enum Stretch_watch_bits : std::uint8_t {
    Stretch_watch_overflow = 1,  // any timer overflow (timer 1's ends a stretch anyway)
    Stretch_watch_ports = 2,     // a write of the P0, P1 or P2 latch
};

// Aligned to a cache line, so that the trace loop's condition tests can read
// a few neighbouring fields in one load that crosses no line.
struct alignas(64) Machine_state {
    std::array<std::uint8_t, 65536> Code_memory{};
    std::array<std::uint8_t, 65536> Xdata_memory{};
    std::array<std::uint8_t, 256> Iram{};  // 80..FF only in 8052/8032 mode

    // CPU registers and flags
    std::uint16_t PC = 0;
    std::uint16_t Instruction_address = 0;
    std::uint8_t ACC = 0;
    std::uint8_t B = 0;
    std::uint8_t SP = 7;
    std::uint16_t DPTR = 0;
    std::uint8_t CY = 0, AC = 0, OV = 0, P = 0, F0 = 0;
    std::uint8_t F1 = 0;  // PSW.1, the user-definable flag (kept, unlike bit 1 of old)
    std::uint8_t Bank_base = 0;  // 0, 8, 16 or 24
    std::array<std::uint8_t, 4> Port_latch{0xFF, 0xFF, 0xFF, 0xFF};

    // Timer, serial and control SFRs
    std::uint8_t TL0 = 0, TH0 = 0, TL1 = 0, TH1 = 0;
    std::uint8_t EA = 0, ES = 0, ET1 = 0, EX1 = 0, ET0 = 0, EX0 = 0;
    std::uint8_t PS = 0, PT1 = 0, PX1 = 0, PT0 = 0, PX0 = 0;
    std::uint8_t TF1 = 0, TR1 = 0, TF0 = 0, TR0 = 0, IE1 = 0, IT1 = 0, IE0 = 0, IT0 = 0;
    std::uint8_t GATE1 = 0, CT1 = 0, GATE0 = 0, CT0 = 0;  // CT = the C/T bits
    std::uint8_t T1_mode = 0, T0_mode = 0;
    std::uint8_t Serial_mode = 0;
    std::uint8_t SM2 = 0, REN = 0, TB8 = 0, RB8 = 0, TI = 0, RI = 0;
    std::uint8_t Sbuf_out = 0xFF;
    std::uint8_t Sbuf_in = 0xFF;
    std::uint8_t SMOD = 0, GF1 = 0, GF0 = 0, PD = 0, IDL = 0;

    // Timer 2 (8052 and 8032 only; all zero and untouched otherwise)
    std::uint8_t TF2 = 0, EXF2 = 0, RCLK = 0, TCLK = 0, EXEN2 = 0, TR2 = 0, CT2 = 0, CPRL2 = 0;
    std::uint8_t TL2 = 0, TH2 = 0, RCAP2L = 0, RCAP2H = 0;
    std::uint8_t ET2 = 0, PT2 = 0;
    // The chip has timer 2 and IRAM 80..FF; follows the processor mode at every reset.
    bool Timer2 = false;

    // Timing
    std::int32_t ntp = 0;          // machine cycles since reset
    std::uint32_t Ntp_wraps = 0;   // times the 32 bits of ntp wrapped: the high word of the count
    std::int32_t Cycle_start = 0;  // ntp before the current instruction
    long double Fre = 12.0L;       // MHz
    long double Tcy = 1e-6L;       // seconds per machine cycle: 12 / (Fre * 1e6)

    // Interrupt and nesting bookkeeping
    std::array<std::uint8_t, 3> Level_stack{};
    std::uint8_t Level_top = 0;
    bool Reti_guard = false;
    std::uint16_t last_nesting = 0;
    std::array<Nesting_entry, Max_nesting + 1> Nesting_table{};  // index 1..127
    bool Nesting_valid = true;
    std::array<std::uint8_t, 256> Stack_mark{};  // Stack_mark_kind per IRAM byte

    // Set by whatever may end a quiet stretch of the fast loop (see
    // Quiet_stretch): a write of a control register, a report. Only the fast
    // loop reads and clears it.
    std::uint8_t Attention = 0;
    // Set by a recording that takes whole quiet stretches and must see these
    // steps on their own: the stretch then also ends after them.
    std::uint8_t Stretch_watch = 0;  // Stretch_watch_bits

    // Access marks and read mode
    std::array<Access_mark_entry, 6> Access_mark{};
    bool Read_latch = false;

    // Peripheral work fields
    bool T0_mode3 = false;
    bool T1_overflow = false;
    std::uint32_t T2_overflows = 0;  // in the last step, for the baud-rate clock
    bool Tx_busy = false;
    long double Tx_remaining = 0;
    bool Rx_busy = false;
    long double Rx_remaining = 0;
};

// External interrupt request generator (INT0, INT1).
struct Int_generator {
    bool Time_on = false;
    std::uint32_t Period_us = 2000;
    std::int32_t Next_time = 2000;  // machine cycles
    bool Address_on = false;
    std::uint16_t Address = 0;
    bool Key_on = true;
};

// Pulse train into a timer in counter mode.
struct Pulse_generator {
    bool On = false;
    long double Frequency = 1000.0L;  // Hz
    long double Period = 0.001L;      // seconds
    long double Accumulated = 0.0L;   // seconds
};

struct Serial_generator {
    bool Time_on = false;
    std::uint32_t Period_us = 4000;
    std::int32_t Start_time = 4000;  // machine cycles
    bool Key_on = true;
    bool Address_on = false;
    std::uint16_t Address = 0;
};

constexpr int Serial_list_size = 25;

// Characters sent or to be received; entries 1..25 (index 0 unused).
struct Serial_list {
    std::uint8_t count = 0;
    std::uint8_t index = 0;  // receive list: position of the next character
    std::array<std::uint8_t, Serial_list_size + 1> ch{};
    std::array<std::uint8_t, Serial_list_size + 1> ninth{};
};

enum class Processor_kind : std::uint8_t { I8031, I8051, I8052, I8032 };

// 8052 and 8032: 256 bytes of internal RAM and timer 2.
constexpr bool Has_timer2(Processor_kind k) {
    return k == Processor_kind::I8052 || k == Processor_kind::I8032;
}
// 1 KB CODE pages inside the chip: none in 8031 and 8032.
constexpr int Internal_code_pages(Processor_kind k) {
    return k == Processor_kind::I8051 ? 4 : k == Processor_kind::I8052 ? 8 : 0;
}
constexpr bool Has_internal_code(Processor_kind k) { return Internal_code_pages(k) != 0; }
// The last address of internal RAM that @Ri and the stack reach.
constexpr std::uint8_t Iram_last(Processor_kind k) { return Has_timer2(k) ? 0xFF : 0x7F; }
// The mode as the settings files keep it: 0 8031 and 1 8051 as always, 2 8052,
// 3 8032; other values read as 8051, as any non-zero did.
constexpr int Processor_number(Processor_kind k) {
    switch (k) {
    case Processor_kind::I8051: return 1;
    case Processor_kind::I8052: return 2;
    case Processor_kind::I8032: return 3;
    default: return 0;
    }
}
constexpr Processor_kind Processor_from_number(long long n) {
    return n == 0   ? Processor_kind::I8031
           : n == 2 ? Processor_kind::I8052
           : n == 3 ? Processor_kind::I8032
                    : Processor_kind::I8051;
}
constexpr const char* Processor_name(Processor_kind k) {
    switch (k) {
    case Processor_kind::I8051: return "8051";
    case Processor_kind::I8052: return "8052";
    case Processor_kind::I8032: return "8032";
    default: return "8031";
    }
}
enum class Xdata_kind : std::uint8_t { Size_64k, Size_256 };

struct Sim_settings {
    Processor_kind Processor_mode = Processor_kind::I8031;
    Xdata_kind Xdata_size = Xdata_kind::Size_64k;
    std::array<std::uint8_t, 64> Code_map{};
    std::array<std::uint8_t, 256> Xdata_map{};
    std::array<std::uint8_t, 4> Port_map{Map_absent, Map_pc, Map_pc, Map_pc};
    std::array<std::uint8_t, 64> Saved_code_map{};
    std::array<std::uint8_t, 256> Saved_xdata_map{};
    std::array<std::uint8_t, 4> Saved_port_map{Map_pc, Map_pc, Map_pc, Map_pc};
    bool Nesting_on = true;

    std::uint8_t Run_mode = 1;  // 0 fast, 1 trace, 2 watch
    std::uint8_t Fast_flag = 0;
    std::uint8_t Watch_flag = 0;
    std::uint8_t Trace_over = 0;

    long double Fre_min = 1.2L;
    long double Fre_max = 40.0L;

    Int_generator Int0_generator;
    Int_generator Int1_generator;
    Pulse_generator T0_generator;
    Pulse_generator T1_generator{false, 10000.0L, 0.0001L, 0.0L};
    Pulse_generator T2_generator{false, 10000.0L, 0.0001L, 0.0L};    // T2 pin, P1.0
    Pulse_generator T2ex_generator{false, 1000.0L, 0.001L, 0.0L};    // T2EX pin, P1.1
    Serial_generator Serial_gen;  // the serial input generator
    long double Generator_freq_min = 1.0L;
    long double Generator_freq_max = 500000.0L;

    Serial_list Serial_in_list;
    Serial_list Serial_out_list;

    Sim_settings() {
        Code_map.fill(Map_pc);
        Xdata_map.fill(Map_pc);
        Saved_code_map.fill(Map_pc);
        Saved_xdata_map.fill(Map_pc);
    }
};

// The cycle count is a 32-bit signed counter that wraps, as a long run
// passes 2^31 cycles; the arithmetic goes through unsigned so that the
// wrap is defined. Ntp_wraps counts the carries out of its 32 bits, so that
// Total_cycles never wraps.
inline void Add_cycles(Machine_state& m, std::int32_t n) {
    const auto before = static_cast<std::uint32_t>(m.ntp);
    const auto after = before + static_cast<std::uint32_t>(n);
    m.ntp = static_cast<std::int32_t>(after);
    // A branch, not an add: every instruction passes here and almost never wraps.
    if (after < before) [[unlikely]] ++m.Ntp_wraps;
}

// Machine cycles since reset, not cut to 32 bits: what is shown and counted.
inline std::uint64_t Total_cycles(const Machine_state& m) {
    return (std::uint64_t{m.Ntp_wraps} << 32) | static_cast<std::uint32_t>(m.ntp);
}

// Sets the count, both words (a reset, a restored state).
inline void Set_cycles(Machine_state& m, std::int32_t ntp) {
    m.ntp = ntp;
    m.Ntp_wraps = 0;
}

// Machine cycles of the last instruction, across a wrap of the count too.
inline std::int32_t Cycles_since_start(const Machine_state& m) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(m.ntp) -
                                     static_cast<std::uint32_t>(m.Cycle_start));
}

}  // namespace tavro
