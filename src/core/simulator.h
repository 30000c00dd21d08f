// One simulated microcomputer with its settings and debugging state.
// Tests create as many as they like; nothing here is global.
#pragma once

#include <memory>

#include "core/debug_state.h"
#include "core/host.h"
#include "core/machine_state.h"
#include "link/link.h"

namespace tavro {

struct Simulator {
    Machine_state m;
    Sim_settings s;
    Run_state run;
    Debug_state dbg;

    Host* host;             // never null
    Link_transport* link;   // never null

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
