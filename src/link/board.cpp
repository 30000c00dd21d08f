/*
 * Talks to the emulator board in short exchanges: a command number, a zero, then the address and
 * data that the command needs. Reads end by collecting two values from the link; writes wait for
 * no answer. Both sides must agree on the number and order of values, since nothing marks where an
 * exchange begins. Code_peek chooses between the simulator's own memory and the board.
 */
#include "link/board.h"

#include <cstdio>

#include "core/simulator.h"
#include "link/link.h"

namespace tavro {
namespace {

// A byte travels as two values, low part first; the high value keeps the
// whole shifted byte masked to a nibble.
void Send_byte(Link_transport& link, std::uint8_t b) {
    // The first value is the whole byte, not just its low nibble: 0xA7 goes out as 0xA7, 0x0A.
    link.Link_send(b & 0xFF);
    link.Link_send((b >> 4) & 0x0F);
}

// 0x1234 goes out as 0x34, 0x03, 0x12, 0x01.
void Send_address(Link_transport& link, std::uint16_t a) {
    link.Link_send(a & 0xFF);
    link.Link_send((a >> 4) & 0x0F);
    link.Link_send((a >> 8) & 0xFF);
    link.Link_send((a >> 12) & 0x0F);
}

std::uint8_t Receive_byte(Link_transport& link) {
    // Two statements fix the order of the calls, which a single expression would leave open. 7 and
    // then 10 give 0xA7.
    const unsigned low = link.Link_receive();
    const unsigned high = link.Link_receive();
    return static_cast<std::uint8_t>(low + 16 * high);
}

constexpr std::uint8_t Port_read_command[4] = {0x05, 0x07, 0x09, 0x0B};
constexpr std::uint8_t Port_write_command[4] = {0x06, 0x08, 0x0A, 0x0C};

}  // namespace

std::uint8_t Board_read_code(Link_transport& link, std::uint16_t address) {
    link.Link_send(address < 0x1000 ? 1 : 2);
    link.Link_send(0);
    Send_address(link, address);
    return Receive_byte(link);
}

std::uint8_t Board_read_xdata(Link_transport& link, std::uint16_t address) {
    link.Link_send(3);
    link.Link_send(0);
    Send_address(link, address);
    return Receive_byte(link);
}

void Board_write_xdata(Link_transport& link, std::uint16_t address, std::uint8_t value) {
    link.Link_send(4);
    link.Link_send(0);
    Send_address(link, address);
    Send_byte(link, value);
}

std::uint8_t Board_read_port(Link_transport& link, int port) {
    // The mask keeps the index inside the table, so port 5 is read as port 1.
    link.Link_send(Port_read_command[port & 3]);
    link.Link_send(0);
    return Receive_byte(link);
}

void Board_write_port(Link_transport& link, int port, std::uint8_t value) {
    link.Link_send(Port_write_command[port & 3]);
    link.Link_send(0);
    Send_byte(link, value);
}

std::uint8_t Code_peek(Simulator& sim, std::uint16_t address) {
    // Each map entry covers 1024 addresses: 0x1400 falls in entry 5.
    switch (sim.s.Code_map[address >> 10]) {
    case Map_pc:
        return sim.m.Code_memory[address];
    case Map_board:
        return Board_read_code(*sim.link, address);
    default: {
        char text[32];
        std::snprintf(text, sizeof text, "Address %04X undefined", address);
        // The answer only sets the stop request; the caller gets 0xFF in both cases.
        if (sim.host->Stop_or_continue(Report{text, {}, Report_kind::Queued, false}))
            sim.run.Stop_request = 1;
        return 0xFF;
    }
    }
}

}  // namespace tavro
