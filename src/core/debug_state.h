// Run control and break/condition register data. The logic that works on it
// lives in debug/; the core only reads and writes these fields.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <string>

namespace tavro {

class Recorder;  // debug/recorder.h

struct Break_reg {
    bool ON = false;
    std::uint8_t Mem = 0;  // Mark_kind compared
    std::uint16_t Address = 0;
};

struct Postfix_item {
    std::uint8_t kind = 0;    // 1 symbol, 2 operator, 3 number
    std::uint8_t code = 0;    // symbol or operator code
    std::uint16_t value = 0;  // number value
};

constexpr int Max_postfix = 20;

struct Postfix_side {
    std::uint8_t count = 0;
    std::array<Postfix_item, Max_postfix> items{};
};

struct Compiled_condition {
    std::uint8_t relation = 0;  // 0 =, 1 <, 2 <=, 3 >, 4 >=
    std::uint16_t Cond_mask = 0xFFFF;
    Postfix_side left;
    Postfix_side right;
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
};

}  // namespace tavro
