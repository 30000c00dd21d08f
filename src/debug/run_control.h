// Go and Step: the fast loop and the trace loop, trace over, break and
// condition registers, stop reasons and the speed factor.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "core/simulator.h"

namespace tavro {

// Wall clock for the speed factor; injected so tests need no real time.
class Wall_clock {
public:
    virtual ~Wall_clock() = default;
    virtual double Seconds() = 0;  // any origin, at least hundredths
};

class Steady_wall_clock final : public Wall_clock {
public:
    double Seconds() override;
};

struct Run_result {
    Stop_reason reason;
    std::optional<double> speed_factor;  // set when the factor was shown
};

// Run with Stop_request as the caller preset it: 0 Go, 1 Step.
Run_result Run(Simulator& sim, Wall_clock& clock);
Run_result Go(Simulator& sim, Wall_clock& clock);
Run_result Step(Simulator& sim, Wall_clock& clock);

void Next_run_mode(Simulator& sim);
void Toggle_trace_over(Simulator& sim);

// A set of PC addresses checked after each instruction of a limited run: one
// byte per address, so that the test is a single load.
class Stop_addresses {
public:
    constexpr Stop_addresses() = default;
    void Add(std::uint16_t address) { map_[address] = 1; }
    bool Has(std::uint16_t address) const { return map_[address] != 0; }
    const std::uint8_t* Map() const { return map_.data(); }

private:
    std::array<std::uint8_t, 65536> map_{};
};

struct Fast_run_limits {
    const Stop_addresses* stop_at = nullptr;
    std::uint64_t max_instructions = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t max_cycles = std::numeric_limits<std::uint64_t>::max();
    bool set_instruction_address = false;  // reports then name the instruction
};

enum class Fast_stop : std::uint8_t {
    Stop_request,       // a report was answered with ESC
    User,               // a space was polled
    Stop_address,
    Instruction_limit,
    Cycle_limit,
};

struct Fast_run_result {
    Fast_stop stop = Fast_stop::Stop_request;
    std::uint64_t instructions = 0;
    std::uint64_t cycles = 0;  // machine cycles, not cut to 32 bits
};

// The fast loop with stop addresses and limits checked after every
// instruction (batch mode, benchmark). The limits are also checked before the
// first instruction, a stop address only after one: a run started at a stop
// address executes that instruction first.
Fast_run_result Run_fast_limited(Simulator& sim, const Fast_run_limits& limits);

}  // namespace tavro
