// Emulator board operations: each is one complete exchange over the link.
#pragma once

#include <cstdint>

namespace tavro {

struct Simulator;
class Link_transport;

std::uint8_t Board_read_code(Link_transport& link, std::uint16_t address);
std::uint8_t Board_read_xdata(Link_transport& link, std::uint16_t address);
void Board_write_xdata(Link_transport& link, std::uint16_t address, std::uint8_t value);
std::uint8_t Board_read_port(Link_transport& link, int port);
void Board_write_port(Link_transport& link, int port, std::uint8_t value);

// CODE read for display (disassembler, code view, listings): through the map,
// without an access mark; an undefined block reports and gives FF.
std::uint8_t Code_peek(Simulator& sim, std::uint16_t address);

}  // namespace tavro
