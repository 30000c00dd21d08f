/*
 * Points host and link at the object's own members, never null.
 */
#include "core/simulator.h"

namespace tavro {

Simulator::Simulator() : host(&null_host_), link(&inert_link_) {}

std::unique_ptr<Simulator> Make_simulator() { return std::make_unique<Simulator>(); }

}  // namespace tavro
