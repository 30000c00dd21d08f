// One simulated microcomputer with its settings and debugging state.
// Tests create as many as they like; nothing here is global.
#pragma once

#include <memory>

#include "core/debug_state.h"
#include "core/host.h"
#include "core/input_tap.h"
#include "core/machine_state.h"
#include "core/serial_line.h"
#include "core/serial_wire.h"
#include "link/link.h"

namespace tavro {

struct Simulator {
    Machine_state m;
    Sim_settings s;
    Run_state run;
    Debug_state dbg;

    Host* host;             // never null
    Link_transport* link;   // never null

    // The outside peer of the serial port, or null. Rx_armed is 1 while
    // the peer may still send: with REN set and RI clear it makes every
    // step look for a byte, so it stays 0 when no peer is attached.
    Serial_line* serial_line = nullptr;
    std::uint8_t Rx_armed = 0;
    bool Rx_from_line = false;  // the frame in progress carries the peer's byte

    // The line as a wire at a bit rate, or null (the line as above). Wire_on
    // keeps every step on the general path while it is attached.
    Serial_wire* wire = nullptr;
    std::uint8_t Wire_on = 0;

    void Attach_wire(Serial_wire* w) {
        wire = w;
        Wire_on = w != nullptr ? 1 : 0;
    }

    // Logs or replays what comes from outside; null when nothing does.
    Input_tap* input_tap = nullptr;

    void Attach_serial_line(Serial_line* line) {
        serial_line = line;
        Rx_armed = line != nullptr ? 1 : 0;
        Rx_from_line = false;
    }

    Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

private:
    Null_host null_host_;
    Link_transport inert_link_;
};

// Heap allocation: the two 64 KB memories make the object large.
std::unique_ptr<Simulator> Make_simulator();

}  // namespace tavro
