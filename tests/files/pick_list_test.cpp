#include "files/pick_list.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include "files/settings_fixture.h"
#include "files/temp_dir.h"

namespace tavro {
namespace {

using testing::Join_lines;
using testing::Lines_of;
using testing::Settings_bundle;

TEST(Add_pick_entry, EleventhEntryPushesOutTheOldest) {
    Pick_list list;
    for (int i = 1; i <= 11; ++i) Add_pick_entry(list, Pick_load, "/w/F" + std::to_string(i) + ".HEX");
    ASSERT_EQ(list.count, 10);
    EXPECT_EQ(list.entries[0].name, "/w/F2.HEX");
    EXPECT_EQ(list.entries[9].name, "/w/F11.HEX");
}

TEST(Add_pick_entry, OnlySaveKeepsItsAddressTexts) {
    Pick_list list;
    Add_pick_entry(list, Pick_save, "/w/OUT.HEX   ", "100", "1FF");
    Add_pick_entry(list, Pick_store, "/w/S.I51", "ignored", "ignored");
    Add_pick_entry(list, Pick_load, "/w/OUT.HEX");
    Add_pick_entry(list, Pick_load, "/w/OUT.HEX");  // duplicates are kept
    ASSERT_EQ(list.count, 4);
    EXPECT_EQ(list.entries[0].name, "/w/OUT.HEX");
    EXPECT_EQ(list.entries[0].from, "100");
    EXPECT_EQ(list.entries[0].to, "1FF");
    EXPECT_EQ(list.entries[1].from, "    ");
    EXPECT_EQ(list.entries[1].to, "    ");
    EXPECT_EQ(list.entries[2].name, list.entries[3].name);
}

TEST(Add_pick_entry, LongPathIsKeptWhole) {
    Pick_list list;
    const std::string path = "/" + std::string(120, 'D') + "/DATA.HEX";
    Add_pick_entry(list, Pick_save, path, std::string(90, '1'), "2");
    EXPECT_EQ(list.entries[0].name, path);
    EXPECT_EQ(list.entries[0].from.size(), 80u);
}

class Pick_file : public testing::Temp_dir_test {
protected:
    // A pick list file written from filled settings with eleven operations.
    std::string Filled_file() {
        Settings_bundle a;
        testing::Fill_settings(a);
        a.picks = Pick_list{};
        for (int i = 1; i <= 11; ++i) {
            const std::string number = std::to_string(i);
            Add_pick_entry(a.picks, i % 2 ? Pick_load : Pick_save, std::string("/w/P") += number,
                           "10", std::string("2") += number);
        }
        EXPECT_TRUE(Write_pick_file(Path("TAVRO.PCK"), a.Refs()).ok);
        return Read("TAVRO.PCK");
    }
    static std::string Snapshot(Settings_bundle& b) {
        return Pick_file_content(b.Refs()) + Scientific_real_text(b.sim->m.Tcy) +
               std::to_string(b.sim->s.Int0_generator.Next_time);
    }
};

TEST_F(Pick_file, SecondStartGetsEverySettingBack) {
    const std::string written = Filled_file();

    Settings_bundle b;  // the next program start
    const Pick_read_result result = Read_pick_file(Path("TAVRO.PCK"), b.Refs());
    ASSERT_EQ(result.status, Pick_read_status::Read) << result.error;
    EXPECT_EQ(Pick_file_content(b.Refs()), written);

    ASSERT_EQ(b.picks.count, 10);
    EXPECT_EQ(b.picks.entries[0].name, "/w/P2");  // the first operation dropped out
    EXPECT_EQ(b.picks.entries[0].kind, Pick_save);
    EXPECT_EQ(b.picks.entries[0].to, "22");
    EXPECT_EQ(b.picks.entries[9].name, "/w/P11");
    EXPECT_EQ(b.picks.entries[9].from, "    ");
    EXPECT_EQ(b.ui.Language, 0);
    EXPECT_EQ(b.ui.Listing_file.size(), 39u);  // not shortened by one
    EXPECT_EQ(b.ui.Mem_windows[1].Start[2], 0x310);
    EXPECT_EQ(b.ui.Memory_tools.Verify_space, 'I');
    EXPECT_EQ(b.sim->m.Fre, 11.0592L);
    EXPECT_EQ(b.sim->m.Tcy, 12.0L / (11.0592L * 1e6L));
    EXPECT_EQ(b.sim->s.Int1_generator.Next_time, Period_cycles(77, b.sim->m.Tcy));
    EXPECT_EQ(b.sim->s.Serial_in_list.index, 4);
    // Neither memories nor registers travel in this file.
    EXPECT_EQ(b.sim->m.ntp, 0);
    EXPECT_EQ(b.sim->m.Iram[5], 0);
}

TEST_F(Pick_file, LinesFollowTheFixedLayout) {
    Settings_bundle a;
    Add_pick_entry(a.picks, Pick_restore, "/work/STORE.I51");
    const std::vector<std::string> lines = Lines_of(Pick_file_content(a.Refs()));
    ASSERT_EQ(lines.size(), 50u + 4);
    EXPECT_EQ(lines[0], Version_line());
    EXPECT_EQ(lines[1], "DATA.HEX 0 0");
    EXPECT_EQ(lines[6], "/work/KLEM51.LST");
    EXPECT_EQ(lines[7], "FFFFF");
    EXPECT_EQ(lines[16], "0 0 0 3 1 1 1 1 1 1 1 ");
    EXPECT_EQ(lines[17], " 1.20000000000000E+0001");
    EXPECT_EQ(lines[22], "FF");
    EXPECT_EQ(lines[23], "1");
    EXPECT_EQ(lines[24], "F");
    EXPECT_EQ(lines[25], "0 0 48 96 0 12 35 12 45 12 59 13 31 15 62");
    EXPECT_EQ(lines[28], "T");
    EXPECT_EQ(lines[29], "0");
    EXPECT_EQ(lines[30], "FFT 2000 0");
    EXPECT_EQ(lines[32], "F  0.00000000000000E+0000  1.00000000000000E+0003");
    EXPECT_EQ(lines[35], "0 0 0");
    EXPECT_EQ(lines[36], "FTF 4000 0");
    EXPECT_EQ(lines[37], "0");
    EXPECT_EQ(lines[38], "3FF");
    EXPECT_EQ(lines[40], " ");
    EXPECT_EQ(lines[48], "3FF");
    EXPECT_EQ(lines[49], "1 0 0");
    EXPECT_EQ(lines[50], "R");
    EXPECT_EQ(lines[51], "/work/STORE.I51");
    EXPECT_EQ(lines[52], "    ");
}

TEST_F(Pick_file, MissingFileKeepsTheDefaultsSilently) {
    Settings_bundle b;
    const std::string before = Snapshot(b);
    const Pick_read_result result = Read_pick_file(Path("TAVRO.PCK"), b.Refs());
    EXPECT_EQ(result.status, Pick_read_status::Not_found);
    EXPECT_TRUE(result.error.empty());
    EXPECT_EQ(Snapshot(b), before);
}

TEST_F(Pick_file, OtherVersionIsIgnored) {
    std::vector<std::string> lines = Lines_of(Filled_file());
    lines[0] += " ";  // a trailing blank is a difference too
    Write("TAVRO.PCK", Join_lines(lines));
    Settings_bundle b;
    const std::string before = Snapshot(b);
    EXPECT_EQ(Read_pick_file(Path("TAVRO.PCK"), b.Refs()).status, Pick_read_status::Wrong_version);
    EXPECT_EQ(Snapshot(b), before);
}

TEST_F(Pick_file, MoreThanTenEntriesKeepTheFirstTen) {
    std::vector<std::string> lines = Lines_of(Filled_file());
    for (int i = 0; i < 3; ++i) lines.insert(lines.end(), {"T", "/w/EXTRA", "    ", "    "});
    Write("TAVRO.PCK", Join_lines(lines));
    Settings_bundle b;
    ASSERT_EQ(Read_pick_file(Path("TAVRO.PCK"), b.Refs()).status, Pick_read_status::Read);
    ASSERT_EQ(b.picks.count, 10);
    EXPECT_EQ(b.picks.entries[9].name, "/w/P11");
}

TEST_F(Pick_file, LineEndsOfOtherSystemsAndCtrlZ) {
    const std::string crlf = Filled_file();
    std::string lf;
    for (char c : crlf) if (c != '\r') lf += c;
    Write("TAVRO.PCK", lf + "\x1A" + "garbage after the end");
    Settings_bundle b;
    ASSERT_EQ(Read_pick_file(Path("TAVRO.PCK"), b.Refs()).status, Pick_read_status::Read);
    EXPECT_EQ(Pick_file_content(b.Refs()), crlf);

    std::string cr = lf;
    for (char& c : cr) if (c == '\n') c = '\r';
    Write("TAVRO.PCK", cr);
    Settings_bundle c;
    ASSERT_EQ(Read_pick_file(Path("TAVRO.PCK"), c.Refs()).status, Pick_read_status::Read);
    EXPECT_EQ(Pick_file_content(c.Refs()), crlf);
}

struct Pick_damage_row {
    const char* label;
    int line;          // 0-based line replaced, or -1 to cut the file
    const char* text;
    int keep;          // lines kept when cutting
    int error_line;    // 1-based
};

class Pick_damage : public Pick_file, public ::testing::WithParamInterface<Pick_damage_row> {};

TEST_P(Pick_damage, IsReportedWithItsLineAndChangesNothing) {
    std::vector<std::string> lines = Lines_of(Filled_file());
    const Pick_damage_row& row = GetParam();
    if (row.line >= 0) {
        lines[static_cast<std::size_t>(row.line)] = row.text;
    } else {
        lines.resize(static_cast<std::size_t>(row.keep));
    }
    Write("TAVRO.PCK", Join_lines(lines));
    Settings_bundle b;
    const std::string before = Snapshot(b);
    const Pick_read_result result = Read_pick_file(Path("TAVRO.PCK"), b.Refs());
    EXPECT_EQ(result.status, Pick_read_status::Bad_file);
    EXPECT_NE(result.error.find("line " + std::to_string(row.error_line) + ","), std::string::npos)
        << result.error;
    EXPECT_EQ(Snapshot(b), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Pick_damage,
    ::testing::Values(Pick_damage_row{"LetterForNumber", 8, "1 2 Z 4 5 ", 0, 9},
                      Pick_damage_row{"MapValueAbove255", 18, "300", 0, 19},
                      Pick_damage_row{"FrequencyInWords", 17, "twelve", 0, 18},
                      Pick_damage_row{"NegativeFrequency", 17, "-12", 0, 18},
                      Pick_damage_row{"CrystalAboveFortyMegahertz", 17, "4.1E+0001", 0, 18},
                      Pick_damage_row{"PulseValuesBeyondAnyRange", 32, "T  1.0E+1000  1.0E+4000", 0, 33},
                      Pick_damage_row{"PulseFrequencyAboveTheDialogs", 33, "F  0.0E+0000  6.0E+0005", 0, 34},
                      Pick_damage_row{"GeneratorPeriodOfNineDigits", 30, "TFF 123456789 291", 0, 31},
                      Pick_damage_row{"SerialPeriodOfNineDigits", 36, "TFT 100000000 17185", 0, 37},
                      Pick_damage_row{"MemoryWindowShort", 26, "1 2 3", 0, 27},
                      Pick_damage_row{"MemoryRowOffTheScreen", 27,
                                      "0 0 48 96 1 16 35 16 45 16 59 17 31 250 62", 0, 28},
                      Pick_damage_row{"SerialIndexAbove26", 49, "1 0 27", 0, 50},
                      Pick_damage_row{"EndsBeforeTheLanguage", -1, "", 49, 50},
                      Pick_damage_row{"EndsInsideTheFrequency", -1, "", 17, 18},
                      Pick_damage_row{"EndsInsideAnEntry", -1, "", 52, 53}),
    [](const auto& info) { return std::string(info.param.label); });

struct Pick_mode_row {
    const char* name;
    Processor_kind mode;
};

class Pick_file_generators : public Pick_file,
                             public ::testing::WithParamInterface<Pick_mode_row> {};

// The T2 and T2EX generators close the file in the modes with timer 2 only;
// in the others the file does not change with them.
TEST_P(Pick_file_generators, TimerTwoLinesOnlyWithTimerTwo) {
    Settings_bundle a;
    testing::Fill_settings(a);
    a.sim->s.Processor_mode = GetParam().mode;
    const std::vector<std::string> plain = Lines_of(Pick_file_content(a.Refs()));
    a.sim->s.T2_generator = {true, 123456.0L, 1.0L / 123456.0L, 0.75L};
    a.sim->s.T2ex_generator = {true, 2.5L, 1.0L / 2.5L, 0.0625L};
    const std::vector<std::string> lines = Lines_of(Pick_file_content(a.Refs()));
    if (!Has_timer2(GetParam().mode)) {
        EXPECT_EQ(lines, plain);
        return;
    }
    // Only the two last lines differ from the file with the default generators.
    ASSERT_EQ(lines.size(), plain.size());
    ASSERT_GE(lines.size(), 2u);
    const std::vector<std::string> older(lines.begin(), lines.end() - 2);
    EXPECT_TRUE(std::equal(older.begin(), older.end(), plain.begin()));
    EXPECT_EQ(lines[lines.size() - 2], "T  7.50000000000000E-0001  1.23456000000000E+0005");
    EXPECT_EQ(lines.back(), "T  6.25000000000000E-0002  2.50000000000000E+0000");

    Write("TAVRO.PCK", Join_lines(lines));
    Settings_bundle b;
    const Pick_read_result result = Read_pick_file(Path("TAVRO.PCK"), b.Refs());
    ASSERT_EQ(result.status, Pick_read_status::Read) << result.error;
    EXPECT_EQ(b.picks.count, 3);
    EXPECT_EQ(b.picks.entries[2].name, "/work/C.I51");
    const Pulse_generator& t2 = b.sim->s.T2_generator;
    EXPECT_TRUE(t2.On);
    EXPECT_EQ(t2.Frequency, 123456.0L);
    EXPECT_EQ(t2.Period, 1.0L / 123456.0L);
    EXPECT_EQ(t2.Accumulated, 0.75L);
    EXPECT_EQ(b.sim->s.T2ex_generator.Frequency, 2.5L);
    EXPECT_EQ(Pick_file_content(b.Refs()), Join_lines(lines));

    // Written before the generators were kept: the entries run to the end.
    Write("TAVRO.PCK", Join_lines(older));
    Settings_bundle c;
    ASSERT_EQ(Read_pick_file(Path("TAVRO.PCK"), c.Refs()).status, Pick_read_status::Read);
    EXPECT_EQ(c.picks.count, 3);
    EXPECT_EQ(c.picks.entries[2].name, "/work/C.I51");
    EXPECT_FALSE(c.sim->s.T2_generator.On);
    EXPECT_EQ(c.sim->s.T2_generator.Frequency, 10000.0L);

    // A damaged generator line is reported at its line.
    std::vector<std::string> bad = lines;
    bad.back() = "T  x";
    Write("TAVRO.PCK", Join_lines(bad));
    Settings_bundle d;
    const Pick_read_result damaged = Read_pick_file(Path("TAVRO.PCK"), d.Refs());
    EXPECT_EQ(damaged.status, Pick_read_status::Bad_file);
    EXPECT_NE(damaged.error.find("line " + std::to_string(lines.size()) + ","), std::string::npos)
        << damaged.error;
}

INSTANTIATE_TEST_SUITE_P(Modes, Pick_file_generators,
                         ::testing::Values(Pick_mode_row{"i8031", Processor_kind::I8031},
                                           Pick_mode_row{"i8051", Processor_kind::I8051},
                                           Pick_mode_row{"i8052", Processor_kind::I8052},
                                           Pick_mode_row{"i8032", Processor_kind::I8032}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Pick_file, FailedWriteAtQuitKeepsTheOldFile) {
    const std::string old = Filled_file();
    Settings_bundle a;
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const File_result result = Write_pick_file(Path("TAVRO.PCK"), a.Refs());
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.empty());
    EXPECT_EQ(Read("TAVRO.PCK"), old);
}

}  // namespace
}  // namespace tavro
