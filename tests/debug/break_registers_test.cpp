#include "debug/break_registers.h"

#include <gtest/gtest.h>

#include "debug/condition.h"

namespace tavro {
namespace {

TEST(Break_registers, DirectKindsKeepLowByte) {
    auto sim = Make_simulator();
    Set_break_register(*sim, 1, true, Mark_direct_read, 0x1234);
    Set_break_register(*sim, 2, true, Mark_xdata_write, 0x1234);
    EXPECT_EQ(sim->dbg.Break_regs[0].Address, 0x34);
    EXPECT_EQ(sim->dbg.Break_regs[1].Address, 0x1234);
}

TEST(Break_registers, HitNeedsOnValidMarkAndSameAddress) {
    auto sim = Make_simulator();
    Set_break_register(*sim, 3, true, Mark_xdata_write, 0x0100);
    EXPECT_EQ(First_break_hit(*sim), 0);
    sim->m.Access_mark[Mark_xdata_write] = {0x0100, true};
    EXPECT_EQ(First_break_hit(*sim), 3);
    sim->m.Access_mark[Mark_xdata_write] = {0x0101, true};
    EXPECT_EQ(First_break_hit(*sim), 0);
    sim->m.Access_mark[Mark_xdata_write] = {0x0100, false};
    EXPECT_EQ(First_break_hit(*sim), 0);
    sim->m.Access_mark[Mark_xdata_write] = {0x0100, true};
    sim->dbg.Break_regs[2].ON = false;
    EXPECT_EQ(First_break_hit(*sim), 0);
}

TEST(Break_registers, FirstOfSeveralWins) {
    auto sim = Make_simulator();
    Set_break_register(*sim, 4, true, Mark_pc, 0x0010);
    Set_break_register(*sim, 2, true, Mark_code_read, 0x0010);
    sim->m.Access_mark[Mark_pc] = {0x0010, true};
    sim->m.Access_mark[Mark_code_read] = {0x0010, true};
    EXPECT_EQ(First_break_hit(*sim), 2);
}

TEST(Clean_up_restored_settings, CutsDirectAddressesAndCompilesConditions) {
    auto sim = Make_simulator();
    sim->dbg.Break_regs[0] = {true, Mark_direct_write, 0x12F0};
    sim->dbg.Break_regs[1] = {true, Mark_xdata_read, 0x12F0};
    sim->dbg.Break_regs[2] = {false, Mark_direct_read, 0xABCD};
    sim->dbg.Cond_regs[0].Cond_txt = "A = 100";
    sim->dbg.Cond_regs[1].Cond_txt = "B = 2";
    Clean_up_restored_settings(*sim);
    EXPECT_EQ(sim->dbg.Break_regs[0].Address, 0xF0);
    EXPECT_EQ(sim->dbg.Break_regs[1].Address, 0x12F0);
    EXPECT_EQ(sim->dbg.Break_regs[2].Address, 0xCD);
    EXPECT_EQ(sim->dbg.Cond_regs[0].Cond_txt, "A = 0");
    EXPECT_EQ(sim->dbg.Cond_regs[1].Cond_txt, "B = 2");
    sim->m.B = 2;
    EXPECT_TRUE(Condition_holds(sim->m, sim->dbg.Cond_regs[1].compiled));
}

}  // namespace
}  // namespace tavro
