#include "core/sfr_table.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>

#include "core/recording_host.h"
#include "core/sfr_access.h"

namespace tavro {
namespace {

using testing::Recording_host;

std::string Hex2(unsigned v) {
    char text[4];
    std::snprintf(text, sizeof text, "%02X", v & 0xFF);
    return text;
}

struct Chip_case {
    const char* name;
    Processor_kind kind;
};

struct Sfr_table_chip : ::testing::TestWithParam<Chip_case> {
    Recording_host host;

    std::unique_ptr<Simulator> Fresh() {
        auto sim = Make_simulator();
        sim->host = &host;
        sim->s.Processor_mode = GetParam().kind;
        sim->s.Port_map = {Map_pc, Map_pc, Map_pc, Map_pc};
        Hardware_reset(*sim);
        return sim;
    }
    bool Timer2() const { return Has_timer2(GetParam().kind); }
};

// The name table and the instruction paths agree on which SFRs exist, on
// what they read and on what a write leaves: a register added to one and
// not the other, or an entry with another register's rule, shows here.
TEST_P(Sfr_table_chip, EntriesMatchTheInstructionPaths) {
    for (int a = 0x80; a < 0x100; ++a) {
        const auto address = static_cast<std::uint8_t>(a);
        SCOPED_TRACE(Hex2(address));
        const Sfr_entry* entry = Find_sfr(address, Timer2());
        auto sim = Fresh();
        host.events.clear();
        const std::uint8_t read = Read_direct(*sim, address);
        EXPECT_EQ(entry != nullptr, host.events.empty());
        if (entry == nullptr) {
            EXPECT_EQ(Sfr_peek(sim->m, address), 0xFF);
            continue;
        }
        EXPECT_EQ(entry->address, address);
        EXPECT_EQ(entry->value(sim->m), read);
        for (std::uint8_t v : {0x00, 0x5A, 0xA5, 0xFF}) {
            auto written = Fresh();
            auto set = Fresh();
            Write_direct(*written, address, v);
            entry->set(set->m, v);
            EXPECT_EQ(Read_direct(*written, address), entry->value(written->m));
            EXPECT_EQ(Sfr_peek(written->m, address), entry->value(written->m));
            // SBUF: a write sends, a read receives; the entry sets what is read.
            const std::uint8_t expected = address == 0x99 ? v : entry->value(written->m);
            EXPECT_EQ(entry->value(set->m), expected) << "written " << Hex2(v);
        }
        EXPECT_EQ(Find_sfr(entry->name, Timer2()), entry);
    }
    EXPECT_EQ(Find_sfr("T2CON", Timer2()) != nullptr, Timer2());
    EXPECT_EQ(Find_sfr("XYZ", Timer2()), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Chips, Sfr_table_chip,
                         ::testing::Values(Chip_case{"I8031", Processor_kind::I8031},
                                           Chip_case{"I8051", Processor_kind::I8051},
                                           Chip_case{"I8052", Processor_kind::I8052},
                                           Chip_case{"I8032", Processor_kind::I8032}),
                         [](const auto& info) { return std::string(info.param.name); });

// The 8052 list is the 8051's in address order with timer 2's registers and
// the two bits it names in IE and IP; nothing of the 8051 changes.
TEST(Sfr_table, Timer2ExtendsThe8051WithoutChangingIt) {
    std::set<int> added;
    int previous = -1;
    for (const Sfr_entry& e : Sfr_rows(true)) {
        EXPECT_GT(e.address, previous);
        previous = e.address;
        const Sfr_entry* base = Find_sfr(e.address, false);
        if (base == nullptr) {
            added.insert(e.address);
            continue;
        }
        EXPECT_EQ(e.name, base->name);
        EXPECT_EQ(e.value, base->value);
        EXPECT_EQ(e.set, base->set);
        for (int b = 0; b < 8; ++b) {
            const int bit = e.address + b;
            if (bit == 0xAD || bit == 0xBD) {
                EXPECT_EQ(base->bits[b], "");
                EXPECT_EQ(e.bits[b], bit == 0xAD ? "ET2" : "PT2");
            } else {
                EXPECT_EQ(e.bits[b], base->bits[b]) << e.name << "." << b;
            }
        }
    }
    EXPECT_EQ(added, (std::set<int>{0xC8, 0xCA, 0xCB, 0xCC, 0xCD}));
    EXPECT_EQ(Sfr_rows(true).size(), Sfr_rows(false).size() + added.size());
}

TEST(Sfr_table, BitNamingFollowsTheRegister) {
    const Sfr_entry& p1 = *Find_sfr(P1_address, false);
    const Sfr_entry& tcon = *Find_sfr(Tcon_address, false);
    const Sfr_entry& tmod = *Find_sfr(Tmod_address, false);
    EXPECT_TRUE(Numbered_bits(p1));
    EXPECT_TRUE(Numbered_bits(*Find_sfr(Acc_address, false)));
    EXPECT_FALSE(Numbered_bits(tcon));
    EXPECT_EQ(tcon.bits[7], "TF1");
    // TMOD is not bit-addressable: its bits have names, but no addresses.
    EXPECT_FALSE(Bit_addressable(tmod));
    EXPECT_FALSE(Numbered_bits(*Find_sfr(Sp_address, false)));
    EXPECT_EQ(tmod.bits[7], "GATE");
}

}  // namespace
}  // namespace tavro
