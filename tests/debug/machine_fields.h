// Every field of the machine and of the settings a window shows, compared
// one by one: the names of those that differ between two simulators.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "core/simulator.h"

namespace tavro::test {

inline std::vector<std::string> Machine_differences(const Simulator& x, const Simulator& y) {
    std::vector<std::string> out;
    const auto f = [&](const char* name, const auto& a, const auto& b) {
        if (!(a == b)) out.emplace_back(name);
    };
    const auto bytes = [&](const char* name, const auto& a, const auto& b) {
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (a[i] != b[i]) {
                char text[64];
                std::snprintf(text, sizeof text, "%s[%zX]", name, i);
                out.emplace_back(text);
                return;
            }
        }
    };
    const Machine_state& a = x.m;
    const Machine_state& b = y.m;
    bytes("Code_memory", a.Code_memory, b.Code_memory);
    bytes("Xdata_memory", a.Xdata_memory, b.Xdata_memory);
    bytes("Iram", a.Iram, b.Iram);
    f("PC", a.PC, b.PC);
    f("Instruction_address", a.Instruction_address, b.Instruction_address);
    f("ACC", a.ACC, b.ACC);
    f("B", a.B, b.B);
    f("SP", a.SP, b.SP);
    f("DPTR", a.DPTR, b.DPTR);
    f("CY", a.CY, b.CY);
    f("AC", a.AC, b.AC);
    f("OV", a.OV, b.OV);
    f("P", a.P, b.P);
    f("F0", a.F0, b.F0);
    f("F1", a.F1, b.F1);
    f("Bank_base", a.Bank_base, b.Bank_base);
    bytes("Port_latch", a.Port_latch, b.Port_latch);
    f("TL0", a.TL0, b.TL0);
    f("TH0", a.TH0, b.TH0);
    f("TL1", a.TL1, b.TL1);
    f("TH1", a.TH1, b.TH1);
    f("EA", a.EA, b.EA);
    f("ES", a.ES, b.ES);
    f("ET1", a.ET1, b.ET1);
    f("EX1", a.EX1, b.EX1);
    f("ET0", a.ET0, b.ET0);
    f("EX0", a.EX0, b.EX0);
    f("PS", a.PS, b.PS);
    f("PT1", a.PT1, b.PT1);
    f("PX1", a.PX1, b.PX1);
    f("PT0", a.PT0, b.PT0);
    f("PX0", a.PX0, b.PX0);
    f("TF1", a.TF1, b.TF1);
    f("TR1", a.TR1, b.TR1);
    f("TF0", a.TF0, b.TF0);
    f("TR0", a.TR0, b.TR0);
    f("IE1", a.IE1, b.IE1);
    f("IT1", a.IT1, b.IT1);
    f("IE0", a.IE0, b.IE0);
    f("IT0", a.IT0, b.IT0);
    f("GATE1", a.GATE1, b.GATE1);
    f("CT1", a.CT1, b.CT1);
    f("GATE0", a.GATE0, b.GATE0);
    f("CT0", a.CT0, b.CT0);
    f("T1_mode", a.T1_mode, b.T1_mode);
    f("T0_mode", a.T0_mode, b.T0_mode);
    f("Serial_mode", a.Serial_mode, b.Serial_mode);
    f("SM2", a.SM2, b.SM2);
    f("REN", a.REN, b.REN);
    f("TB8", a.TB8, b.TB8);
    f("RB8", a.RB8, b.RB8);
    f("TI", a.TI, b.TI);
    f("RI", a.RI, b.RI);
    f("Sbuf_out", a.Sbuf_out, b.Sbuf_out);
    f("Sbuf_in", a.Sbuf_in, b.Sbuf_in);
    f("SMOD", a.SMOD, b.SMOD);
    f("GF1", a.GF1, b.GF1);
    f("GF0", a.GF0, b.GF0);
    f("PD", a.PD, b.PD);
    f("IDL", a.IDL, b.IDL);
    f("TF2", a.TF2, b.TF2);
    f("EXF2", a.EXF2, b.EXF2);
    f("RCLK", a.RCLK, b.RCLK);
    f("TCLK", a.TCLK, b.TCLK);
    f("EXEN2", a.EXEN2, b.EXEN2);
    f("TR2", a.TR2, b.TR2);
    f("CT2", a.CT2, b.CT2);
    f("CPRL2", a.CPRL2, b.CPRL2);
    f("TL2", a.TL2, b.TL2);
    f("TH2", a.TH2, b.TH2);
    f("RCAP2L", a.RCAP2L, b.RCAP2L);
    f("RCAP2H", a.RCAP2H, b.RCAP2H);
    f("ET2", a.ET2, b.ET2);
    f("PT2", a.PT2, b.PT2);
    f("Timer2", a.Timer2, b.Timer2);
    f("ntp", a.ntp, b.ntp);
    f("Ntp_wraps", a.Ntp_wraps, b.Ntp_wraps);
    f("Cycle_start", a.Cycle_start, b.Cycle_start);
    f("Fre", a.Fre, b.Fre);
    f("Tcy", a.Tcy, b.Tcy);
    bytes("Level_stack", a.Level_stack, b.Level_stack);
    f("Level_top", a.Level_top, b.Level_top);
    f("Reti_guard", a.Reti_guard, b.Reti_guard);
    f("last_nesting", a.last_nesting, b.last_nesting);
    for (std::size_t i = 0; i < a.Nesting_table.size(); ++i) {
        const Nesting_entry& p = a.Nesting_table[i];
        const Nesting_entry& q = b.Nesting_table[i];
        if (p.return_address != q.return_address || p.kind != q.kind || p.level != q.level) {
            out.emplace_back("Nesting_table[" + std::to_string(i) + "]");
            break;
        }
    }
    f("Nesting_valid", a.Nesting_valid, b.Nesting_valid);
    bytes("Stack_mark", a.Stack_mark, b.Stack_mark);
    for (std::size_t i = 0; i < a.Access_mark.size(); ++i) {
        if (a.Access_mark[i].valid != b.Access_mark[i].valid ||
            a.Access_mark[i].address != b.Access_mark[i].address)
            out.emplace_back("Access_mark[" + std::to_string(i) + "]");
    }
    f("Read_latch", a.Read_latch, b.Read_latch);
    f("T0_mode3", a.T0_mode3, b.T0_mode3);
    f("T1_overflow", a.T1_overflow, b.T1_overflow);
    f("T2_overflows", a.T2_overflows, b.T2_overflows);
    f("Tx_busy", a.Tx_busy, b.Tx_busy);
    f("Tx_remaining", a.Tx_remaining, b.Tx_remaining);
    f("Rx_busy", a.Rx_busy, b.Rx_busy);
    f("Rx_remaining", a.Rx_remaining, b.Rx_remaining);

    // What the windows of the settings show: generators and serial lists.
    const Sim_settings& s = x.s;
    const Sim_settings& t = y.s;
    const auto gen = [&](const char* name, const Int_generator& p, const Int_generator& q) {
        if (p.Time_on != q.Time_on || p.Period_us != q.Period_us || p.Next_time != q.Next_time ||
            p.Address_on != q.Address_on || p.Address != q.Address || p.Key_on != q.Key_on)
            out.emplace_back(name);
    };
    gen("Int0_generator", s.Int0_generator, t.Int0_generator);
    gen("Int1_generator", s.Int1_generator, t.Int1_generator);
    const auto pulse = [&](const char* name, const Pulse_generator& p, const Pulse_generator& q) {
        if (p.On != q.On || p.Frequency != q.Frequency || p.Period != q.Period ||
            p.Accumulated != q.Accumulated)
            out.emplace_back(name);
    };
    pulse("T0_generator", s.T0_generator, t.T0_generator);
    pulse("T1_generator", s.T1_generator, t.T1_generator);
    pulse("T2_generator", s.T2_generator, t.T2_generator);
    pulse("T2ex_generator", s.T2ex_generator, t.T2ex_generator);
    const Serial_generator& g = s.Serial_gen;
    const Serial_generator& h = t.Serial_gen;
    if (g.Time_on != h.Time_on || g.Period_us != h.Period_us || g.Start_time != h.Start_time ||
        g.Key_on != h.Key_on || g.Address_on != h.Address_on || g.Address != h.Address)
        out.emplace_back("Serial_gen");
    const auto list = [&](const char* name, const Serial_list& p, const Serial_list& q) {
        if (p.count != q.count || p.index != q.index || p.ch != q.ch || p.ninth != q.ninth)
            out.emplace_back(name);
    };
    list("Serial_in_list", s.Serial_in_list, t.Serial_in_list);
    list("Serial_out_list", s.Serial_out_list, t.Serial_out_list);
    f("Rx_from_line", x.Rx_from_line, y.Rx_from_line);
    return out;
}

}  // namespace tavro::test
