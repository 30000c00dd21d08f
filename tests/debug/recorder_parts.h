// Small programs and a single-step feed for the recorder's parts: each part
// gets the steps of the general path one by one, as the recorder hands them
// on, with no recorder in between.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/defaults.h"
#include "core/instruction_cycle.h"
#include "core/sfr_access.h"
#include "debug/call_profile.h"
#include "debug/recorder.h"
#include "debug/run_control.h"

namespace tavro::test {

struct Code_piece {
    std::uint16_t at;
    std::vector<std::uint8_t> code;
};

inline std::unique_ptr<Simulator> Machine_with(const std::vector<Code_piece>& pieces) {
    auto sim = Make_simulator();
    Load_defaults(*sim);
    Hardware_reset(*sim);
    for (const Code_piece& p : pieces) {
        for (std::size_t i = 0; i < p.code.size(); ++i) sim->m.Code_memory[p.at + i] = p.code[i];
    }
    sim->m.PC = 0;
    return sim;
}

// One step as a part sees it: where it started, at which interrupt level,
// and its cycles with an interrupt entry after it.
struct Part_step {
    std::uint16_t pc;
    std::uint8_t level;
    std::uint32_t delta;
};

// Single steps until PC is at stop (not executed) or the limit; returns the steps.
template <class Feed>
std::uint64_t Step_to(Simulator& sim, std::uint16_t stop, Feed&& feed, std::uint64_t limit = 100000) {
    std::uint64_t steps = 0;
    for (; steps < limit && sim.m.PC != stop; ++steps) {
        const Part_step s{sim.m.PC, sim.m.Level_top, 0};
        const auto ntp = static_cast<std::uint32_t>(sim.m.ntp);
        Instruction_step(sim, false);
        After_instruction(sim);
        feed(Part_step{s.pc, s.level, static_cast<std::uint32_t>(sim.m.ntp) - ntp});
    }
    return steps;
}

// A program with its functions and, per function, the calls, instructions,
// own cycles and cycles with callees it must show.
struct Profile_case {
    const char* name;
    std::vector<Code_piece> code;
    std::uint16_t stop;
    std::vector<Code_function> functions;
    std::map<std::string, std::vector<std::uint64_t>> expected;
};

inline void PrintTo(const Profile_case& c, std::ostream* os) { *os << c.name; }

inline std::map<std::string, std::vector<std::uint64_t>> By_name(const std::vector<Function_profile>& profile) {
    std::map<std::string, std::vector<std::uint64_t>> got;
    for (const Function_profile& p : profile) got[p.name] = {p.calls, p.instructions, p.own_cycles, p.total_cycles};
    return got;
}

// Cycles are worked out from the data sheet: ACALL, RET, DJNZ, SJMP, LJMP
// and the hardware call take 2 cycles, MOV Rn,#data, DEC direct and NOP one.
inline const std::vector<Profile_case>& Profile_cases() {
    static const std::vector<Profile_case> cases = {
        // MOV R0,#3; ACALL 0006; SJMP $ | 0006 DJNZ R0,0009; RET; 0009 ACALL 0006; RET.
        // Three nested calls of REC: its cycles with callees count once, not per level.
        {"Recursion",
         {{0x0000, {0x78, 0x03, 0x11, 0x06, 0x80, 0xFE, 0xD8, 0x01, 0x22, 0x11, 0x06, 0x22}}},
         0x0004,
         {{0x0000, 0x0005, "main"}, {0x0006, 0x000B, "rec"}},
         {{"main", {0, 2, 3, 19}}, {"rec", {3, 8, 16, 16}}}},
        // ACALL 0008 twice from a loop; SUB pops its return address and jumps
        // back with LJMP: the call stays open until the next call overwrites it.
        // 0000 MOV R7,#2; 0002 ACALL 0008; 0004 DJNZ R7,0002; 0006 SJMP 0006 |
        // 0008 DEC SP; DEC SP; LJMP 0004
        {"ReturnAddressDropped",
         {{0x0000, {0x7F, 0x02, 0x11, 0x08, 0xDF, 0xFC, 0x80, 0xFE, 0x15, 0x81, 0x15, 0x81, 0x02, 0x00, 0x04}}},
         0x0006,
         {{0x0000, 0x0007, "main"}, {0x0008, 0x000E, "sub"}},
         {{"main", {0, 5, 9, 9 + 8}}, {"sub", {2, 6, 8, 8}}}},
        // A jump of its own into a function's first address is its call, once
        // per execution; a fall from one function into the next charges each
        // its own steps. 0000 MOV R7,#3; 0002 LJMP 0010 | 0010 NOP; 0011 DJNZ
        // R7,0010; 0013 NOP (falls into 0014) | 0014 SJMP $
        {"JumpAndFallIntoFunctions",
         {{0x0000, {0x7F, 0x03, 0x02, 0x00, 0x10}}, {0x0010, {0x00, 0xDF, 0xFD, 0x00, 0x80, 0xFE}}},
         0x0014,
         {{0x0000, 0x0004, "main"}, {0x0010, 0x0013, "loop"}, {0x0014, 0x0015, "done"}},
         {{"main", {0, 2, 3, 3}}, {"loop", {1, 7, 10, 10}}}},
    };
    return cases;
}

// The recorder in the fast loop up to stop (at most 100 000 instructions),
// finished as a batch run finishes it.
inline Fast_run_result Run_recorded(Simulator& sim, Recorder& recorder, std::uint16_t stop) {
    sim.dbg.Recording = &recorder;
    Stop_addresses stops;
    stops.Add(stop);
    Fast_run_limits limits;
    limits.stop_at = &stops;
    limits.max_instructions = 100000;
    const Fast_run_result r = Run_fast_limited(sim, limits);
    recorder.Finish(sim);
    sim.dbg.Recording = nullptr;
    return r;
}

}  // namespace tavro::test
