/*
 * Checks that Load_defaults brings a used simulator back to its start values, and that
 * Period_cycles turns microseconds into machine cycles. The first test dirties machine state,
 * breakpoints, run flags, settings and serial lists, makes one call, then compares the fields with
 * literal defaults. The dirtying must come before the call, since a fresh simulator could hold the
 * defaults already and hide a field that is not written.
 */
#include "core/defaults.h"

#include <gtest/gtest.h>

namespace tavro {
namespace {

TEST(Load_defaults, OverwritesEverySettingItOwns) {
    auto sim = Make_simulator();
    // This s is the whole simulator: s.s is its settings, s.m the machine state, s.dbg the break
    // registers and conditions, s.run the run control.
    Simulator& s = *sim;
    // Values as a pick list or an earlier run could have left them.
    s.m.Fre = 24.0L;
    s.m.Tcy = 0.5e-6L;
    s.m.ntp = 1234;
    s.m.ACC = 0x55;
    s.dbg.Break_regs[2] = {true, 3, 0x1234};
    s.dbg.Cond_regs[4].Cond_ON = true;
    s.dbg.Cond_regs[4].Cond_txt = "A = 1";
    s.dbg.Any_cond_on = true;
    s.run.Trace_over_active = 1;
    s.run.Trace_over_return = 0x200;
    s.s.Processor_mode = Processor_kind::I8051;
    s.s.Port_map = {Map_pc, Map_board, Map_undefined, Map_absent};
    // One entry stands for the whole map here, and likewise for the XDATA map below.
    s.s.Code_map[10] = Map_absent;
    s.s.Xdata_map[200] = Map_board;
    s.s.Xdata_size = Xdata_kind::Size_256;
    s.s.Run_mode = 0;
    s.s.Fast_flag = 1;
    s.s.Trace_over = 1;
    s.s.Int1_generator.Time_on = true;
    s.s.Int1_generator.Next_time = 7;
    s.s.T0_generator.Frequency = 5;
    s.s.Serial_in_list.count = 3;
    s.s.Serial_in_list.ch[2] = 'x';
    s.s.Serial_out_list.count = 25;
    s.m.Level_top = 2;
    s.m.Level_stack = {0, 1, 2};

    Load_defaults(s);

    EXPECT_EQ(s.m.Fre, 12.0L);
    // Twelve clocks per machine cycle at 12 MHz make 1 microsecond. The comparison is exact, so
    // the expected value is written as a long double division and not as a rounded decimal.
    EXPECT_EQ(s.m.Tcy, 12.0L / 12e6L);
    EXPECT_EQ(s.s.Fre_min, 1.2L);
    EXPECT_EQ(s.s.Fre_max, 40.0L);
    EXPECT_EQ(s.m.ntp, 0);
    EXPECT_EQ(s.m.ACC, 0);
    for (const Break_reg& b : s.dbg.Break_regs) {
        EXPECT_FALSE(b.ON);
        EXPECT_EQ(b.Mem, 0);
        EXPECT_EQ(b.Address, 0);
    }
    EXPECT_EQ(s.run.Trace_over_active, 0);
    EXPECT_EQ(s.run.Trace_over_return, 0);
    const char* texts[] = {"A + B = 0", "R0 > 5", "SP & 07 = 0", "RS = 3", "PC = SP"};
    for (int k = 0; k < 5; ++k) {
        EXPECT_FALSE(s.dbg.Cond_regs[static_cast<std::size_t>(k)].Cond_ON);
        EXPECT_EQ(s.dbg.Cond_regs[static_cast<std::size_t>(k)].Cond_txt, texts[k]);
    }
    EXPECT_FALSE(s.dbg.Any_cond_on);
    EXPECT_EQ(s.s.Processor_mode, Processor_kind::I8031);
    // The active and the saved port map differ in their first entry, so the two must be set
    // separately.
    EXPECT_EQ(s.s.Port_map, (std::array<std::uint8_t, 4>{Map_absent, Map_pc, Map_pc, Map_pc}));
    EXPECT_EQ(s.s.Saved_port_map, (std::array<std::uint8_t, 4>{Map_pc, Map_pc, Map_pc, Map_pc}));
    EXPECT_EQ(s.s.Code_map[10], Map_pc);
    EXPECT_EQ(s.s.Xdata_map[200], Map_pc);
    EXPECT_EQ(s.s.Xdata_size, Xdata_kind::Size_64k);
    EXPECT_EQ(s.s.Run_mode, 1);
    EXPECT_EQ(s.s.Fast_flag, 0);
    EXPECT_EQ(s.s.Watch_flag, 0);
    EXPECT_EQ(s.s.Trace_over, 0);
    EXPECT_FALSE(s.s.Int1_generator.Time_on);
    EXPECT_EQ(s.s.Int1_generator.Period_us, 2000u);
    // Next_time is in cycles and Period_us in microseconds; the numbers agree only because a
    // default cycle lasts 1 microsecond and ntp restarts at 0.
    EXPECT_EQ(s.s.Int1_generator.Next_time, 2000);
    EXPECT_TRUE(s.s.Int0_generator.Key_on);
    EXPECT_EQ(s.s.T0_generator.Frequency, 1000.0L);
    EXPECT_EQ(s.s.T0_generator.Period, 1.0L / 1000.0L);
    EXPECT_EQ(s.s.T1_generator.Frequency, 10000.0L);
    EXPECT_EQ(s.s.Serial_gen.Period_us, 4000u);
    EXPECT_EQ(s.s.Serial_gen.Start_time, 4000);
    EXPECT_TRUE(s.s.Serial_gen.Key_on);
    EXPECT_EQ(s.s.Serial_in_list.count, 0);
    EXPECT_EQ(s.s.Serial_in_list.index, 0);
    // Resetting the count is not enough: the old character in the slot must be cleared too.
    EXPECT_EQ(s.s.Serial_in_list.ch[2], 0);
    EXPECT_EQ(s.s.Serial_out_list.count, 0);
    EXPECT_EQ(s.m.Level_top, 0);
    EXPECT_EQ(s.m.Level_stack, (std::array<std::uint8_t, 3>{0, 0, 0}));
}

TEST(Period_cycles, RoundsToWholeCycles) {
    EXPECT_EQ(Period_cycles(2000, 1e-6L), 2000);
    // Truncation would give 1166 here, while the next case, 13333.33, must round down; together
    // they pin rounding to nearest.
    EXPECT_EQ(Period_cycles(2000, 12.0L / 7e6L), 1167);  // 1166.67
    EXPECT_EQ(Period_cycles(4000, 12.0L / 40e6L), 13333);
}

}  // namespace
}  // namespace tavro
