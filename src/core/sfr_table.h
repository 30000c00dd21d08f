// The SFR table: one entry per register with its address, the names of its
// bits and how its value is read and set without an instruction's marks or
// reports. The 8052/8032 entries extend the 8051 list; everything that names
// SFRs (listings, editors, the debug adapter, C expressions) reads it here.
//
// The instruction paths keep their own handler tables (sfr_access.cpp);
// this one is for names and facts, not for speed.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/machine_state.h"

namespace tavro {

struct Sfr_entry {
    std::uint8_t address;
    std::string_view name;
    // What an instruction reads, without marks.
    std::uint8_t (*value)(const Machine_state&);
    // The register's write rule, without marks (but ACC's, which every ACC
    // write leaves) and without what a write does outside the chip (the
    // board's port, a transmission).
    void (*set)(Machine_state&, std::uint8_t);
    // Bit 0 first; "" where a bit has no name of its own. A bit-addressable
    // register without any bit names calls its bits NAME.0 .. NAME.7.
    std::array<std::string_view, 8> bits{};
};

constexpr bool Bit_addressable(const Sfr_entry& e) { return (e.address & 7) == 0; }
constexpr bool Numbered_bits(const Sfr_entry& e) {
    for (std::string_view b : e.bits)
        if (!b.empty()) return false;
    return Bit_addressable(e);
}

// The SFRs of the chip, by address; timer2: 8052/8032 (those of the 8051
// and of timer 2).
std::span<const Sfr_entry> Sfr_rows(bool timer2);
// Null where the chip has no SFR.
const Sfr_entry* Find_sfr(std::uint8_t address, bool timer2);
const Sfr_entry* Find_sfr(std::string_view name, bool timer2);

// The register value as an instruction reads it, without marks; FF where
// the chip has no SFR (the undefined read's value).
std::uint8_t Sfr_peek(const Machine_state& m, std::uint8_t address);

// Registers the code names by address.
constexpr std::uint8_t P0_address = 0x80, Sp_address = 0x81, Pcon_address = 0x87,
                       Tcon_address = 0x88, Tmod_address = 0x89, P1_address = 0x90,
                       Scon_address = 0x98, P2_address = 0xA0, Ie_address = 0xA8,
                       P3_address = 0xB0, Ip_address = 0xB8, T2con_address = 0xC8,
                       Psw_address = 0xD0, Acc_address = 0xE0, B_address = 0xF0;
constexpr std::array<std::uint8_t, 4> Port_addresses{P0_address, P1_address, P2_address,
                                                     P3_address};

}  // namespace tavro
