/*
 * Runs single 8051 instructions on a simulator and compares the resulting state, cycle count and
 * host events with what is expected. Each test places bytes in code memory, sets PC and the other
 * state it needs, calls Execute_one, then inspects the simulator and the recording host. One
 * parameterized test takes detailed cases from a table, two more sweep all 256 opcodes for length,
 * cycles and port latch choice, and the last two follow call nesting over several instructions.
 * GoogleTest builds a new fixture for every test, so nothing carries over from one test to the
 * next, only between steps inside a test.
 */
#include "core/opcodes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "core/machine_text.h"
#include "core/recording_host.h"
#include "core/sfr_access.h"

namespace tavro {
namespace {

using testing::Hex_bytes;
using testing::Recording_host;
using testing::Set_state;
using testing::State_mismatches;

// Opcode fetch and dispatch as the run loops do it.
void Execute_one(Simulator& sim) {
    // Saved before PC moves, because PC is already past the opcode when a handler reports
    // something. The cases expect pc=0100 in such reports for a two-byte instruction placed at
    // 0100.
    sim.m.Instruction_address = sim.m.PC;
    // The opcode goes through Code_read and not straight from Code_memory, so the CODE map applies
    // to it. With the block at 1000 absent the fetch yields FF, which runs as MOV R7,A and leaves
    // PC=1001.
    const std::uint8_t opcode = Code_read(sim, sim.m.PC++);
    // PC now points at the first operand byte. Execute_opcode has to fetch the operands and move
    // PC past them itself.
    Execute_opcode(sim, opcode);
}

// Shared fixture: a simulator after hardware reset with a host that records events instead of
// showing them. Tests rely on the reset values, for example SP=07, which is why a call with an
// empty setup is expected to store its return address at 08 and 09.
struct Cpu : ::testing::Test {
    std::unique_ptr<Simulator> sim = Make_simulator();
    Recording_host host;

    void SetUp() override {
        // The simulator keeps a plain pointer to the fixture's host, so the host must stay in
        // place as long as instructions run. It is attached first so that it is already there
        // during the reset.
        sim->host = &host;
        Hardware_reset(*sim);
    }
};

// One row of the instruction table: the bytes to run, the state before, the state after, the
// cycles and the events. Only one instruction is executed per row, so code never needs more than
// its opcode and operands.
struct Instruction_case {
    const char* name;
    const char* code;    // bytes placed at `at`, the instruction first
    // Applied on top of the reset state; an empty text leaves the reset values as they are.
    const char* setup;   // machine_text.h notation
    // Jumps and calls must name PC themselves. JZ with offset 10 at 0100 gives 0100 + 2 + 10 =
    // 0112 when taken, and JNZ with offset F0, which is -10, gives 0102 - 10 = 00F2.
    const char* expect;  // PC defaults to the address after the instruction
    // Machine cycles, compared with the simulator's ntp counter after the single instruction.
    int cycles;
    // The empty default is itself a check: a row without events fails if the instruction reports
    // anything. Order and repetition count too. SETB P1.0 on an absent port expects the same
    // report twice, as the instruction both reads and writes the port.
    const char* events = "";  // recording_host.h notation, ';' between events
    // Changed where the address matters. AJMP E1 00 at 07FE is followed by address 0800, so the
    // target takes its upper bits from 0800 and adds page 7 from the opcode, giving 0F00; taking
    // them from 07FE would give 0700.
    std::uint16_t at = 0x0100;
};

// GoogleTest uses this to print the parameter of a failing case by name; without it the struct
// would be shown as raw bytes. It must stay in the namespace of Instruction_case to be found.
std::ostream& operator<<(std::ostream& out, const Instruction_case& c) { return out << c.name; }

// Values are hexadecimal. ADD 80+80 gives 100: A=00 with CY=1, OV=1 since two negative operands
// give a positive result, and AC=0 since the low digits are 0. DIV FB by 12 is 251 / 18, quotient
// 13 (0D) and remainder 17 (11). DA on 32 with CY and AC set adds 66 and gives 98. Bit address 0F
// is byte 20 + 0F/8 = 21, bit 7, so clearing it turns FF into 7F. CJNE of 0F with 10 sets carry
// and jumps to 0100 + 3 + 5 = 0108.
const Instruction_case Instruction_cases[] = {
    // ---- data transfer ----
    {"nop", "00", "", "A=0 M3=-", 1},
    {"mov_a_imm", "74 07", "", "A=07 P=1 M3=E0", 1},
    {"mov_a_direct", "E5 30", "I[30]=55 RL=1", "A=55 P=0 M4=30 M3=E0 RL=0", 1},
    {"mov_a_acc_by_address_recomputes_p", "E5 E0", "A=01 P=0", "A=01 P=1", 1},
    {"mov_a_undefined_sfr_loads_ff", "E5 84", "A=00", "A=FF M4=-", 1,
     "R:Addr. IDATA Out of Range|pc=0100"},
    {"undefined_sfr_fast_mode_has_no_pc_line", "E5 84", "FAST=1", "A=FF", 1,
     "R:Addr. IDATA Out of Range"},
    {"undefined_sfr_answered_esc_stops", "E5 84", "ESC=1", "A=FF STOP=1", 1,
     "R:Addr. IDATA Out of Range|pc=0100"},
    {"mov_84_a_dropped", "F5 84", "A=12", "A=12 M3=-", 1, "R:Addr. IDATA Out of Range|pc=0100"},
    {"mov_a_ind", "E6", "R0=30 I[30]=9A", "A=9A M4=30", 1},
    {"mov_a_ind_above_7f_ff_silently", "E7", "R1=90", "A=FF P=0 M4=- M3=E0", 1},
    {"mov_a_rn_bank_2", "EA", "PSW=10 R2=44", "A=44 I[12]=44 M3=E0", 1},
    {"mov_direct_a", "F5 30", "A=21", "I[30]=21 M3=30", 1},
    {"mov_ind_a_above_7f_nothing", "F6", "R0=90 A=12", "M3=-", 1},
    {"mov_rn_a_no_mark", "F9", "A=77", "R1=77 M3=-", 1},
    {"mov_p1_imm", "75 90 55", "", "P1=55 M3=90", 2},
    {"mov_acc_imm_by_address", "75 E0 03", "A=00", "A=03 P=0 M3=E0", 2},
    {"mov_ind_imm", "76 AB", "R0=40", "I[40]=AB M3=40", 1},
    {"mov_ind_imm_above_7f_skips_data_unread", "77 AB", "R1=C0", "M5=100 M3=-", 1},
    {"mov_rn_imm", "7F 42", "", "R7=42", 1},
    {"mov_direct_direct_source_first", "85 30 40", "I[30]=11 RL=1", "I[40]=11 M4=30 M3=40 RL=0", 2},
    {"mov_direct_ind_reads_iram_unmarked", "86 40", "R0=30 I[30]=22", "I[40]=22 M4=- M3=40", 2},
    {"mov_direct_rn", "8B 40", "R3=33", "I[40]=33 M3=40", 2},
    {"mov_ind_direct", "A7 30", "R1=40 I[30]=66 RL=1", "I[40]=66 RL=0", 2},
    {"mov_ind_direct_above_7f_reads_nothing", "A6 30", "R0=80 RL=1", "M4=- M3=- RL=0", 2},
    {"mov_rn_direct", "AD 30", "I[30]=5A", "R5=5A M4=30", 2},
    {"mov_dptr_imm16", "90 12 34", "", "DPTR=1234 M3=-", 2},
    {"movc_a_pc_after_instruction", "83", "A=02 C[0103]=5C", "A=5C M5=103", 2},
    {"movc_a_dptr_wraps", "93", "A=02 DPTR=FFFF C[0001]=77", "A=77 M5=1", 2},
    {"movx_a_dptr", "E0", "DPTR=1234 X[1234]=99 P0=12", "A=99 P0=FF M2=1234", 2},
    {"movx_a_r1_high_byte_from_p2", "E3", "P2=12 R1=34 X[1234]=56", "A=56 M2=1234 P0=FF", 2},
    {"movx_a_r1_256_bytes_high_00", "E3", "XSIZE=256 P2=12 R1=34 X[0034]=57", "A=57 M2=34", 2},
    {"movx_dptr_a", "F0", "DPTR=0200 A=31", "X[0200]=31 M1=200 P0=FF", 2},
    {"movx_r0_a", "F2", "P2=03 R0=10 A=32", "X[0310]=32 M1=310 P0=FF", 2},
    {"movx_read_undefined_page", "E0", "DPTR=4000 XMAP[40]=0", "A=FF M2=- P0=FF", 2,
     "Q:XDATA Address 4000 undef."},
    {"movx_write_absent_page", "F0", "DPTR=4100 XMAP[41]=3 A=5", "X[4100]=0 M1=-", 2,
     "Q:XDATA Address 4100 undef."},
    {"push", "C0 E0", "A=AA RL=1", "SP=08 I[08]=AA M4=E0 M3=08 RL=0", 2},
    {"push_at_7f_overflows", "C0 30", "SP=7F I[30]=01 SPEED=1", "SP=80 M3=- SPEED=0", 2,
     "R!:SP overflow 7F"},
    {"pop", "D0 30", "SP=09 I[09]=5A", "SP=08 I[30]=5A M4=09 M3=30", 2},
    {"pop_with_sp_81_pops_sp", "D0 40", "SP=81", "I[40]=81 SP=80", 2},
    {"pop_into_sp_then_decrements", "D0 81", "SP=09 I[09]=20", "SP=1F", 2},
    {"xch_a_direct", "C5 30", "A=12 I[30]=34", "A=34 I[30]=12 RL=1 M3=E0", 1},
    {"xch_a_ind", "C6", "R0=30 A=12 I[30]=34", "A=34 I[30]=12 M3=E0", 1},
    {"xch_a_rn", "CC", "A=12 R4=34", "A=34 R4=12", 1},
    {"xchd_a_ind", "D6", "R0=30 A=12 I[30]=34", "A=14 I[30]=32 M3=30", 1},
    {"xchd_above_7f_takes_ff", "D7", "R1=90 A=12", "A=1F", 1},

    // ---- bits ----
    {"clr_c", "C3", "CY=1", "CY=0", 1},
    {"setb_c", "D3", "CY=0", "CY=1", 1},
    {"cpl_c", "B3", "CY=1", "CY=0", 1},
    {"clr_bit_0f_is_iram_21_bit_7", "C2 0F", "I[21]=FF", "I[21]=7F RL=1 M4=21 M3=21", 1},
    {"setb_bit_8c_is_tr0", "D2 8C", "", "TCON=10", 1},
    {"setb_p1_0_reads_latch_writes_port", "D2 90", "P1=54", "P1=55 M3=90", 1},
    {"setb_p1_absent_reports_twice", "D2 90", "PMAP1=3 P1=00", "P1=00 M4=90 M3=90", 1,
     "R:Port P1 undefined;R:Port P1 undefined"},
    {"cpl_bit", "B2 00", "I[20]=01", "I[20]=00", 1},
    {"setb_d1_sets_user_flag", "D2 D1", "PSW=00", "F1=1 PSW=02", 1},
    {"clr_d1_clears_user_flag", "C2 D1", "PSW=FF", "F1=0 PSW=FD", 1},
    {"mov_bit_c", "92 07", "CY=1 I[20]=00", "I[20]=80 RL=1", 2},
    {"mov_bit_c_clears", "92 07", "CY=0 I[20]=FF", "I[20]=7F", 2},
    {"mov_c_bit", "A2 07", "I[20]=80 RL=1", "CY=1 RL=0", 1},
    {"anl_c_bit_clears", "82 00", "CY=1 I[20]=00", "CY=0 RL=0", 2},
    {"anl_c_bit_keeps", "82 00", "CY=1 I[20]=01", "CY=1", 2},
    {"anl_c_not_bit", "B0 00", "CY=1 I[20]=01", "CY=0", 2},
    {"orl_c_bit", "72 00", "CY=0 I[20]=01", "CY=1", 2},
    {"orl_c_not_bit", "A0 00", "CY=0 I[20]=00", "CY=1", 2},
    {"illegal_a5", "A5", "SPEED=1 A=3", "SPEED=0 A=3", 1, "R!:Illegal Instruction."},

    // ---- arithmetic ----
    {"add_80_80", "24 80", "A=80", "A=00 CY=1 OV=1 AC=0 P=0 M3=E0", 1},
    {"add_0f_01", "24 01", "A=0F", "A=10 AC=1 CY=0 OV=0 P=1", 1},
    {"add_direct", "25 30", "A=01 I[30]=02 RL=1", "A=03 RL=0 M4=30", 1},
    {"add_ind_above_7f_nothing", "26", "R0=A0 A=05 CY=1", "A=05 CY=1 M3=-", 1},
    {"add_rn", "2A", "A=7F R2=01", "A=80 OV=1 AC=1 CY=0", 1},
    {"addc_carry_in_half_carry", "34 0F", "A=00 CY=1", "A=10 AC=1 CY=0", 1},
    {"addc_direct_overflow", "35 30", "A=7F I[30]=00 CY=1", "A=80 OV=1 CY=0 AC=1", 1},
    {"addc_ind", "37", "R1=30 I[30]=FF A=00 CY=1", "A=00 CY=1 AC=1 OV=0", 1},
    {"subb_00_01", "94 01", "A=00 CY=0", "A=FF CY=1 AC=1 OV=0 P=0", 1},
    {"subb_80_01", "94 01", "A=80 CY=0", "A=7F OV=1 CY=0", 1},
    {"subb_rn_borrow_in", "9B", "A=05 R3=04 CY=1", "A=00 CY=0 OV=0 AC=0", 1},
    {"subb_direct", "95 30", "A=10 I[30]=01 CY=0", "A=0F AC=1 CY=0", 1},
    {"inc_a_keeps_flags", "04", "A=FF CY=1 AC=1 OV=1", "A=00 CY=1 AC=1 OV=1 P=0 M3=E0", 1},
    {"inc_direct", "05 30", "I[30]=FF", "I[30]=00 RL=1", 1},
    {"inc_acc_by_address_as_inc_a", "05 E0", "A=01", "A=02 RL=0 M4=- M3=E0", 1},
    {"inc_psw_keeps_bit_1", "05 D0", "PSW=01", "PSW=02 F1=1 P=0", 1},
    {"inc_ind_unmarked", "06", "R0=30 I[30]=41", "I[30]=42 M3=- M4=-", 1},
    {"inc_ind_above_7f_nothing", "07", "R1=A0", "M3=-", 1},
    {"inc_rn_wraps", "08", "R0=FF", "R0=00", 1},
    {"inc_dptr_wraps", "A3", "DPTR=FFFF", "DPTR=0000", 2},
    {"dec_a", "14", "A=00", "A=FF P=0", 1},
    {"dec_direct", "15 30", "I[30]=00", "I[30]=FF RL=1", 1},
    {"dec_ind", "16", "R0=30 I[30]=00", "I[30]=FF", 1},
    {"dec_rn", "1F", "R7=01", "R7=00", 1},
    {"mul_80_02", "A4", "A=80 B=02 CY=1", "A=00 B=01 OV=1 CY=0 M3=F0", 4},
    {"mul_small_clears_ov", "A4", "A=05 B=03 OV=1 AC=1", "A=0F B=00 OV=0 AC=1", 4},
    {"div_fb_12", "84", "A=FB B=12 CY=1", "A=0D B=11 OV=0 CY=0 M3=F0", 4},
    {"div_by_zero", "84", "A=FB B=00 CY=1", "A=FB B=00 OV=1 CY=0", 4},
    {"da_after_99_plus_99", "D4", "A=32 CY=1 AC=1", "A=98 CY=1", 1},
    {"da_low_nibble", "D4", "A=0A CY=0 AC=0", "A=10 CY=0", 1},
    {"da_high_nibble_sets_carry", "D4", "A=A0 CY=0 AC=0", "A=00 CY=1", 1},
    {"anl_a_imm", "54 0F", "A=F3", "A=03 P=0", 1},
    {"anl_a_direct", "55 30", "A=F3 I[30]=3C RL=1", "A=30 RL=0", 1},
    {"orl_a_ind", "46", "R0=30 A=01 I[30]=80", "A=81", 1},
    {"xrl_a_rn", "6A", "A=FF R2=0F", "A=F0 P=0", 1},
    {"anl_direct_a", "52 30", "A=0F I[30]=F3", "I[30]=03 RL=1 M3=30", 1},
    {"orl_p1_imm_reads_latch", "43 90 01", "P1=54", "P1=55 RL=1", 2},
    {"xrl_acc_imm_by_address", "63 E0 FF", "A=0F", "A=F0 P=0 M3=E0", 2},
    {"orl_direct_a", "42 30", "A=01 I[30]=10", "I[30]=11", 1},
    {"xrl_direct_a", "62 30", "A=FF I[30]=0F", "I[30]=F0", 1},
    {"anl_direct_imm", "53 30 0F", "I[30]=FF", "I[30]=0F", 2},
    {"clr_a", "E4", "A=55", "A=00 P=0 M3=E0", 1},
    {"cpl_a", "F4", "A=54", "A=AB P=1", 1},
    {"rl_a_keeps_p", "23", "A=81 P=0", "A=03 P=0 CY=0", 1},
    {"rl_a_leaves_p_of_a_psw_write", "23", "A=00 P=1", "A=00 P=1 M3=E0", 1},
    {"rr_a", "03", "A=01 CY=0", "A=80 CY=0", 1},
    {"rr_a_leaves_p_of_a_psw_write", "03", "A=01 P=0", "A=80 P=0 M3=E0", 1},
    {"swap_a_recomputes_p", "C4", "A=01 P=0", "A=10 P=1 M3=E0", 1},
    {"rlc_a", "33", "A=80 CY=0", "A=00 CY=1 P=0", 1},
    {"rrc_a", "13", "A=01 CY=1", "A=80 CY=1 P=1", 1},
    {"swap_a", "C4", "A=12", "A=21", 1},

    // ---- jumps ----
    {"ajmp_uses_page_of_next_address", "E1 00", "", "PC=0F00", 2, "", 0x07FE},
    {"ajmp_page_0", "01 23", "", "PC=0023", 2},
    {"ajmp_page_5", "A1 23", "", "PC=0523", 2},
    {"ljmp", "02 12 34", "", "PC=1234", 2},
    {"sjmp_to_itself", "80 FE", "", "PC=0100", 2},
    {"sjmp_wraps", "80 02", "", "PC=0002", 2, "", 0xFFFE},
    {"jmp_a_dptr_wraps", "73", "A=10 DPTR=FFF8", "PC=0008", 2},
    {"jz_taken", "60 10", "A=00", "PC=0112", 2},
    {"jz_not_taken", "60 10", "A=01", "PC=0102", 2},
    {"jnz_backward", "70 F0", "A=01", "PC=00F2", 2},
    {"jc_taken", "40 02", "CY=1", "PC=0104", 2},
    {"jnc_not_taken", "50 02", "CY=1", "PC=0102", 2},
    {"jb_taken", "20 00 10", "I[20]=01 RL=1", "PC=0113 RL=0", 2},
    {"jnb_not_taken", "30 00 10", "I[20]=01", "PC=0103", 2},
    {"jnb_taken", "30 01 10", "I[20]=01", "PC=0113", 2},
    {"jbc_p1_clears_latch_and_jumps", "10 90 10", "P1=FF", "P1=FE PC=0113 RL=1 M3=90", 2},
    {"jbc_clear_bit_writes_nothing", "10 00 10", "I[20]=00", "PC=0103 M3=-", 2},
    {"cjne_a_imm_less_sets_carry", "B4 10 05", "A=0F", "CY=1 PC=0108", 2},
    {"cjne_a_imm_equal_clears_carry", "B4 10 05", "A=10 CY=1", "CY=0 PC=0103", 2},
    {"cjne_a_direct", "B5 30 05", "A=20 I[30]=10 RL=1", "CY=0 PC=0108 RL=0", 2},
    {"cjne_ind_above_7f_compares_ff", "B6 FF 05", "R0=90", "CY=0 PC=0103", 2},
    {"cjne_rn_imm", "B9 05 02", "R1=04", "CY=1 PC=0105", 2},
    {"djnz_r0_from_01_falls_through", "D8 10", "R0=01", "R0=00 PC=0102", 2},
    {"djnz_r0_from_00_jumps", "D8 10", "R0=00", "R0=FF PC=0112", 2},
    {"djnz_direct", "D5 30 10", "I[30]=02", "I[30]=01 PC=0113 RL=1", 2},

    // ---- calls and returns ----
    {"acall", "11 50", "", "PC=0050 SP=09 I[08]=02 I[09]=01 LN=1 NR=0102 NK=5", 2},
    {"lcall", "12 12 34", "", "PC=1234 SP=09 I[08]=03 I[09]=01 LN=1 NR=0103 NK=5", 2},
    {"lcall_pushes_into_overflow_twice", "12 12 34", "SP=7F", "SP=81 PC=1234", 2,
     "R!:SP overflow 7F;R!:SP overflow 7F"},
    {"lcall_with_127_nestings", "12 12 34", "LN=7F SPEED=1 NES=1", "LN=7F NV=0 SPEED=0 PC=1234", 2,
     "NF"},
    {"lcall_nesting_off_records_nothing", "12 12 34", "NES=0", "LN=0 PC=1234", 2},
    {"lcall_trace_over_from_step", "12 12 34", "TRACEOVER=1 STOP=1",
     "TOA=1 TOR=0103 SAVED=1 STOP=0 PC=1234", 2, "CLR;RM:trace_over"},
    {"lcall_trace_over_in_go_is_quiet", "12 12 34", "TRACEOVER=1 STOP=0",
     "TOA=1 TOR=0103 SAVED=0 STOP=0 PC=1234", 2},
    {"lcall_trace_over_in_watch", "12 12 34", "TRACEOVER=1 STOP=0 WATCH=1", "TOA=1 STOP=0 PC=1234", 2,
     "CLR;RM:trace_over"},
    {"acall_inside_trace_over_changes_nothing", "11 50", "TRACEOVER=1 TOA=1 STOP=1",
     "TOA=1 TOR=0 STOP=1 PC=0050", 2},
    {"ret", "22", "SP=09 I[09]=12 I[08]=34 NEST=5.0", "PC=1234 SP=07 LN=0", 2},
    {"ret_without_call", "22", "SP=09 I[09]=12 I[08]=34 SPEED=1", "PC=1234 SP=07 SPEED=0", 2,
     "R!:Return without Call"},
    {"ret_without_call_nesting_off_silent", "22", "NES=0 SP=09 I[09]=12 I[08]=34", "PC=1234", 2},
    {"ret_with_sp_81", "22", "SP=81 NEST=5.0", "PC=FFFF SP=7F M4=-", 2},
    {"ret_with_sp_00_reads_undefined_ff", "22", "SP=00 I[00]=12 NEST=5.0", "PC=12FF SP=FE", 2,
     "R:Addr. IDATA Out of Range|pc=0100"},
    {"reti_from_interrupt_pops_level", "32", "SP=09 I[09]=12 I[08]=34 NEST=1.2 LTOP=1 LS1=2",
     "PC=1234 SP=07 LTOP=0 LS1=0 LN=0 GUARD=1", 2, "LVL:2"},
    {"reti_after_call_keeps_level", "32", "SP=09 I[09]=02 I[08]=00 NEST=1.1 LTOP=1 LS1=1 NEST=5.0",
     "PC=0200 LTOP=1 LS1=1 LN=1 GUARD=1", 2},
    {"reti_without_call", "32", "SP=09 I[09]=02 I[08]=00 LTOP=1 LS1=1 SPEED=1", "PC=0200 LTOP=1 LS1=1 SPEED=0 GUARD=1", 2,
     "R!:Return without Call"},
    {"reti_nesting_off_pops_level", "32", "NES=0 SP=09 I[09]=02 LTOP=2 LS1=1 LS2=2", "PC=0200 LTOP=1 LS1=1 LS2=0",
     2, "LVL:2"},
    {"reti_nesting_off_at_level_0_stays", "32", "NES=0 SP=09 I[09]=02", "PC=0200 LTOP=0 LS1=0", 2},
    {"reti_fast_clears_no_level_display", "32", "FAST=1 SP=09 I[09]=02 NEST=1.2 LTOP=1 LS1=2", "PC=0200 LTOP=0", 2},
    {"reti_reads_sfrs_above_7f", "32", "SP=82 DPTR=1234 NEST=5.0", "PC=3481 SP=80", 2},

    // ---- fetch through the CODE map ----
    {"fetch_from_absent_block_executes_ff", "", "CMAP[4]=3 A=AA", "PC=1001 R7=AA", 1,
     "Q:CODE Address 1000 undefined", 0x1000},
    {"operand_from_undefined_block_is_ff", "74", "CMAP[1]=0", "A=FF M5=3FF", 1,
     "Q:CODE Address 0400 undefined", 0x03FF},
    {"port_read_absent_marks_then_reports", "E5 90", "PMAP1=3", "A=FF M4=90", 1,
     "R:Port P1 undefined"},
};

// Combines the reset simulator of Cpu with one table row per test, so rows may be added or
// reordered without affecting each other.
struct Instruction : Cpu, ::testing::WithParamInterface<Instruction_case> {};

TEST_P(Instruction, ResultFlagsCyclesAndReports) {
    const Instruction_case& c = GetParam();
    const auto code = Hex_bytes(c.code);
    // Written directly into the array, so bytes can be placed whatever the CODE map says. The cast
    // keeps the index within 64K if an instruction is placed across FFFF.
    for (std::size_t i = 0; i < code.size(); ++i)
        sim->m.Code_memory[static_cast<std::uint16_t>(c.at + i)] = code[i];
    sim->m.PC = c.at;
    // Comes after the code bytes are stored, so a setup can add further code memory, such as
    // C[0103]=5C, which MOVC reads at 0101 + A=02.
    Set_state(*sim, c.setup);
    // ESC=1 concerns the host and not the machine: it makes the recording host answer a report
    // with a stop. The row that uses it expects STOP=1 after an access to an undefined SFR.
    host.answer_stop = std::string(c.setup).find("ESC=1") != std::string::npos;

    Execute_one(*sim);

    std::string expect = c.expect;
    // Without a PC in the row, the instruction is expected to fall through: 74 07 at 0100 has
    // length 2, so PC=102 is appended. A row with no code bytes has no opcode to look up, since
    // code[0] would not exist, and must state its own PC.
    if (expect.find("PC=") == std::string::npos && !code.empty()) {
        char pc[16];
        // The mask wraps the address at 64K, as the program counter does.
        std::snprintf(pc, sizeof pc, " PC=%X", (c.at + Opcode_shapes[code[0]].length) & 0xFFFF);
        expect += pc;
    }
    // The comparison yields a text of differences, empty when all is as expected. Comparing with
    // an empty string makes a failure print which values differ.
    EXPECT_EQ(State_mismatches(*sim, expect), "");
    EXPECT_EQ(sim->m.ntp, c.cycles);
    // Joined puts all recorded events into one string with ';' between them, so this checks their
    // number and order as well as their text.
    EXPECT_EQ(host.Joined(), c.events);
}

// The row name becomes part of the test name. GoogleTest requires these to be unique and to hold
// only letters, digits and underscores, so a new row must follow that.
INSTANTIATE_TEST_SUITE_P(Opcodes, Instruction, ::testing::ValuesIn(Instruction_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The standard 8051 instruction table, one hexadecimal digit per opcode.
constexpr const char* Standard_length[16] = {
    "1231121111111111", "3231121111111111", "3211221111111111", "3211221111111111",
    "2223221111111111", "2223221111111111", "2223221111111111", "2221232222222222",
    "2221132222222222", "3221221111111111", "2221112222222222", "2221333333333333",
    "2221121111111111", "2221131122222222", "1211121111111111", "1211121111111111",
};
// Laid out like the length table: the string is chosen by the high digit of the opcode, the
// character by the low digit. Row 8 and row A have a 4 in column 4, for DIV (84) and MUL (A4).
constexpr const char* Standard_cycles[16] = {
    "1221111111111111", "2221111111111111", "2221111111111111", "2221111111111111",
    "2212111111111111", "2212111111111111", "2212111111111111", "2222121111111111",
    "2222422222222222", "2222111111111111", "2212412222222222", "2211222222222222",
    "2211111111111111", "2211121122222222", "2222111111111111", "2222111111111111",
};

// Valid for opcodes 0 to 255. Opcode 85 reads row 8, column 5 of the length table, which is '3',
// and subtracting '0' turns it into the number 3.
int Digit(const char* const* grid, int opcode) { return grid[opcode >> 4][opcode & 15] - '0'; }

// Tells which opcodes leave the straight path whatever the state, so that their PC cannot be
// checked by length. The first mask covers the eight AJMP opcodes 01, 21 to E1, the second the
// eight ACALL opcodes 11, 31 to F1; the rest are LJMP, LCALL, RET, RETI and JMP @A+DPTR. SJMP (80)
// is left out because an offset of 00 lands on the next instruction.
bool Always_jumps(int op) {
    return (op & 0x1F) == 0x01 || (op & 0x1F) == 0x11 || op == 0x02 || op == 0x12 ||
           op == 0x22 || op == 0x32 || op == 0x73;
}

// Takes the opcode itself as parameter. Both tests written for this fixture run once for each of
// the 256 values.
struct Handler_every_opcode : Cpu, ::testing::WithParamInterface<int> {};

// Operands 00 00 keep every instruction harmless, and a relative offset of
// 00 makes a conditional jump land behind itself whether taken or not.
TEST_P(Handler_every_opcode, AdvancesPcByLengthAndAddsStandardCycles) {
    const int op = GetParam();
    // The simulator's own tables are held against the digit grids first, as the checks after
    // execution use those tables as the reference.
    EXPECT_EQ(Opcode_shapes[op].length, Digit(Standard_length, op));
    EXPECT_EQ(Opcode_cycles[op], Digit(Standard_cycles, op));
    sim->m.Code_memory[0x0100] = static_cast<std::uint8_t>(op);
    sim->m.PC = 0x0100;

    Execute_one(*sim);

    EXPECT_EQ(sim->m.ntp, Opcode_cycles[op]);
    // Opcodes that always jump are also spared the event check, since RET and RETI run here
    // without a preceding call and then report it.
    if (!Always_jumps(op)) {
        // A conditional jump passes on either path. DJNZ R0 at 0100 goes to 0102 + 00 when it
        // jumps and to 0102 when it falls through.
        EXPECT_EQ(sim->m.PC, 0x0100 + Opcode_shapes[op].length);
        EXPECT_EQ(host.Joined(), op == 0xA5 ? "R!:Illegal Instruction." : "");
    }
}

// Read-modify-write instructions read port latches, the other readers of a
// direct or bit operand the pins; everything else leaves the choice alone.
char Read_latch_choice(int op) {
    // These write their operand back, for example INC direct (05), JBC (10), MOV bit,C (92), XCH
    // A,direct (C5) and DJNZ direct (D5). Reading the pins instead would let an outside level on
    // one pin end up in the latch.
    static const std::set<int> on = {0x05, 0x15, 0x42, 0x43, 0x52, 0x53, 0x62, 0x63, 0x10,
                                     0xB2, 0xC2, 0xD2, 0x92, 0xD5, 0xC5};
    // These only read their direct or bit operand, such as MOV A,direct (E5), JB (20) and PUSH
    // (C0). Instructions that only write a direct address, like MOV direct,A (F5), belong to
    // neither set.
    static const std::set<int> off = {0xE5, 0x85, 0xA6, 0xA7, 0x25, 0x35, 0x95, 0x45, 0x55,
                                      0x65, 0xB5, 0x20, 0x30, 0xA2, 0x82, 0xB0, 0x72, 0xA0,
                                      0xC0};
    if (on.count(op)) return '1';
    // A8 to AF is MOV Rn,direct, one opcode per register, so a range replaces eight entries.
    if (off.count(op) || (op >= 0xA8 && op <= 0xAF)) return '0';
    // '=' means that the flag must keep whatever value it had before the instruction.
    return '=';
}

TEST_P(Handler_every_opcode, SetsReadLatchAsItsKindRequires) {
    const int op = GetParam();
    // Both starting values are needed to tell "unchanged" from "set to a fixed value". A NOP
    // handler that wrongly cleared the flag would pass if only false were tried.
    for (const bool before : {false, true}) {
        SCOPED_TRACE(before);
        sim->m.Code_memory[0x0100] = static_cast<std::uint8_t>(op);
        // Both passes use the same simulator, so what the first one moved is put back: PC after
        // every instruction, and SP after pushes, calls and returns. Other registers may differ in
        // the second pass, which does not affect the expected choice.
        sim->m.PC = 0x0100;
        sim->m.SP = 0x07;
        sim->m.Read_latch = before;
        Execute_one(*sim);
        const char choice = Read_latch_choice(op);
        // For '=' the earlier value is expected, otherwise true for '1' and false for '0'.
        EXPECT_EQ(sim->m.Read_latch, choice == '=' ? before : choice == '1');
    }
}

// The upper end of Range is exclusive, so this covers 00 to FF.
INSTANTIATE_TEST_SUITE_P(Opcodes, Handler_every_opcode, ::testing::Range(0, 256),
                         [](const auto& info) {
                             char name[8];
                             // Gives names such as op_A5, so a failing test shows its opcode in
                             // hexadecimal. Five characters and the terminator fit in the buffer.
                             std::snprintf(name, sizeof name, "op_%02X", info.param);
                             return std::string(name);
                         });

// A call and its return are each expected to refresh the nesting display once, and not at all in
// fast mode.
TEST_F(Cpu, CallShowsNestingOnlyOutsideFastMode) {
    sim->m.Code_memory[0x0100] = 0x12;  // LCALL 0200
    sim->m.Code_memory[0x0102] = 0x00;
    sim->m.Code_memory[0x0101] = 0x02;
    sim->m.Code_memory[0x0200] = 0x22;  // RET
    sim->m.PC = 0x0100;
    Execute_one(*sim);
    Execute_one(*sim);
    EXPECT_EQ(sim->m.PC, 0x0103);
    // One refresh for LCALL and one for RET.
    EXPECT_EQ(host.nesting_shown, 2);

    // The same pair runs again with only the mode changed. The RET has brought SP back to its
    // value before the call, so just PC has to be set.
    sim->s.Fast_flag = 1;
    sim->m.PC = 0x0100;
    Execute_one(*sim);
    Execute_one(*sim);
    EXPECT_EQ(sim->m.PC, 0x0103);
    // Still 2 and not 4, while PC shows that the call and the return were carried out as before.
    EXPECT_EQ(host.nesting_shown, 2);
    // An empty list also shows that the nesting was still recorded in fast mode: a RET with no
    // matching call would have reported it.
    EXPECT_EQ(host.Joined(), "");
}

// Fills the nesting table to its last entry and then makes one call more.
TEST_F(Cpu, NestingTableHoldsOneHundredTwentySevenCalls) {
    sim->m.Code_memory[0x0100] = 0x11;  // ACALL 0100, calling itself
    sim->m.Code_memory[0x0101] = 0x00;
    sim->m.SP = 0x07;
    for (int i = 0; i < 127; ++i) {
        // PC is set before every call, so the loop does not depend on where the call lands.
        sim->m.PC = 0x0100;
        // Each call pushes two bytes and no return takes them off. Starting at 07, SP would reach
        // 7F after 60 calls and the next one would report a stack overflow, so it is put back each
        // time.
        sim->m.SP = 0x07;
        Execute_one(*sim);
    }
    EXPECT_EQ(sim->m.last_nesting, 127);
    // The entry numbered 127 still fits. The table counts as valid until a call finds no room.
    EXPECT_TRUE(sim->m.Nesting_valid);
    EXPECT_EQ(host.Joined(), "");
    sim->m.PC = 0x0100;
    sim->m.SP = 0x07;
    Execute_one(*sim);
    // The 128th call is not recorded: the count stays at 127, the validity flag drops and a single
    // NF event is sent. The flag matters because the count alone looks the same as after the last
    // call that fitted.
    EXPECT_EQ(sim->m.last_nesting, 127);
    EXPECT_FALSE(sim->m.Nesting_valid);
    EXPECT_EQ(host.Joined(), "NF");
}

}  // namespace
}  // namespace tavro
