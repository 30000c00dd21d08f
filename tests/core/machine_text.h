// A compact text form of machine state for table-driven tests:
// "A=80 CY=1 R0=30 I[30]=55 PMAP1=3". Set_state applies it; State_mismatches
// lists every named item whose value differs.
//
// Names: A B SP DPTR PC PSW IE IP TCON TMOD SCON PCON CY AC OV P F0 F1 BANK
// R0..R7 P0..P3 (latches) NR NK (newest nesting entry's address and kind) I[xx] X[xxxx] C[xxxx] TL0 TH0 TL1 TH1 SBUF_OUT
// SBUF_IN TXB RL (Read_latch) GUARD (Reti_guard) M0..M5 (access marks, "-"
// for invalid) LN (last_nesting) NV (Nesting_valid) LTOP LS1 LS2
// NEST=kind.level (setup: appends an entry) STOP SPEED TOA TOR SAVED
// ESC=1 (setup: the host answers reports with ESC)
// Settings: PMAP0..3 CMAP[n] XMAP[n] XSIZE (256 or 64) NES FAST WATCH TRACEOVER
#pragma once

#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/sfr_access.h"
#include "core/simulator.h"

namespace tavro::testing {

// One word of the notation, split but still text, because the name decides how the value is read:
// XSIZE is compared as text and a mark may be "-".
struct State_item {
    std::string name;
    std::string index;  // the part in brackets, if any
    std::string value;
};

// Words are separated by white space, so none may stand around the "=". Order and duplicates are
// kept, and empty text gives no items, which lets table rows leave their setup empty.
inline std::vector<State_item> Parse_state(const std::string& text) {
    std::vector<State_item> items;
    std::istringstream in(text);
    std::string word;
    while (in >> word) {
        State_item item;
        const auto eq = word.find('=');
        // Without "=" the position is npos, so the whole word becomes the name and the value stays
        // empty.
        std::string key = word.substr(0, eq);
        item.value = eq == std::string::npos ? "" : word.substr(eq + 1);
        const auto open = key.find('[');
        if (open != std::string::npos) {
            // In I[30] the brackets are at 1 and 4, so this takes 4 - 1 - 1 = 2 characters from
            // position 2, giving 30.
            item.index = key.substr(open + 1, key.find(']') - open - 1);
            key = key.substr(0, open);
        }
        item.name = key;
        items.push_back(item);
    }
    return items;
}

// stoul throws when the text does not begin with a number, so a missing value or index stops the
// test instead of counting as 0.
inline unsigned Hex(const std::string& s) { return static_cast<unsigned>(std::stoul(s, nullptr, 16)); }

// Value of one named item as hexadecimal text (marks may be "-").
inline std::string Get_item(const Simulator& sim, const State_item& it) {
    const Machine_state& m = sim.m;
    const std::string& n = it.name;
    unsigned v = 0;
    if (n == "A") v = m.ACC;
    else if (n == "B") v = m.B;
    else if (n == "SP") v = m.SP;
    else if (n == "DPTR") v = m.DPTR;
    else if (n == "PC") v = m.PC;
    else if (n == "PSW") v = Psw_value(m);
    else if (n == "IE") v = Ie_value(m);
    else if (n == "IP") v = Ip_value(m);
    else if (n == "TCON") v = Tcon_value(m);
    else if (n == "TMOD") v = Tmod_value(m);
    else if (n == "SCON") v = Scon_value(m);
    else if (n == "PCON") v = Pcon_value(m);
    else if (n == "CY") v = m.CY;
    else if (n == "AC") v = m.AC;
    else if (n == "OV") v = m.OV;
    else if (n == "P") v = m.P;
    else if (n == "F0") v = m.F0;
    else if (n == "F1") v = m.F1;
    else if (n == "BANK") v = m.Bank_base;
    else if (n.size() == 2 && n[0] == 'R' && n[1] >= '0' && n[1] <= '7') v = m.Iram[m.Bank_base + n[1] - '0'];
    else if (n.size() == 2 && n[0] == 'P' && n[1] >= '0' && n[1] <= '3') v = m.Port_latch[n[1] - '0'];
    else if (n == "I") v = m.Iram[Hex(it.index) & 0x7F];
    else if (n == "X") v = m.Xdata_memory[Hex(it.index)];
    else if (n == "C") v = m.Code_memory[Hex(it.index)];
    else if (n == "TL0") v = m.TL0;
    else if (n == "TH0") v = m.TH0;
    else if (n == "TL1") v = m.TL1;
    else if (n == "TH1") v = m.TH1;
    else if (n == "SBUF_OUT") v = m.Sbuf_out;
    else if (n == "SBUF_IN") v = m.Sbuf_in;
    else if (n == "TXB") v = m.Tx_busy;
    else if (n == "RL") v = m.Read_latch;
    else if (n == "GUARD") v = m.Reti_guard;
    else if (n.size() == 2 && n[0] == 'M' && n[1] >= '0' && n[1] <= '5') {
        const auto& mark = m.Access_mark[n[1] - '0'];
        // An invalid mark has no address to compare, so a row can use "-" to demand that no access
        // was marked.
        if (!mark.valid) return "-";
        v = mark.address;
    } else if (n == "LN") v = m.last_nesting;
    else if (n == "NR") v = m.Nesting_table[m.last_nesting].return_address;
    else if (n == "NK") v = m.Nesting_table[m.last_nesting].kind;
    else if (n == "NV") v = m.Nesting_valid;
    else if (n == "LTOP") v = m.Level_top;
    else if (n == "LS1") v = m.Level_stack[1];
    else if (n == "LS2") v = m.Level_stack[2];
    else if (n == "STOP") v = sim.run.Stop_request;
    else if (n == "SPEED") v = sim.run.Show_speed;
    else if (n == "TOA") v = sim.run.Trace_over_active;
    else if (n == "TOR") v = sim.run.Trace_over_return;
    else if (n == "SAVED") v = sim.run.Saved_stop_request;
    else return "?unknown name " + n;
    // Upper-case digits without leading zeros, the form State_mismatches also gives the wanted
    // value, since the two are compared as text. An unknown name has already returned a text that
    // no wanted value can equal, so a misspelt expectation fails.
    char text[8];
    std::snprintf(text, sizeof text, "%X", v);
    return text;
}

inline void Set_state(Simulator& sim, const std::string& text) {
    Machine_state& m = sim.m;
    // Items take effect from left to right. PSW=10 R2=44 selects bank 2 first and writes
    // Iram[12h]; in the reverse order the write would go to the bank in force before.
    for (const State_item& it : Parse_state(text)) {
        const std::string& n = it.name;
        if (n == "NEST") {
            const auto dot = it.value.find('.');
            // Raised first, because entry 0 is not used for a call. Several NEST items therefore
            // stack up with the newest last. NEST=1.2 stores kind 1 at level 2.
            ++m.last_nesting;
            m.Nesting_table[m.last_nesting] = Nesting_entry{
                0, static_cast<std::uint8_t>(Hex(it.value.substr(0, dot))),
                static_cast<std::uint8_t>(Hex(it.value.substr(dot + 1)))};
            continue;
        }
        // Handled before the call of Hex below, which would read 256 as 256h. Any other text
        // selects 64K.
        if (n == "XSIZE") {
            sim.s.Xdata_size = it.value == "256" ? Xdata_kind::Size_256 : Xdata_kind::Size_64k;
            continue;
        }
        // Runs for the remaining names, ESC included, so each of them needs a hexadecimal value.
        const unsigned v = Hex(it.value);
        // Byte-wide items take the low eight bits; the 16-bit ones are set from v instead.
        const auto b = static_cast<std::uint8_t>(v);
        // Flags are written directly, so a row can start from a P that does not fit A, such as
        // A=01 P=0. Names that only Get_item knows, such as M3 or GUARD, fall through to the throw
        // at the end.
        if (n == "A") m.ACC = b;
        else if (n == "B") m.B = b;
        else if (n == "SP") m.SP = b;
        else if (n == "DPTR") m.DPTR = static_cast<std::uint16_t>(v);
        else if (n == "PC") m.PC = static_cast<std::uint16_t>(v);
        else if (n == "PSW") Set_psw(m, b);
        else if (n == "IE") Set_ie(m, b);
        else if (n == "IP") Set_ip(m, b);
        else if (n == "TCON") Set_tcon(m, b);
        else if (n == "TMOD") Set_tmod(m, b);
        else if (n == "SCON") Set_scon(m, b);
        else if (n == "PCON") Set_pcon(m, b);
        else if (n == "CY") m.CY = b;
        else if (n == "AC") m.AC = b;
        else if (n == "OV") m.OV = b;
        else if (n == "P") m.P = b;
        else if (n == "F0") m.F0 = b;
        else if (n == "F1") m.F1 = b;
        else if (n == "BANK") m.Bank_base = b;
        else if (n.size() == 2 && n[0] == 'R' && n[1] >= '0' && n[1] <= '7') m.Iram[m.Bank_base + n[1] - '0'] = b;
        else if (n.size() == 2 && n[0] == 'P' && n[1] >= '0' && n[1] <= '3') m.Port_latch[n[1] - '0'] = b;
        else if (n == "I") m.Iram[Hex(it.index) & 0x7F] = b;
        else if (n == "X") m.Xdata_memory[Hex(it.index)] = b;
        else if (n == "C") m.Code_memory[Hex(it.index)] = b;
        else if (n == "RL") m.Read_latch = v != 0;
        else if (n == "LN") m.last_nesting = static_cast<std::uint16_t>(v);
        else if (n == "LTOP") m.Level_top = b;
        else if (n == "LS1") m.Level_stack[1] = b;
        else if (n == "LS2") m.Level_stack[2] = b;
        else if (n == "STOP") sim.run.Stop_request = b;
        else if (n == "TOA") sim.run.Trace_over_active = b;
        else if (n == "SPEED") sim.run.Show_speed = b;
        else if (n == "ESC") continue;  // the host's answer; the fixture reads it
        else if (n.size() == 5 && n.rfind("PMAP", 0) == 0) sim.s.Port_map[n[4] - '0'] = b;
        else if (n == "CMAP") sim.s.Code_map[Hex(it.index)] = b;
        else if (n == "XMAP") sim.s.Xdata_map[Hex(it.index)] = b;
        else if (n == "NES") sim.s.Nesting_on = v != 0;
        else if (n == "FAST") sim.s.Fast_flag = b;
        else if (n == "WATCH") sim.s.Watch_flag = b;
        else if (n == "TRACEOVER") sim.s.Trace_over = b;
        else throw std::runtime_error("unknown state name " + n);
    }
}

// Every item of the expectation whose value differs, as "NAME=got (want X)".
inline std::string State_mismatches(const Simulator& sim, const std::string& expected) {
    // Stays empty when all items agree. Tests compare it with "", so a failure prints the
    // differing items.
    std::string out;
    for (const State_item& it : Parse_state(expected)) {
        std::string want = it.value;
        // Brings the wanted value to the form Get_item returns: 07 becomes 7 and 0103 becomes 103.
        // A "-" must be left out, as Hex would throw on it.
        if (want != "-") {
            char text[8];
            std::snprintf(text, sizeof text, "%X", Hex(want));
            want = text;
        }
        const std::string got = Get_item(sim, it);
        if (got != want) {
            out += it.name + (it.index.empty() ? "" : "[" + it.index + "]") + "=" + got +
                   " (want " + want + ") ";
        }
    }
    return out;
}

// Empty text gives no bytes, which a case without code of its own relies on.
inline std::vector<std::uint8_t> Hex_bytes(const std::string& text) {
    std::vector<std::uint8_t> bytes;
    std::istringstream in(text);
    std::string word;
    while (in >> word) bytes.push_back(static_cast<std::uint8_t>(Hex(word)));
    return bytes;
}

}  // namespace tavro::testing
