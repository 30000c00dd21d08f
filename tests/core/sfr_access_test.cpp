#include "core/sfr_access.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "core/machine_text.h"
#include "core/recording_host.h"
#include "link/link.h"

namespace tavro {
namespace {

using testing::Recording_host;
using testing::Set_state;
using testing::State_mismatches;

// Every value the core sends to the board, and canned answers to receives.
class Recording_link : public Link_transport {
public:
    std::vector<int> sent;
    std::vector<std::uint8_t> answers;
    std::size_t next = 0;
    void Link_send(std::uint8_t value) override { sent.push_back(value); }
    std::uint8_t Link_receive() override { return next < answers.size() ? answers[next++] : 0; }
};

struct Sfr_access : ::testing::Test {
    std::unique_ptr<Simulator> sim = Make_simulator();
    Recording_host host;
    Recording_link link;

    void SetUp() override {
        sim->host = &host;
        sim->link = &link;
        Hardware_reset(*sim);
    }
};

// ---- register read and write rules ------------------------------------

struct Register_case {
    const char* name;
    std::uint8_t address;
    std::uint8_t written;
    std::uint8_t read_back;
    const char* state;  // fields after the write
};

std::ostream& operator<<(std::ostream& out, const Register_case& c) { return out << c.name; }

const Register_case Register_cases[] = {
    {"psw_ff_keeps_user_flag", 0xD0, 0xFF, 0xFF, "CY=1 AC=1 F0=1 BANK=18 OV=1 F1=1 P=1"},
    {"psw_02_is_user_flag_alone", 0xD0, 0x02, 0x02, "F1=1 P=0 CY=0 BANK=0"},
    {"psw_bank_bits", 0xD0, 0x08, 0x08, "BANK=8"},
    {"ie_00_reads_60", 0xA8, 0x00, 0x60, "IE=60 GUARD=1"},
    {"ie_ff", 0xA8, 0xFF, 0xFF, "GUARD=1"},
    {"ip_ff", 0xB8, 0xFF, 0xFF, "GUARD=1"},
    {"ip_00_reads_e0", 0xB8, 0x00, 0xE0, "GUARD=1"},
    {"pcon_00_reads_70", 0x87, 0x00, 0x70, ""},
    {"pcon_8f", 0x87, 0x8F, 0xFF, ""},
    {"tcon", 0x88, 0xA5, 0xA5, "TCON=A5"},
    {"tmod", 0x89, 0x5A, 0x5A, "TMOD=5A"},
    {"scon", 0x98, 0xC3, 0xC3, "SCON=C3"},
    {"sp", 0x81, 0x30, 0x30, "SP=30"},
    {"dpl", 0x82, 0x34, 0x34, "DPTR=0034"},
    {"dph", 0x83, 0x12, 0x12, "DPTR=1200"},
    {"tl0", 0x8A, 0x01, 0x01, "TL0=01"},
    {"tl1", 0x8B, 0x02, 0x02, "TL1=02"},
    {"th0", 0x8C, 0x03, 0x03, "TH0=03"},
    {"th1", 0x8D, 0x04, 0x04, "TH1=04"},
    {"sbuf_write_sends_read_receives", 0x99, 0x41, 0xFF, "SBUF_OUT=41 TXB=1"},
    {"acc_sets_parity", 0xE0, 0x07, 0x07, "A=07 P=1"},
    {"b", 0xF0, 0x99, 0x99, "B=99"},
    {"p1", 0x90, 0x5A, 0x5A, "P1=5A"},
    {"iram_30", 0x30, 0x77, 0x77, "I[30]=77"},
};

struct Register_rule : Sfr_access, ::testing::WithParamInterface<Register_case> {};

TEST_P(Register_rule, WriteThenReadThroughTables) {
    const Register_case& c = GetParam();
    sim->m.Reti_guard = false;
    Write_table[c.address](*sim, c.address, c.written);
    EXPECT_EQ(State_mismatches(*sim, c.state), "");
    char mark[16];
    std::snprintf(mark, sizeof mark, "M3=%X M4=-", c.address);
    EXPECT_EQ(State_mismatches(*sim, mark), "");
    EXPECT_EQ(Read_table[c.address](*sim, c.address), c.read_back);
    EXPECT_EQ(sim->m.Access_mark[Mark_direct_read].address, c.address);
    EXPECT_TRUE(sim->m.Access_mark[Mark_direct_read].valid);
    EXPECT_EQ(host.Joined(), "");
}

INSTANTIATE_TEST_SUITE_P(Sfr_access, Register_rule, ::testing::ValuesIn(Register_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Sfr_access, PswParityHoldsUntilAccIsWritten) {
    Set_state(*sim, "A=00");
    Write_direct(*sim, Psw_address, 0xFF);
    EXPECT_EQ(sim->m.P, 1);
    Write_direct(*sim, Acc_address, 0x00);
    EXPECT_EQ(Psw_value(sim->m), 0xFE);
}

TEST_F(Sfr_access, SbufWriteRestartsTransmission) {
    Set_state(*sim, "SCON=40");  // mode 1
    Write_direct(*sim, 0x99, 0x41);
    EXPECT_EQ(sim->m.Tx_remaining, 320);
    sim->m.Tx_remaining = 5;
    sim->m.SMOD = 1;
    Write_direct(*sim, 0x99, 0x42);
    EXPECT_EQ(State_mismatches(*sim, "SBUF_OUT=42 TXB=1"), "");
    EXPECT_EQ(sim->m.Tx_remaining, 160);
}

constexpr std::uint8_t Defined_sfrs[] = {0x80, 0x81, 0x82, 0x83, 0x87, 0x88, 0x89, 0x8A,
                                         0x8B, 0x8C, 0x8D, 0x90, 0x98, 0x99, 0xA0, 0xA8,
                                         0xB0, 0xB8, 0xD0, 0xE0, 0xF0};

TEST_F(Sfr_access, EveryOtherSfrAddressReportsWithoutMark) {
    const std::set<int> defined(std::begin(Defined_sfrs), std::end(Defined_sfrs));
    sim->m.Instruction_address = 0x1234;
    int undefined = 0;
    for (int a = 0x80; a < 0x100; ++a) {
        if (defined.count(a)) continue;
        SCOPED_TRACE(a);
        ++undefined;
        host.events.clear();
        EXPECT_EQ(Read_direct(*sim, static_cast<std::uint8_t>(a)), 0xFF);
        Write_direct(*sim, static_cast<std::uint8_t>(a), 0x00);
        EXPECT_EQ(host.Joined(), "R:Addr. IDATA Out of Range|pc=1234;"
                                 "R:Addr. IDATA Out of Range|pc=1234");
    }
    EXPECT_EQ(undefined, 128 - 21);
    EXPECT_FALSE(sim->m.Access_mark[Mark_direct_read].valid);
    EXPECT_FALSE(sim->m.Access_mark[Mark_direct_write].valid);
}

// ---- bit addresses --------------------------------------------------------

TEST(Bit_address, MapsToByteAndMask) {
    static_assert(Bit_byte_address(0x00) == 0x20 && Bit_mask(0x00) == 0x01);
    static_assert(Bit_byte_address(0x0F) == 0x21 && Bit_mask(0x0F) == 0x80);
    static_assert(Bit_byte_address(0x7F) == 0x2F && Bit_mask(0x7F) == 0x80);
    static_assert(Bit_byte_address(0x8C) == 0x88 && Bit_mask(0x8C) == 0x10);
    static_assert(Bit_byte_address(0xD1) == 0xD0 && Bit_mask(0xD1) == 0x02);
    static_assert(Bit_byte_address(0xFF) == 0xF8 && Bit_mask(0xFF) == 0x80);
    SUCCEED();
}

// ---- ports ------------------------------------------------------------

TEST_F(Sfr_access, BoardPortReadsPinsUnlessLatchIsAsked) {
    Set_state(*sim, "PMAP1=2 P1=5A");
    link.answers = {0x3, 0xC};  // pins read C3
    sim->m.Read_latch = false;
    EXPECT_EQ(Read_direct(*sim, 0x90), 0xC3);
    EXPECT_EQ(link.sent, (std::vector<int>{0x07, 0x00}));
    EXPECT_EQ(sim->m.Port_latch[1], 0x5A);

    link.sent.clear();
    sim->m.Read_latch = true;
    EXPECT_EQ(Read_direct(*sim, 0x90), 0x5A);
    EXPECT_TRUE(link.sent.empty());
}

TEST_F(Sfr_access, BoardPortWriteKeepsLatchAndSends) {
    Set_state(*sim, "PMAP3=2");
    Write_direct(*sim, 0xB0, 0xA5);
    EXPECT_EQ(sim->m.Port_latch[3], 0xA5);
    EXPECT_EQ(link.sent, (std::vector<int>{0x0C, 0x00, 0xA5, 0x0A}));
    EXPECT_EQ(State_mismatches(*sim, "M3=B0"), "");
}

TEST_F(Sfr_access, UndefinedPortReportsAndDropsWrite) {
    Set_state(*sim, "PMAP0=0 P0=12");
    EXPECT_EQ(Read_direct(*sim, 0x80), 0xFF);
    Write_direct(*sim, 0x80, 0x34);
    EXPECT_EQ(sim->m.Port_latch[0], 0x12);
    EXPECT_EQ(host.Joined(), "R:Port P0 undefined;R:Port P0 undefined");
    EXPECT_EQ(State_mismatches(*sim, "M4=80 M3=80"), "");
}

// ---- CODE and XDATA maps ------------------------------------------------

TEST_F(Sfr_access, CodeOnBoardUsesTheBoardCommands) {
    sim->s.Code_map[0] = Map_board;
    sim->s.Code_map[4] = Map_board;
    link.answers = {0x1, 0x2, 0x3, 0x4};
    EXPECT_EQ(Code_read(*sim, 0x0123), 0x21);
    EXPECT_EQ(Code_read(*sim, 0x1234), 0x43);
    EXPECT_EQ(link.sent, (std::vector<int>{1, 0, 0x23, 0x02, 0x01, 0x00,  //
                                           2, 0, 0x34, 0x03, 0x12, 0x01}));
    EXPECT_EQ(State_mismatches(*sim, "M5=1234"), "");
}

TEST_F(Sfr_access, CodeInPcMarksEveryRead) {
    sim->m.Code_memory[0xFFFF] = 0x9C;
    EXPECT_EQ(Code_read(*sim, 0xFFFF), 0x9C);
    EXPECT_EQ(State_mismatches(*sim, "M5=FFFF"), "");
}

TEST_F(Sfr_access, UndefinedCodeReportsQueuedAndStopsOnEsc) {
    sim->s.Code_map[63] = Map_undefined;
    host.answer_stop = true;
    EXPECT_EQ(Code_read(*sim, 0xFC00), 0xFF);
    EXPECT_EQ(host.Joined(), "Q:CODE Address FC00 undefined");
    EXPECT_EQ(sim->run.Stop_request, 1);
    EXPECT_FALSE(sim->m.Access_mark[Mark_code_read].valid);
}

TEST_F(Sfr_access, XdataOnBoardReadsAndWrites) {
    sim->s.Xdata_map[0x12] = Map_board;
    link.answers = {0xF, 0x0};
    EXPECT_EQ(Xdata_read(*sim, 0x1234), 0x0F);
    Xdata_write(*sim, 0x1235, 0x5A);
    EXPECT_EQ(link.sent, (std::vector<int>{3, 0, 0x34, 0x03, 0x12, 0x01,  //
                                           4, 0, 0x35, 0x03, 0x12, 0x01, 0x5A, 0x05}));
    EXPECT_EQ(State_mismatches(*sim, "M2=1234 M1=1235 X[1235]=0"), "");
}

// ---- reset ----------------------------------------------------------------

TEST_F(Sfr_access, ResetKeepsAccIramAndMarksAndClearsTheRest) {
    Set_state(*sim, "A=37 PSW=FF IE=FF IP=FF TMOD=FF TCON=FF SCON=FF PCON=FF SP=50 DPTR=1234"
                    " P0=00 P1=00 P2=00 P3=00 B=12 I[30]=55 LN=5 LTOP=1 LS1=1 RL=1");
    sim->m.TL0 = sim->m.TH1 = 9;
    sim->m.Sbuf_in = sim->m.Sbuf_out = 0;
    sim->m.ntp = 1000;
    sim->m.PC = 0x4321;
    sim->m.Tx_busy = sim->m.Rx_busy = true;
    sim->m.Nesting_valid = false;
    sim->s.T0_generator.Accumulated = 1;
    sim->s.T1_generator.Accumulated = 1;
    sim->s.Serial_in_list.index = 7;
    Write_direct(*sim, 0x30, 0x55);  // leaves mark 3 at 30

    Hardware_reset(*sim);

    EXPECT_EQ(State_mismatches(*sim,
                               "A=37 PSW=01 F1=0 IE=60 IP=E0 TMOD=0 TCON=0 SCON=0 PCON=70 SP=07"
                               " DPTR=0 P0=FF P1=FF P2=FF P3=FF B=0 PC=0 I[30]=55 LN=0 NV=1"
                               " LTOP=0 TL0=0 TH1=0 SBUF_IN=FF SBUF_OUT=FF TXB=0 GUARD=1 M3=30"),
              "");
    EXPECT_EQ(sim->m.ntp, 0);
    EXPECT_FALSE(sim->m.Rx_busy);
    EXPECT_EQ(sim->s.T0_generator.Accumulated, 0);
    EXPECT_EQ(sim->s.T1_generator.Accumulated, 0);
    EXPECT_EQ(sim->s.Serial_in_list.index, 1);
    EXPECT_EQ(host.Joined(), "");
}

TEST_F(Sfr_access, ResetWithZeroAccReadsPswZero) {
    Set_state(*sim, "A=00 PSW=FF");
    Hardware_reset(*sim);
    EXPECT_EQ(Psw_value(sim->m), 0x00);
}

}  // namespace
}  // namespace tavro
