// What comes from outside during a run (a polled key, the answer to a
// report or to the power-down question, the serial peer) passes through a
// tap when one is attached: a record of the inputs logs it, and a replay
// answers in its place, so that the same run can be executed again exactly.
#pragma once

#include <cstdint>

namespace tavro {

struct Simulator;

class Input_tap {
public:
    virtual ~Input_tap() = default;

    // The key the run takes at a keyboard poll; polled is what the host gave.
    virtual int Key(Simulator& sim, int polled) = 0;
    // Whether a report stops the run; stop is the host's answer.
    virtual bool Report_answer(Simulator& sim, bool stop) = 0;
    // The answer to the power-down question; key is the host's.
    virtual int Power_down_answer(Simulator& sim, int key) = 0;
    // Hardware_reset is about to clear the cycle count.
    virtual void Reset(Simulator& sim) = 0;
    // A character the port finished sending is new, not one sent again by a
    // replay of what already happened.
    virtual bool Output_is_new(const Simulator& sim) = 0;
};

}  // namespace tavro
