#include "files/state_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <utility>
#include <string>
#include <vector>

#include "core/sfr_access.h"
#include "files/file_system.h"
#include "files/settings_fixture.h"
#include "files/temp_dir.h"

namespace tavro {
namespace {

using testing::Join_lines;
using testing::Lines_of;
using testing::Settings_bundle;

constexpr Date_time Stored_at{1996, 3, 5, 2, 9, 7, 3, 45};
constexpr Date_time Later{2024, 12, 31, 2, 23, 59, 58, 99};

Code_list_snapshot Sample_code_list() {
    Code_list_snapshot list;
    for (int row = 0; row < Code_list_rows; ++row) {
        for (int i = 0; i < Code_list_width; ++i) {
            list.chars[row][i] = static_cast<std::uint8_t>('A' + (row + i) % 26);
            list.attrs[row][i] = static_cast<std::uint8_t>(row == 7 ? 0x07 : 0x0F);
        }
    }
    list.chars[3][0] = 0xC4;  // a frame character of the screen
    list.line_counter = 13;
    return list;
}

std::size_t Count_values(const std::string& line) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != ' ' && (i == 0 || line[i - 1] == ' ')) ++count;
    }
    return count;
}

class State_file : public testing::Temp_dir_test {
protected:
    // The lines of a file written from a filled state.
    std::vector<std::string> Stored_lines() {
        Settings_bundle a;
        testing::Fill_settings(a);
        testing::Fill_machine(a);
        return Lines_of(State_file_content(a.Refs(), Sample_code_list(), Stored_at));
    }
};

TEST_F(State_file, StoreThenRestoreGivesBackEveryValue) {
    Settings_bundle a;
    testing::Fill_settings(a);
    testing::Fill_machine(a);
    const Pick_list picks_before = a.picks;
    ASSERT_TRUE(Store_state(Path("FIRST.I51"), a.Refs(), Sample_code_list(), Stored_at).ok);
    ASSERT_EQ(a.picks.count, picks_before.count + 1);
    EXPECT_EQ(a.picks.entries[picks_before.count].kind, Pick_store);
    EXPECT_EQ(a.picks.entries[picks_before.count].name, Path("FIRST.I51"));

    Settings_bundle b;
    // Levels are not in the file: they come from the level stack, not from
    // what was there before.
    b.sim->m.Nesting_table[2].level = 2;
    b.sim->m.Nesting_table[3].level = 1;
    const Restore_result restored = Restore_state(Path("FIRST.I51"), b.Refs());
    ASSERT_EQ(restored.status, Restore_status::Restored) << restored.error;

    // The restore adds its own entry behind the restored list.
    ASSERT_EQ(b.picks.count, picks_before.count + 1);
    EXPECT_EQ(b.picks.entries[picks_before.count].kind, Pick_restore);
    b.picks.count = picks_before.count;

    const Machine_state& ma = a.sim->m;
    const Machine_state& mb = b.sim->m;
    EXPECT_EQ(mb.Iram, ma.Iram);
    EXPECT_EQ(mb.PC, ma.PC);
    EXPECT_EQ(Psw_value(mb), Psw_value(ma));
    EXPECT_EQ(mb.Bank_base, 16);
    EXPECT_EQ(Ie_value(mb), Ie_value(ma));
    EXPECT_EQ(Ip_value(mb), Ip_value(ma));
    EXPECT_EQ(Tcon_value(mb), Tcon_value(ma));
    EXPECT_EQ(Tmod_value(mb), Tmod_value(ma));
    EXPECT_EQ(Scon_value(mb), Scon_value(ma));
    EXPECT_EQ(Pcon_value(mb), Pcon_value(ma));
    EXPECT_EQ(mb.Sbuf_out, 0x5A);
    EXPECT_EQ(mb.Sbuf_in, 0xA5);
    EXPECT_EQ(mb.Port_latch, ma.Port_latch);
    EXPECT_EQ(mb.DPTR, 0xBEEF);
    EXPECT_EQ(mb.TH0, 0xAB);
    EXPECT_EQ(mb.TL1, 0x34);
    EXPECT_EQ(mb.ntp, 123456789);
    EXPECT_EQ(mb.Fre, ma.Fre);
    EXPECT_TRUE(mb.Rx_busy);
    EXPECT_FALSE(mb.Tx_busy);
    EXPECT_EQ(mb.Level_top, 2);
    EXPECT_EQ(mb.Level_stack, ma.Level_stack);
    EXPECT_EQ(mb.last_nesting, 3);
    EXPECT_FALSE(mb.Nesting_valid);
    EXPECT_EQ(mb.Nesting_table[3].return_address, 0x0300);
    EXPECT_EQ(mb.Nesting_table[3].kind, 4);
    EXPECT_EQ(mb.Nesting_table[1].level, 0);  // a call
    EXPECT_EQ(mb.Nesting_table[2].level, ma.Nesting_table[2].level);
    EXPECT_EQ(mb.Nesting_table[3].level, ma.Nesting_table[3].level);
    EXPECT_EQ(mb.Xdata_memory[0x0100], ma.Xdata_memory[0x0100]);  // page 1 is mapped to the PC
    EXPECT_EQ(b.sim->s.Serial_in_list.ch, a.sim->s.Serial_in_list.ch);
    EXPECT_EQ(b.sim->s.Serial_gen.Start_time, a.sim->s.Serial_gen.Start_time);
    EXPECT_EQ(b.sim->s.Int0_generator.Next_time, a.sim->s.Int0_generator.Next_time);
    EXPECT_EQ(b.sim->dbg.Cond_regs[4].Cond_txt, "R7 < 3");
    EXPECT_EQ(b.names.Default_dir, "/work");
    EXPECT_EQ(b.ui.Listing_file, a.ui.Listing_file);
    EXPECT_EQ(b.ui.RSF_reg, 9);
    EXPECT_EQ(b.ui.Display_style, 1);
    EXPECT_EQ(restored.code_list.chars, Sample_code_list().chars);
    EXPECT_EQ(restored.code_list.attrs, Sample_code_list().attrs);
    EXPECT_EQ(restored.code_list.line_counter, 13);
    // The start addresses of the windows are not in the file.
    EXPECT_EQ(b.ui.Mem_windows[0].Start, Initial_saved_mem_windows()[0].Start);
    EXPECT_EQ(b.ui.Mem_windows[0].Mem_space, 1);
    EXPECT_EQ(b.ui.Mem_windows[2].Place, a.ui.Mem_windows[2].Place);

    // Everything else: a second STORE is the same file apart from its date.
    ASSERT_TRUE(Store_state(Path("SECOND.I51"), b.Refs(), restored.code_list, Later).ok);
    std::vector<std::string> first = Lines_of(Read("FIRST.I51"));
    std::vector<std::string> second = Lines_of(Read("SECOND.I51"));
    ASSERT_EQ(first.size(), second.size());
    EXPECT_NE(first[1], second[1]);
    first.erase(first.begin() + 1);
    second.erase(second.begin() + 1);
    for (std::size_t i = 0; i < first.size(); ++i) ASSERT_EQ(first[i], second[i]) << "line " << i + 2;
}

TEST_F(State_file, CountPast32BitsStoresItsLowWordAsBefore) {
    Settings_bundle a;
    testing::Fill_settings(a);
    testing::Fill_machine(a);
    const std::string before = State_file_content(a.Refs(), Sample_code_list(), Stored_at);
    a.sim->m.Ntp_wraps = 3;
    EXPECT_EQ(State_file_content(a.Refs(), Sample_code_list(), Stored_at), before);

    ASSERT_TRUE(Store_state(Path("LONG.I51"), a.Refs(), Sample_code_list(), Stored_at).ok);
    Settings_bundle b;
    b.sim->m.Ntp_wraps = 7;
    ASSERT_EQ(Restore_state(Path("LONG.I51"), b.Refs()).status, Restore_status::Restored);
    EXPECT_EQ(Total_cycles(b.sim->m), 123456789u) << "the file's count, no carries left over";
}

TEST_F(State_file, LinesFollowTheFixedLayout) {
    Settings_bundle a;
    const std::string content = State_file_content(a.Refs(), Code_list_snapshot{}, Stored_at);
    ASSERT_GE(content.size(), 2u);
    EXPECT_EQ(content.substr(content.size() - 2), "\r\n");
    const std::vector<std::string> lines = Lines_of(content);
    ASSERT_EQ(lines[0].size(), 70u);
    EXPECT_EQ(lines[0], Version_line());
    EXPECT_EQ(lines[1], "1996 3 5 2 9 7 3 45");
    EXPECT_EQ(lines[2], "FFFFF");
    EXPECT_EQ(lines[3], "0 0 0 0 0 ");
    EXPECT_EQ(lines[5], "FFFFFF");
    EXPECT_EQ(lines[6], "A + B = 0");
    EXPECT_EQ(lines[11], "0 0 12 35 12 45 12 59 13 31 15 62");
    EXPECT_EQ(lines[14], "T");
    EXPECT_EQ(lines[15], "0");
    EXPECT_EQ(Count_values(lines[17]), 20u);
    EXPECT_EQ(lines[17].substr(0, 2), "0 ");
    EXPECT_EQ(lines[17].back(), '0');  // no trailing blank
    EXPECT_EQ(lines[18], " 0  1.00000000000000E-0006  1.20000000000000E+0001");
    EXPECT_EQ(lines[19], "FFT 2000 0");
    EXPECT_EQ(lines[21], "F  0.00000000000000E+0000  1.00000000000000E+0003");
    EXPECT_EQ(lines[22], "F  0.00000000000000E+0000  1.00000000000000E+0004");
    EXPECT_EQ(lines[24], "0 0 0");
    EXPECT_EQ(lines[25], "FTFFF 4000 0");
    EXPECT_EQ(lines[26], "0  PCK");  // no entries follow
    EXPECT_EQ(lines[27], "DATA.HEX 0 0");
    EXPECT_EQ(lines[33], "");  // Default_drive
    EXPECT_EQ(lines[34], "/work");
    EXPECT_EQ(lines[36], "FF");
    EXPECT_EQ(lines[38], "1");
    EXPECT_EQ(lines[39], "0");   // Level_top
    EXPECT_EQ(lines[40], "");    // no level in progress
    EXPECT_EQ(lines[41], "   0");
    EXPECT_EQ(lines[42], "T");
    EXPECT_EQ(lines[43], "");    // no nesting
    EXPECT_EQ(lines[44], std::string(28, ' '));
    EXPECT_EQ(lines[60], "6");
    EXPECT_EQ(lines[61], "0 0 0 3 1 1 1 1 1 1 1 ");
    // 64 CODE pages of 11 lines and 256 XDATA pages of 3 lines follow the maps.
    ASSERT_EQ(lines.size(), 66u + 64 * 11 + 256 * 3);
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(Count_values(lines[66 + i]), i < 10 ? 100u : 24u) << "CODE line " << i;
    const std::size_t xdata = 66 + 64 * 11;
    EXPECT_EQ(Count_values(lines[xdata]), 100u);
    EXPECT_EQ(Count_values(lines[xdata + 1]), 100u);
    EXPECT_EQ(Count_values(lines[xdata + 2]), 56u);
    EXPECT_EQ(lines[xdata + 2].back(), ' ');
}

TEST_F(State_file, StoredInsideAnInterruptKeepsTheLevels) {
    const std::vector<std::string> lines = Stored_lines();
    // Three pick entries (twelve lines) come before the run settings.
    EXPECT_EQ(lines[26], "3  PCK");
    EXPECT_EQ(lines[27], "L");
    EXPECT_EQ(lines[29], "    ");
    EXPECT_EQ(lines[31], "S");
    EXPECT_EQ(lines[33], "100");
    EXPECT_EQ(lines[51], "2");
    EXPECT_EQ(lines[52], "1 2 ");
    EXPECT_EQ(lines[53], "   3");
    EXPECT_EQ(lines[55], "256 5 512 0 768 4 ");
    EXPECT_EQ(lines[18], " 123456789  1.08506944444444E-0006  1.10592000000000E+0001");
    EXPECT_EQ(lines[21], "T  2.50000000000000E-0001  2.50000000000000E+0003");
    // CODE pages 5 and 6 (undefined, board) are one line each, page 7 nothing.
    const std::size_t code = 78;
    EXPECT_EQ(lines[code + 5 * 11], " mem 5");
    EXPECT_EQ(lines[code + 5 * 11 + 1], " mem 6");
    EXPECT_EQ(Count_values(lines[code + 5 * 11 + 2]), 100u);
}

class State_restore : public State_file {
protected:
    // The content of everything a RESTORE could change.
    static std::string Snapshot(Settings_bundle& b) {
        return State_file_content(b.Refs(), Code_list_snapshot{}, Stored_at) +
               std::to_string(b.picks.count) + b.sim->dbg.Cond_regs[0].Cond_txt;
    }
};

TEST_F(State_restore, FirstLineDifferingInOneCharacterIsIgnored) {
    std::vector<std::string> lines = Stored_lines();
    lines[0][lines[0].size() - 1] = '6';
    Write("OLD.I51", Join_lines(lines));
    Settings_bundle b;
    const std::string before = Snapshot(b);
    const Restore_result result = Restore_state(Path("OLD.I51"), b.Refs());
    EXPECT_EQ(result.status, Restore_status::Wrong_version);
    EXPECT_EQ(Snapshot(b), before);
    EXPECT_EQ(b.picks.count, 0);
}

TEST_F(State_restore, EmptyFileIsOfTheWrongVersion) {
    Write("EMPTY.I51", "");
    Settings_bundle b;
    EXPECT_EQ(Restore_state(Path("EMPTY.I51"), b.Refs()).status, Restore_status::Wrong_version);
}

struct Damage_row {
    const char* label;
    int line;               // 0-based line replaced, or -1 to cut the file
    const char* text;       // replacement
    int keep;               // lines kept when cutting (negative: from the end)
    int error_line;         // expected, 1-based (0: the number of lines kept + 1)
};

class State_damage : public State_restore, public ::testing::WithParamInterface<Damage_row> {};

TEST_P(State_damage, IsReportedWithItsLineAndChangesNothing) {
    std::vector<std::string> lines = Stored_lines();
    const Damage_row& row = GetParam();
    int expected = row.error_line;
    if (row.line >= 0) {
        lines[static_cast<std::size_t>(row.line)] = row.text;
    } else {
        const int keep = row.keep >= 0 ? row.keep : static_cast<int>(lines.size()) + row.keep;
        lines.resize(static_cast<std::size_t>(keep));
        expected = keep + 1;
    }
    Write("BAD.I51", Join_lines(lines));

    Settings_bundle b;
    const std::string before = Snapshot(b);
    const Restore_result result = Restore_state(Path("BAD.I51"), b.Refs());
    EXPECT_EQ(result.status, Restore_status::Bad_file);
    EXPECT_NE(result.error.find("line " + std::to_string(expected) + ","), std::string::npos)
        << result.error;
    EXPECT_EQ(Snapshot(b), before);
    EXPECT_EQ(b.picks.count, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, State_damage,
    ::testing::Values(
        Damage_row{"DateInWords", 1, "today", 0, 2},
        Damage_row{"ShortFlagLine", 2, "TF", 0, 3},
        Damage_row{"LetterForNumber", 4, "0 0 X 0 0 ", 0, 5},
        Damage_row{"NegativeAddress", 4, "-1 0 0 0 0 ", 0, 5},
        Damage_row{"NumberGluedToLetters", 3, "1 2 3x 4 5 ", 0, 4},
        Damage_row{"ByteAbove255", 16, "256", 0, 17},
        Damage_row{"MemoryRowOffTheScreen", 12, "0 1 16 35 16 45 16 59 26 31 19 62", 0, 13},
        Damage_row{"MemoryColumnOffTheScreen", 13, "0 2 20 35 20 45 20 59 21 81 23 62", 0, 14},
        Damage_row{"MemoryPlaceZero", 11, "0 0 0 35 12 45 12 59 13 31 15 62", 0, 12},
        Damage_row{"ZeroFrequency", 18, " 0  1.0E-0006  0.0", 0, 19},
        Damage_row{"FrequencyWithComma", 18, " 0  1.0E-0006  12,5", 0, 19},
        Damage_row{"FrequencyMissing", 18, " 5", 0, 19},
        Damage_row{"GeneratorWithoutNumbers", 19, "FFT", 0, 20},
        // Values no dialog gives: the generators would count with an
        // infinite time or a NaN.
        Damage_row{"PulseValuesBeyondAnyRange", 21, "T  1.0E+1000  1.0E+4000", 0, 22},
        Damage_row{"PulseAccumulatedAboveASecond", 21, "T  1.5E+0000  2.5E+0003", 0, 22},
        Damage_row{"PulseAccumulatedNegative", 22, "F  -1.0E-0003  1.255E+0002", 0, 23},
        Damage_row{"PulseFrequencyAboveTheDialogs", 22, "F  0.0E+0000  5.00001E+0005", 0, 23},
        Damage_row{"PulseFrequencyBelowOneHertz", 21, "T  0.0E+0000  9.9E-0001", 0, 22},
        Damage_row{"PulseFrequencyNotANumber", 21, "T  0.0E+0000  nan", 0, 22},
        Damage_row{"CrystalAboveFortyMegahertz", 18, " 0  1.0E-0006  4.00001E+0001", 0, 19},
        Damage_row{"CrystalBelowTheRange", 18, " 0  1.0E-0006  1.1E+0000", 0, 19},
        Damage_row{"CrystalHuge", 18, " 0  1.0E-0006  1.0E+4000", 0, 19},
        Damage_row{"GeneratorPeriodOfNineDigits", 20, "FTT 100000000 65535", 0, 21},
        Damage_row{"SerialPeriodOfNineDigits", 25, "TFTTF 4294967295 17185", 0, 26},
        Damage_row{"SerialCountAbove25", 24, "26 0 0", 0, 25},
        Damage_row{"PickCountInLetters", 26, "X  PCK", 0, 27},
        Damage_row{"CodeListCounterOffTheList", 72, "15", 0, 73},
        Damage_row{"CtrlZEndsTheFileEarly", 100, "\x1A", 0, 101},
        Damage_row{"EndsAfterTheRegisters", -1, "", 18, 0},
        Damage_row{"EndsInsideTheCodePages", -1, "", 200, 0},
        Damage_row{"EndsOneLineShort", -1, "", -1, 0}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(State_restore, OutOfRangeFieldsAreIgnoredOneByOne) {
    std::vector<std::string> lines = Stored_lines();
    lines[11] = "0 7 1 2 3 4 5 6 7 8 9 10";  // Mem_space 7
    lines[15] = "14";                        // RSF_reg
    lines[27] = "X";                         // kind letter of the first pick
    lines[50] = "3";                         // Run_mode
    lines[52] = "1 3 ";                      // second level 3
    lines[55] = "256 5 512 9 768 4 ";        // nesting kind 9
    Write("ODD.I51", Join_lines(lines));

    Settings_bundle b;
    b.ui.Mem_windows[0].Mem_space = 2;
    b.ui.RSF_reg = 4;
    b.picks.entries[0].kind = Pick_restore;
    b.sim->s.Run_mode = 0;
    b.sim->m.Level_stack = {0, 0, 1};
    b.sim->m.Nesting_table[2].kind = 3;
    const Restore_result result = Restore_state(Path("ODD.I51"), b.Refs());
    ASSERT_EQ(result.status, Restore_status::Restored) << result.error;
    EXPECT_EQ(b.ui.Mem_windows[0].Mem_space, 2);
    EXPECT_EQ(b.ui.Mem_windows[0].Place[9], 10);
    EXPECT_EQ(b.ui.RSF_reg, 4);
    EXPECT_EQ(b.picks.entries[0].kind, Pick_restore);
    EXPECT_EQ(b.picks.entries[0].name, "/work/A.HEX");
    EXPECT_EQ(b.sim->s.Run_mode, 0);
    EXPECT_EQ(b.sim->m.Level_stack[1], 1);
    EXPECT_EQ(b.sim->m.Level_stack[2], 1);
    EXPECT_EQ(b.sim->m.Nesting_table[2].kind, 3);
    EXPECT_EQ(b.sim->m.Nesting_table[3].kind, 4);
}

TEST_F(State_restore, CountsBeyondTheTablesAreReadAndDropped) {
    std::vector<std::string> lines = Stored_lines();
    // Twelve pick entries instead of three.
    std::vector<std::string> picks;
    for (int i = 0; i < 12; ++i) {
        picks.insert(picks.end(), {"T", "/work/P" + std::to_string(i) + ".I51", "    ", "    "});
    }
    lines.erase(lines.begin() + 27, lines.begin() + 39);
    lines.insert(lines.begin() + 27, picks.begin(), picks.end());
    lines[26] = "12  PCK";
    const int shift = 36;  // nine more entries of four lines
    lines[51 + shift] = "4";
    lines[52 + shift] = "1 2 2 1 ";
    lines[53 + shift] = " 130";
    std::string nesting;
    for (int i = 1; i <= 130; ++i) nesting += std::to_string(i) + " 5 ";
    lines[55 + shift] = nesting;
    Write("BIG.I51", Join_lines(lines));

    Settings_bundle b;
    const Restore_result result = Restore_state(Path("BIG.I51"), b.Refs());
    ASSERT_EQ(result.status, Restore_status::Restored) << result.error;
    ASSERT_EQ(b.picks.count, Pick_capacity);  // the first nine of the file and the RESTORE
    EXPECT_EQ(b.picks.entries[0].name, "/work/P1.I51");
    EXPECT_EQ(b.picks.entries[8].name, "/work/P9.I51");
    EXPECT_EQ(b.picks.entries[9].kind, Pick_restore);
    EXPECT_EQ(b.sim->m.Level_top, 2);
    EXPECT_EQ(b.sim->m.last_nesting, Max_nesting);
    EXPECT_EQ(b.sim->m.Nesting_table[Max_nesting].return_address, Max_nesting);
    // The lines after the long ones were still read in step.
    EXPECT_EQ(result.code_list.line_counter, 13);
    EXPECT_EQ(b.sim->s.Processor_mode, Processor_kind::I8051);
}

TEST_F(State_restore, PagesNotInTheFileClearCodeAndKeepXdata) {
    Settings_bundle a;
    testing::Fill_settings(a);
    testing::Fill_machine(a);
    ASSERT_TRUE(Store_state(Path("MAPS.I51"), a.Refs(), Sample_code_list(), Stored_at).ok);

    Settings_bundle b;
    b.sim->m.Code_memory.fill(0x99);
    b.sim->m.Xdata_memory.fill(0x77);
    ASSERT_EQ(Restore_state(Path("MAPS.I51"), b.Refs()).status, Restore_status::Restored);
    const Machine_state& m = b.sim->m;
    EXPECT_EQ(m.Code_memory[5 * 1024], 0);      // undefined
    EXPECT_EQ(m.Code_memory[6 * 1024 + 9], 0);  // on the board
    EXPECT_EQ(m.Code_memory[7 * 1024], 0);      // not present
    EXPECT_EQ(m.Code_memory[8 * 1024 + 3], a.sim->m.Code_memory[8 * 1024 + 3]);
    EXPECT_EQ(m.Xdata_memory[0x0005], 0x77);    // page 0 undefined
    EXPECT_EQ(m.Xdata_memory[0x0105], a.sim->m.Xdata_memory[0x0105]);
    EXPECT_EQ(m.Xdata_memory[0x0205], 0x77);    // board
    EXPECT_EQ(m.Xdata_memory[0x0305], 0x77);    // not present
}

// Every page is counted, whatever its map, in the order of the file.
TEST_F(State_restore, PagesAreCountedInFileOrderOnStoreAndRestore) {
    using Heard = std::vector<std::pair<Page_space, int>>;
    Heard expected;
    for (int page = 0; page < 64; ++page) expected.emplace_back(Page_space::Code, page);
    for (int page = 0; page < 256; ++page) expected.emplace_back(Page_space::Xdata, page);
    auto sink = [](Heard& into) {
        return [&into](Page_space space, int page) { into.emplace_back(space, page); };
    };

    Settings_bundle a;
    testing::Fill_settings(a);  // CODE and XDATA maps of all four kinds
    testing::Fill_machine(a);
    Heard stored;
    ASSERT_TRUE(
        Store_state(Path("COUNT.I51"), a.Refs(), Sample_code_list(), Stored_at, sink(stored)).ok);
    EXPECT_EQ(stored, expected);

    Settings_bundle b;
    Heard restored;
    ASSERT_EQ(Restore_state(Path("COUNT.I51"), b.Refs(), sink(restored)).status,
              Restore_status::Restored);
    EXPECT_EQ(restored, expected);

    // A file cut inside the XDATA pages is counted up to the page that is
    // short and then rejected as a whole.
    std::vector<std::string> lines = Lines_of(Read_whole_file(Path("COUNT.I51")).content);
    lines.resize(lines.size() - 4);
    Write("CUT.I51", Join_lines(lines));
    Settings_bundle c;
    const std::string before = Snapshot(c);
    Heard cut;
    EXPECT_EQ(Restore_state(Path("CUT.I51"), c.Refs(), sink(cut)).status, Restore_status::Bad_file);
    ASSERT_FALSE(cut.empty());
    EXPECT_EQ(cut.back().first, Page_space::Xdata);
    EXPECT_LT(cut.back().second, 255);
    EXPECT_TRUE(std::equal(cut.begin(), cut.end(), expected.begin()));
    EXPECT_EQ(Snapshot(c), before);
}

TEST_F(State_restore, CycleTimeFollowsTheFrequency) {
    std::vector<std::string> lines = Stored_lines();
    lines[18] = " 10  5.0E-0003  1.20000000000000E+0001";
    Write("TCY.I51", Join_lines(lines));
    Settings_bundle b;
    ASSERT_EQ(Restore_state(Path("TCY.I51"), b.Refs()).status, Restore_status::Restored);
    EXPECT_EQ(b.sim->m.Tcy, 1e-6L);
    EXPECT_EQ(b.sim->s.Int0_generator.Next_time, 1500);
    EXPECT_EQ(b.sim->s.Serial_gen.Start_time, 9999);
    EXPECT_EQ(b.sim->s.T1_generator.Period, 1.0L / 125.5L);
}

TEST_F(State_restore, DefaultsOfASystemWithDriveLettersAreNotTaken) {
    std::vector<std::string> lines = Stored_lines();
    std::size_t drive = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].size() > 5 && lines[i].substr(lines[i].size() - 5) == "  PCK") {
            drive = i + 1 + 4 * static_cast<std::size_t>(std::stoi(lines[i])) + 6;
            break;
        }
    }
    ASSERT_EQ(lines.at(drive), "");
    ASSERT_EQ(lines.at(drive + 1), "/work");
    lines[drive] = "C:";
    lines[drive + 1] = "\\WORK";
    lines[drive + 2] = "\\*.* ";
    Write("DOS.I51", Join_lines(lines));

    Settings_bundle b;
    b.names.Default_dir = "/here";
    b.names.Default_file = "/*.* ";
    const Restore_result result = Restore_state(Path("DOS.I51"), b.Refs());
    ASSERT_EQ(result.status, Restore_status::Restored) << result.error;
    EXPECT_EQ(b.names.Default_drive, "");
    EXPECT_EQ(b.names.Default_dir, "/here");
    EXPECT_EQ(b.names.Default_file, "/*.* ");
    // The rest of the file is taken.
    EXPECT_EQ(b.names.Load_name, "/work/PROG.HEX");
    EXPECT_EQ(b.sim->m.PC, 0x1234);
    EXPECT_EQ(result.listing[1], " Path         /here/");
}

TEST_F(State_restore, ListingDescribesTheRestoredState) {
    Settings_bundle a;
    testing::Fill_settings(a);
    ASSERT_TRUE(Store_state(Path("LIST.I51"), a.Refs(), Sample_code_list(), Stored_at).ok);
    Settings_bundle b;
    const Restore_result result = Restore_state(Path("LIST.I51"), b.Refs());
    ASSERT_EQ(result.status, Restore_status::Restored);
    const std::vector<std::string> expected = {
        " Last used at  9: 7 on  5. 3.1996",
        " Path         /work/",
        " Procesor mode  8051  XDATA memory: 256 B",
        " Program Code Memory mapping ",
        "   page  0..15 PR PR PR PR PR un EB PR PR PR PR PR PR PR PR ",
        "   page 16..31 PR PR PR PR PR PR PR PR PR PR PR PR PR PR PR PR ",
        "   page 32..47 PR PR PR PR PR PR PR PR PR PR PR PR PR PR PR PR ",
        "   page 48..63 PR PR PR PR PR PR PR PR PR PR PR PR PR PR PR PR ",
        " Port mapping    P0: Keyb    P1: und     P2: ----    P3: Keyb  ",
        "",
        " Break Point BR1( ON)=0023  BR2(OFF)=1023  BR3( ON)=2023",
        "             BR4(OFF)=3023  BR5( ON)=4023",
        " Cond. Point CN1(OFF)  CN2( ON)  CN3(OFF)  CN4( ON)  CN5(OFF)",
        "",
        " EX0:  ExeTime   ON   Period     1500 usec",
        "       Keyboard OFF   \"0\"",
        "       Address  OFF   PC =    0123",
        " EX1:  ExeTime  OFF   Period       77 usec",
        "       Keyboard  ON   \"1\"",
        "       Address   ON   PC =    FFFF",
    };
    EXPECT_EQ(result.listing, expected);
}

TEST_F(State_file, ScreenCharactersThatWouldEndALineBecomeBlanks) {
    Settings_bundle a;
    Code_list_snapshot list = Sample_code_list();
    list.chars[0][3] = '\r';
    list.chars[1][4] = '\n';
    list.chars[2][5] = 0x1A;
    ASSERT_TRUE(Store_state(Path("CR.I51"), a.Refs(), list, Stored_at).ok);
    Settings_bundle b;
    const Restore_result result = Restore_state(Path("CR.I51"), b.Refs());
    ASSERT_EQ(result.status, Restore_status::Restored) << result.error;
    EXPECT_EQ(result.code_list.chars[0][3], ' ');
    EXPECT_EQ(result.code_list.chars[1][4], ' ');
    EXPECT_EQ(result.code_list.chars[2][5], ' ');
    EXPECT_EQ(result.code_list.chars[2][6], list.chars[2][6]);
    EXPECT_EQ(result.code_list.chars[3][0], 0xC4);
}

TEST(Restore_not_found, PathIsShownWhenShort) {
    EXPECT_EQ(Restore_not_found_text("/w/STORE.I51"), " /w/STORE.I51  File not found, press ESC");
    const std::string long_path = "/" + std::string(37, 'x') + "/S";
    EXPECT_EQ(Restore_not_found_text(long_path), "  File not found, press ESC");
}

// A file size limit makes the write fail even for root.
TEST_F(State_file, FailedStoreKeepsTheOldFileAndAddsNoEntry) {
    Write("KEEP.I51", "old state");
    Settings_bundle a;
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const File_result result = Store_state(Path("KEEP.I51"), a.Refs(), Code_list_snapshot{}, Stored_at);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.empty());
    EXPECT_EQ(Read("KEEP.I51"), "old state");
    EXPECT_EQ(a.picks.count, 0);
}

TEST_F(State_file, StoreIntoAMissingDirectoryFails) {
    Settings_bundle a;
    const File_result result =
        Store_state(Path("NOSUCH/X.I51"), a.Refs(), Code_list_snapshot{}, Stored_at);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(a.picks.count, 0);
}

}  // namespace
}  // namespace tavro

namespace tavro {
namespace {

// A filled machine in a chip with timer 2: its registers and IRAM 80..FF.
void Fill_timer2(Settings_bundle& b, Processor_kind mode) {
    b.sim->s.Processor_mode = mode;
    Machine_state& m = b.sim->m;
    m.Timer2 = Has_timer2(mode);
    for (int i = 0x80; i < 0x100; ++i) m.Iram[i] = static_cast<std::uint8_t>(i ^ 0x3C);
    Set_t2con(m, 0x35);
    m.RCAP2L = 0xD9;
    m.RCAP2H = 0xFF;
    m.TL2 = 0x12;
    m.TH2 = 0xFE;
    m.ET2 = 1;
    m.PT2 = 1;
    b.sim->s.T2_generator = {true, 250000.0L, 1.0L / 250000.0L, 0.5L};
    b.sim->s.T2ex_generator = {true, 33.0L, 1.0L / 33.0L, 0.125L};
}

struct Timer2_file_row {
    const char* name;
    Processor_kind mode;
};

class State_file_timer2 : public State_restore,
                          public ::testing::WithParamInterface<Timer2_file_row> {};

TEST_P(State_file_timer2, FourLinesCloseTheFileAndComeBack) {
    Settings_bundle a;
    testing::Fill_settings(a);
    testing::Fill_machine(a);
    const std::vector<std::string> plain = Lines_of(State_file_content(a.Refs(), Sample_code_list(), Stored_at));
    Fill_timer2(a, GetParam().mode);
    const std::vector<std::string> lines = Lines_of(State_file_content(a.Refs(), Sample_code_list(), Stored_at));
    ASSERT_EQ(lines.size(), plain.size() + 4);
    const std::size_t t2_line = plain.size();
    EXPECT_EQ(lines[t2_line], "53 217 255 18 254");
    EXPECT_EQ(Count_values(lines[t2_line + 1]), 128u);
    EXPECT_EQ(lines[t2_line + 1].substr(0, 8), "188 189 ");  // 80 ^ 3C = BC
    EXPECT_EQ(lines[t2_line + 2], "T  5.00000000000000E-0001  2.50000000000000E+0005");
    EXPECT_EQ(lines[t2_line + 3], "T  1.25000000000000E-0001  3.30000000000000E+0001");
    // Before them only the mode line differs.
    std::vector<std::size_t> differing;
    for (std::size_t i = 0; i < plain.size(); ++i)
        if (lines[i] != plain[i]) differing.push_back(i);
    ASSERT_EQ(differing.size(), 1u);
    EXPECT_EQ(lines[differing[0]].substr(0, 2),
              GetParam().mode == Processor_kind::I8052 ? "2 " : "3 ");

    Write("T2.I51", Join_lines(lines));
    Settings_bundle b;
    const Restore_result r = Restore_state(Path("T2.I51"), b.Refs());
    ASSERT_EQ(r.status, Restore_status::Restored) << r.error;
    const Machine_state& mb = b.sim->m;
    EXPECT_EQ(b.sim->s.Processor_mode, GetParam().mode);
    EXPECT_TRUE(mb.Timer2);
    EXPECT_EQ(mb.Iram, a.sim->m.Iram);
    EXPECT_EQ(T2con_value(mb), 0x35);
    EXPECT_EQ(mb.RCAP2L, 0xD9);
    EXPECT_EQ(mb.RCAP2H, 0xFF);
    EXPECT_EQ(mb.TL2, 0x12);
    EXPECT_EQ(mb.TH2, 0xFE);
    EXPECT_EQ(mb.ET2, 1);
    EXPECT_EQ(mb.PT2, 1);
    EXPECT_EQ(Ie_value(mb), Ie_value(a.sim->m));
    const Sim_settings& sb = b.sim->s;
    EXPECT_TRUE(sb.T2_generator.On);
    EXPECT_EQ(sb.T2_generator.Frequency, 250000.0L);
    EXPECT_EQ(sb.T2_generator.Period, 1.0L / 250000.0L);
    EXPECT_EQ(sb.T2_generator.Accumulated, 0.5L);
    EXPECT_TRUE(sb.T2ex_generator.On);
    EXPECT_EQ(sb.T2ex_generator.Frequency, 33.0L);
    EXPECT_EQ(sb.T2ex_generator.Accumulated, 0.125L);
    const std::vector<std::string> again = Lines_of(State_file_content(b.Refs(), Sample_code_list(), Stored_at));
    ASSERT_GE(again.size(), 4u);  // the pick list has grown by the restore
    for (std::size_t k = 1; k <= 4; ++k)
        EXPECT_EQ(again[again.size() - k], lines[lines.size() - k]) << k;

    // A file written before the T2 and T2EX generators were kept ends after
    // the upper IRAM: it reads, and the generators keep what they were.
    std::vector<std::string> older(lines.begin(), lines.end() - 2);
    Write("OLD.I51", Join_lines(older));
    Settings_bundle o;
    const Restore_result old_read = Restore_state(Path("OLD.I51"), o.Refs());
    ASSERT_EQ(old_read.status, Restore_status::Restored) << old_read.error;
    EXPECT_EQ(o.sim->m.Iram, a.sim->m.Iram);
    EXPECT_EQ(o.sim->m.TH2, 0xFE);
    EXPECT_FALSE(o.sim->s.T2_generator.On);
    EXPECT_EQ(o.sim->s.T2_generator.Frequency, 10000.0L);
    EXPECT_FALSE(o.sim->s.T2ex_generator.On);
    EXPECT_EQ(o.sim->s.T2ex_generator.Frequency, 1000.0L);

    // Without its last line the file is damaged, and nothing changes.
    std::vector<std::string> cut = lines;
    cut.pop_back();
    Write("CUT.I51", Join_lines(cut));
    Settings_bundle c;
    const std::string before = Snapshot(c);
    const Restore_result bad = Restore_state(Path("CUT.I51"), c.Refs());
    EXPECT_EQ(bad.status, Restore_status::Bad_file);
    EXPECT_NE(bad.error.find("line " + std::to_string(lines.size()) + ","), std::string::npos)
        << bad.error;
    EXPECT_EQ(Snapshot(c), before);
}

INSTANTIATE_TEST_SUITE_P(Modes, State_file_timer2,
                         ::testing::Values(Timer2_file_row{"i8052", Processor_kind::I8052},
                                           Timer2_file_row{"i8032", Processor_kind::I8032}),
                         [](const auto& info) { return std::string(info.param.name); });

// In the modes without timer 2 the file does not change with the T2 and
// T2EX generators.
TEST_F(State_restore, GeneratorsOfTimerTwoStayOutOfFilesWithoutIt) {
    for (const Processor_kind mode : {Processor_kind::I8031, Processor_kind::I8051}) {
        Settings_bundle a;
        testing::Fill_settings(a);
        testing::Fill_machine(a);
        a.sim->s.Processor_mode = mode;
        const std::string plain = State_file_content(a.Refs(), Sample_code_list(), Stored_at);
        a.sim->s.T2_generator = {true, 250000.0L, 1.0L / 250000.0L, 0.5L};
        a.sim->s.T2ex_generator = {true, 33.0L, 1.0L / 33.0L, 0.125L};
        EXPECT_EQ(State_file_content(a.Refs(), Sample_code_list(), Stored_at), plain)
            << Processor_name(mode);
    }
}

// A file of the 8051 leaves no timer 2 and no upper IRAM behind it.
TEST_F(State_restore, FileWithoutTimer2ClearsItsParts) {
    Write("PLAIN.I51", Join_lines(Stored_lines()));
    Settings_bundle b;
    Fill_timer2(b, Processor_kind::I8052);
    const Restore_result r = Restore_state(Path("PLAIN.I51"), b.Refs());
    ASSERT_EQ(r.status, Restore_status::Restored) << r.error;
    const Machine_state& m = b.sim->m;
    EXPECT_FALSE(m.Timer2);
    for (int i = 0x80; i < 0x100; ++i) ASSERT_EQ(m.Iram[i], 0) << i;
    EXPECT_EQ(T2con_value(m), 0);
    EXPECT_EQ(m.RCAP2L | m.RCAP2H | m.TL2 | m.TH2 | m.ET2 | m.PT2, 0);
    EXPECT_EQ(Ie_value(m) & 0x20, 0x20);
}

}  // namespace
}  // namespace tavro
