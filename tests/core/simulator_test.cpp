#include "core/simulator.h"

#include <gtest/gtest.h>

namespace tavro {
namespace {

TEST(Simulator, FreshInstancesAreIndependent) {
    auto a = Make_simulator();
    auto b = Make_simulator();
    a->m.Iram[0x30] = 0x55;
    EXPECT_EQ(b->m.Iram[0x30], 0);
    EXPECT_EQ(a->s.Code_map[63], Map_pc);
    EXPECT_EQ(a->s.Port_map[0], Map_absent);
}

}  // namespace
}  // namespace tavro
