#include "dap/registers.h"

#include <array>
#include <cctype>
#include <vector>

#include "core/sfr_access.h"

namespace tavro::dap {

namespace {

using S = Simulator;
using V = std::uint32_t;

template <int N>
constexpr Register_row Rn{
    std::array<std::string_view, 8>{"R0", "R1", "R2", "R3", "R4", "R5", "R6", "R7"}[N], 2, false,
    [](const S& s) -> V { return s.m.Iram[s.m.Bank_base + N]; },
    [](S& s, V v) { Set_reg(s.m, N, static_cast<std::uint8_t>(v)); }};

// A CPU register that is an SFR, under the name the CPU view gives it.
Register_row Sfr_register(std::string_view name, std::uint8_t address) {
    return {name, 2, false, nullptr, nullptr, Find_sfr(address, false)};
}

const std::array<Register_row, 14> Cpu{{
    {"PC", 4, false, [](const S& s) -> V { return s.m.PC; },
     [](S& s, V v) { s.m.PC = static_cast<std::uint16_t>(v); }},
    Sfr_register("A", Acc_address),
    Sfr_register("B", B_address),
    Sfr_register("PSW", Psw_address),
    Sfr_register("SP", Sp_address),
    {"DPTR", 4, false, [](const S& s) -> V { return s.m.DPTR; },
     [](S& s, V v) { s.m.DPTR = static_cast<std::uint16_t>(v); }},
    Rn<0>, Rn<1>, Rn<2>, Rn<3>, Rn<4>, Rn<5>, Rn<6>, Rn<7>,
}};

// The SFRs of the 8052 by address, those the 8051 lacks marked.
std::vector<Register_row> Build_sfr_rows() {
    std::vector<Register_row> rows;
    for (const Sfr_entry& sfr : Sfr_rows(true))
        rows.push_back({sfr.name, 2, Find_sfr(sfr.address, false) == nullptr, nullptr, nullptr, &sfr});
    return rows;
}

const std::vector<Register_row> Sfr = Build_sfr_rows();

bool Same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) != b[i]) return false;
    }
    return true;
}

}  // namespace

std::uint32_t Register_row::Read(const Simulator& s) const {
    return sfr != nullptr ? sfr->value(s.m) : read(s);
}

bool Register_row::Settable() const { return sfr != nullptr || write != nullptr; }

void Register_row::Write(Simulator& s, std::uint32_t v) const {
    if (sfr != nullptr) return sfr->set(s.m, static_cast<std::uint8_t>(v));
    write(s, v);
}

std::span<const Register_row> Cpu_registers() { return Cpu; }
std::span<const Register_row> Sfr_registers() { return Sfr; }

const Register_row* Find_register(std::string_view name, bool timer2) {
    for (const auto rows : {Cpu_registers(), Sfr_registers()}) {
        for (const Register_row& r : rows) {
            if (Same_name(name, r.name) && (timer2 || !r.timer2_only)) return &r;
        }
    }
    return nullptr;
}

}  // namespace tavro::dap
