// Direct address space (IRAM 00..7F and SFRs 80..FF), bit addresses, CODE
// and XDATA through their maps, and the reset of the chip.
#pragma once

#include <array>
#include <cstdint>

#include "core/simulator.h"

namespace tavro {

using Read_handler = std::uint8_t (*)(Simulator& sim, std::uint8_t address);
using Write_handler = void (*)(Simulator& sim, std::uint8_t address, std::uint8_t value);

extern const std::array<Read_handler, 256> Read_table;
extern const std::array<Write_handler, 256> Write_table;

inline std::uint8_t Read_direct(Simulator& sim, std::uint8_t address) {
    return Read_table[address](sim, address);
}
inline void Write_direct(Simulator& sim, std::uint8_t address, std::uint8_t value) {
    Write_table[address](sim, address, value);
}

std::uint8_t Code_read(Simulator& sim, std::uint16_t address);
std::uint8_t Xdata_read(Simulator& sim, std::uint16_t address);
void Xdata_write(Simulator& sim, std::uint16_t address, std::uint8_t value);

// Register values as an instruction reads them, without marks or reports.
std::uint8_t Psw_value(const Machine_state& m);
std::uint8_t Ie_value(const Machine_state& m);
std::uint8_t Ip_value(const Machine_state& m);
std::uint8_t Tcon_value(const Machine_state& m);
std::uint8_t Tmod_value(const Machine_state& m);
std::uint8_t Scon_value(const Machine_state& m);
std::uint8_t Pcon_value(const Machine_state& m);

void Hardware_reset(Simulator& sim);

}  // namespace tavro
