// Run control and break/condition register data. The logic that works on it
// lives in debug/; the core only reads and writes these fields.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <string>

namespace tavro {

class Recorder;                 // debug/recorder.h
class Condition_name_resolver;  // debug/condition.h
class History;                  // debug/history.h

struct Break_reg {
    bool ON = false;
    std::uint8_t Mem = 0;  // Mark_kind compared
    std::uint16_t Address = 0;
};

struct Postfix_item {
    std::uint8_t kind = 0;    // 1 symbol, 2 operator, 3 number, 4 program name
    std::uint8_t code = 0;    // symbol or operator code; a program name's width
    std::uint16_t value = 0;  // number value; a program name's index into named
};

constexpr int Max_postfix = 20;

struct Machine_state;

// How an operand of a condition is read from Machine_state: a number, a byte
// or a 16-bit field at an offset, a high and a low byte (the timers), a
// register of the bank in use, or a register value assembled from its bits.
enum Operand_kind : std::uint8_t {
    Operand_number = 0,
    Operand_byte = 1,
    Operand_word = 2,
    Operand_pair = 3,
    Operand_register = 4,
    Operand_assembled = 5,
};

struct Condition_operand {
    std::uint8_t kind = Operand_number;
    std::uint16_t value = 0;        // the number; the register's number
    std::uint32_t offset = 0;       // byte, word, the pair's high byte
    std::uint32_t low_offset = 0;   // the pair's low byte
    std::uint8_t (*assemble)(const Machine_state&) = nullptr;
};

struct Postfix_side {
    std::uint8_t count = 0;
    std::array<Postfix_item, Max_postfix> items{};
    // Where the program names of the side (kind 4) are read, resolved once.
    std::uint8_t named_count = 0;
    std::array<Condition_operand, Max_postfix> named{};
};

// One side in evaluation form: its postfix items with every symbol already
// resolved to where it is read. A side of one number, byte, 16-bit field or
// timer pair has a formula without branches, from two bytes of
// Machine_state: low * low_factor + high * high_factor + constant; only the
// other sides walk the items.
struct Condition_program {
    bool formula = true;
    std::uint32_t low_offset = 0;
    std::uint32_t high_offset = 0;
    std::uint16_t low_factor = 0;
    std::uint16_t high_factor = 0;
    std::uint16_t constant = 0;
    std::uint8_t count = 0;
    std::array<std::uint8_t, Max_postfix> op{};  // 0: push the operand, else Token_* operator
    std::array<Condition_operand, Max_postfix> operand{};
};

// The common shape "operand relation number" (either way round) as the
// interval of operand values for which it holds: the trace loop's test is
// the operand's read, the mask and one unsigned compare.
enum Quick_kind : std::uint8_t {
    Quick_general = 0,  // any other shape: both programs
    Quick_never = 1,    // the interval is empty
    Quick_operand = 2,  // operand & mask in [low, low + span]
};

struct Compiled_condition {
    std::uint8_t relation = 0;  // 0 =, 1 <, 2 <=, 3 >, 4 >=
    std::uint16_t Cond_mask = 0xFFFF;
    Postfix_side left;
    Postfix_side right;
    Condition_program left_program;   // built from left and right by Store_condition
    Condition_program right_program;
    std::uint8_t quick = Quick_general;
    Condition_operand quick_operand;
    std::uint32_t quick_low = 0;
    std::uint32_t quick_span = 0;
};

struct Cond_reg {
    bool Cond_ON = false;
    std::string Cond_txt;
    Compiled_condition compiled;
    bool Cond_hit = false;
};

// Run state of one Go or Step; none of it is saved.
struct Run_state {
    std::uint8_t Stop_request = 0;
    char Last_key = '.';
    std::uint8_t Poll_counter = 0;
    std::uint8_t Poll_limit = 255;
    std::uint8_t Trace_over_active = 0;
    std::uint16_t Trace_over_return = 0;
    std::uint8_t Saved_stop_request = 0;
    std::uint64_t Run_start_cycles = 0;  // Total_cycles at the start
    // An IDLE wait ends, IDL still set, when Total_cycles reaches this (a
    // limited run's cycle limit).
    std::uint64_t Idle_cycle_limit = std::numeric_limits<std::uint64_t>::max();
    std::uint8_t Show_speed = 0;
    std::uint8_t Trace_listing = 0;  // 0 off, 1 file, 2 printer
};

struct Debug_state {
    std::array<Break_reg, 5> Break_regs{};   // registers 1..5 at index 0..4
    std::array<Cond_reg, 5> Cond_regs{};
    bool Any_cond_on = false;
    // Coverage, profile and waveform of the runs while set; not owned.
    Recorder* Recording = nullptr;
    // The program's own names (its C variables) that conditions may use; not
    // owned, null when the program has none.
    const Condition_name_resolver* Names = nullptr;
    // The history for step back while it is kept; not owned.
    History* history = nullptr;
};

}  // namespace tavro
