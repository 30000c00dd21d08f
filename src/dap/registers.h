// The registers and SFRs a debugger client sees by name: read without the
// access marks or reports an instruction's read would cause, written by the
// rules of the register's write.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "core/sfr_table.h"
#include "core/simulator.h"

namespace tavro::dap {

struct Register_row {
    std::string_view name;
    int digits;  // hex digits of the value: 2 or 4
    bool timer2_only;
    std::uint32_t (*read)(const Simulator&);
    void (*write)(Simulator&, std::uint32_t);  // null: cannot be set
    const Sfr_entry* sfr = nullptr;  // an SFR: read and set through its row instead

    std::uint32_t Read(const Simulator& s) const;
    bool Settable() const;
    void Write(Simulator& s, std::uint32_t value) const;
};

// PC, A, B, PSW, SP, DPTR, R0..R7 of the bank in use.
std::span<const Register_row> Cpu_registers();
// The SFRs by address, those of timer 2 marked.
std::span<const Register_row> Sfr_registers();
// Either list, case-insensitive; null when no register has the name or it
// is one of timer 2 and the chip has none.
const Register_row* Find_register(std::string_view name, bool timer2);

}  // namespace tavro::dap
