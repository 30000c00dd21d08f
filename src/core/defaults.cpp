/*
 * Sets the start values of the machine, the run control and the settings. Load_defaults fixes the
 * clock frequency first and derives the machine cycle time Tcy from it, because the interrupt and
 * serial generators turn their microsecond periods into cycles with that value. The cycle count is
 * set to 0, so their first times are one period from the start.
 */
#include "core/defaults.h"

#include <cmath>

namespace tavro {

// Tcy is in seconds, so Tcy * 1e6 is microseconds per cycle. At 12 MHz that is 1 and 2000 us give
// 2000 cycles; at 24 MHz it is 0.5 and they give 4000. The rounded result must fit a signed 32-bit
// value.
std::int32_t Period_cycles(std::uint32_t period_us, long double Tcy) {
    return static_cast<std::int32_t>(std::llround(period_us / (Tcy * 1e6L)));
}

namespace {

void Default_int_generator(Int_generator& g, long double Tcy) {
    g.Time_on = false;
    g.Period_us = 2000;
    g.Next_time = Period_cycles(g.Period_us, Tcy);
    g.Address_on = false;
    g.Address = 0;
    g.Key_on = true;
}

// Period is the reciprocal of the frequency, which must not be zero: 1000 gives 0.001.
void Default_pulse_generator(Pulse_generator& g, long double frequency) {
    g.On = false;
    g.Frequency = frequency;
    g.Period = 1.0L / frequency;
    g.Accumulated = 0.0L;
}

}  // namespace

void Load_defaults(Simulator& sim) {
    Machine_state& m = sim.m;
    Sim_settings& s = sim.s;

    m.Fre = 12.0L;
    // Fre is in MHz and a machine cycle takes 12 clocks: 12 / (12 * 1e6) is 1 microsecond.
    m.Tcy = 12.0L / (m.Fre * 1e6L);
    s.Fre_min = 1.2L;
    s.Fre_max = 40.0L;
    Set_cycles(m, 0);
    m.ACC = 0;

    for (Break_reg& b : sim.dbg.Break_regs) b = Break_reg{};
    sim.run.Trace_over_active = 0;
    sim.run.Trace_over_return = 0;
    static constexpr const char* cond_texts[5] = {"A + B = 0", "R0 > 5", "SP & 07 = 0", "RS = 3",
                                                  "PC = SP"};
    for (std::size_t k = 0; k < 5; ++k) {
        Cond_reg& c = sim.dbg.Cond_regs[k];
        c.Cond_ON = false;
        c.Cond_hit = false;
        // Only the text is set here; compiled keeps what it held.
        c.Cond_txt = cond_texts[k];
    }
    sim.dbg.Any_cond_on = false;

    s.Processor_mode = Processor_kind::I8031;
    // The map in use and the saved one differ in the first entry only.
    s.Port_map = {Map_absent, Map_pc, Map_pc, Map_pc};
    s.Saved_port_map = {Map_pc, Map_pc, Map_pc, Map_pc};
    s.Code_map.fill(Map_pc);
    s.Saved_code_map.fill(Map_pc);
    s.Xdata_map.fill(Map_pc);
    s.Saved_xdata_map.fill(Map_pc);
    s.Xdata_size = Xdata_kind::Size_64k;
    s.Run_mode = 1;
    s.Fast_flag = 0;
    s.Watch_flag = 0;
    s.Trace_over = 0;

    Default_int_generator(s.Int0_generator, m.Tcy);
    Default_int_generator(s.Int1_generator, m.Tcy);
    Default_pulse_generator(s.T0_generator, 1000.0L);
    Default_pulse_generator(s.T1_generator, 10000.0L);
    Default_pulse_generator(s.T2_generator, 10000.0L);
    Default_pulse_generator(s.T2ex_generator, 1000.0L);
    s.Generator_freq_min = 1.0L;
    s.Generator_freq_max = 500000.0L;
    s.Serial_gen.Time_on = false;
    s.Serial_gen.Period_us = 4000;
    s.Serial_gen.Start_time = Period_cycles(s.Serial_gen.Period_us, m.Tcy);
    s.Serial_gen.Key_on = true;
    s.Serial_gen.Address_on = false;
    s.Serial_gen.Address = 0;
    s.Serial_in_list = Serial_list{};
    s.Serial_out_list = Serial_list{};

    // Level 0 is the main program. Enter_interrupt compares a request with the top entry, so both
    // level 1 and level 2 can enter from here.
    m.Level_top = 0;
    m.Level_stack = {0, 0, 0};
}

}  // namespace tavro
