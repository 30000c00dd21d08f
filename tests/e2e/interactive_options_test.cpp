// The Options rows of the main loop (Frequency, the three resets,
// Autor_Info), Break / Program Code, Eng/Czech and Quit, through the real
// program in script mode.
#include "e2e/interactive_support.h"

#include "files/file_system.h"

namespace tavro::e2e {
namespace {

// 0000 MOV R0,#0; 0002 INC R0; 0003 CJNE R0,#10,0002; 0006 NOP; 0007 SJMP 0007
const std::string Count_program =
    Hex_text({{0x0000, {0x78, 0x00, 0x08, 0xB8, 0x10, 0xFC, 0x00, 0x80, 0xFE}}});
// 0000 NOP; 0001 LCALL 0010; 0004 NOP; 0005 SJMP 0005; 0010 MOV A,#55; 0012 RET
const std::string Call_program =
    Hex_text({{0x0000, {0x00, 0x12, 0x00, 0x10, 0x00, 0x80, 0xFE}}, {0x0010, {0x74, 0x55, 0x22}}});

constexpr const char* Range_error = "  Range error, available  1.2 MHz to 40.0 MHz ";

struct Frequency_row {
    const char* name;
    const char* typed;
    const char* period;  // row 23 from column 3; empty when refused
};

class Frequency : public Interactive_test, public testing::WithParamInterface<Frequency_row> {};

TEST_P(Frequency, SetsThePeriodOrShowsTheRange) {
    const Frequency_row& row = GetParam();
    // A refused value leaves the ERROR window open; ESC closes it.
    const std::string script = std::string("SPACE \"O\" \"F\" DUMP open.txt \"") + row.typed +
                               "\" ENTER DUMP f.txt " + (*row.period ? "" : "ESC ") +
                               "\"F\" DUMP again.txt";
    ASSERT_EQ(Run(script), 0) << Read("err.txt");
    EXPECT_EQ(At("open.txt", 7, 48, 4), "12. ") << Read("open.txt");
    EXPECT_NE(Row("open.txt", 6).find("Frequency [MHz]"), std::string::npos);
    if (*row.period) {
        EXPECT_EQ(At("f.txt", 23, 3, 27), std::string(row.period) +
                                              std::string(27 - std::strlen(row.period), ' '))
            << Read("f.txt");
        EXPECT_EQ(Row("f.txt", 10).find("Range error"), std::string::npos);
        // Reopened, the window offers the new value.
        EXPECT_EQ(At("again.txt", 7, 48, static_cast<int>(std::strlen(row.typed))), row.typed)
            << Read("again.txt");
    } else {
        EXPECT_EQ(At("f.txt", 10, 6, static_cast<int>(std::strlen(Range_error))), Range_error)
            << Read("f.txt");
        EXPECT_NE(Row("f.txt", 9).find("ERROR"), std::string::npos);
        EXPECT_EQ(At("f.txt", 23, 3, 27), std::string(27, ' '));
        // ESC closed the ERROR window; the frequency is still 12 MHz.
        EXPECT_EQ(At("again.txt", 7, 48, 4), "12. ") << Read("again.txt");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Frequency,
    testing::Values(Frequency_row{"f12", "12", "Period Tcy=1.0000 usec"},
                    Frequency_row{"f11_0592", "11.0592", "Period Tcy=1.0851 usec"},
                    Frequency_row{"f24", "24", "Period Tcy=0.5000 usec"},
                    Frequency_row{"lowest", "1.2", "Period Tcy=10.0000 usec"},
                    Frequency_row{"highest", "40", "Period Tcy=0.3000 usec"},
                    Frequency_row{"below", "1.19", ""},
                    Frequency_row{"above", "40.01", ""},
                    Frequency_row{"not_a_number", "12a", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A key that leaves the line as it was (refused, or Backspace with nothing
// before the cursor) still lets the first typed key replace the offered "12.".
class Frequency_after_idle_key : public Interactive_test,
                                 public testing::WithParamInterface<const char*> {};

TEST_P(Frequency_after_idle_key, FirstTypedKeyStillReplacesTheOffer) {
    ASSERT_EQ(Run(std::string("SPACE \"O\" \"F\" ") + GetParam() + " \"11.0592\" DUMP t.txt ENTER DUMP f.txt"), 0)
        << Read("err.txt");
    EXPECT_EQ(At("t.txt", 7, 48, 9), "11.0592  ") << Read("t.txt");
    EXPECT_EQ(At("f.txt", 23, 3, 22), "Period Tcy=1.0851 usec") << Read("f.txt");
}

INSTANTIATE_TEST_SUITE_P(Keys, Frequency_after_idle_key, testing::Values("TAB", "BS", "\";\"", "F1"),
                         [](const auto& info) {
                             const std::string key = info.param;
                             return key == "\";\"" ? std::string("semicolon") : key;
                         });

using Options = Interactive_test;

TEST_F(Options, ResetTimerZeroesTheTimeAndKeepsTheRegisters) {
    Write("p.hex", Count_program);
    ASSERT_EQ(Run("SPACE \"R\" \"S\" \"S\" DUMP before.txt ESC \"O\" \"T\" DUMP t.txt", "p.hex"), 0)
        << Read("err.txt");
    EXPECT_EQ(At("before.txt", 3, 48, 15), "     2.000 usec") << Read("before.txt");
    EXPECT_EQ(At("t.txt", 3, 48, 15), "     0.000 usec") << Read("t.txt");
    EXPECT_EQ(At("t.txt", 6, 31, 11), "0003 00 01 ");
    // The Options pull-down stays open.
    EXPECT_NE(Row("t.txt", 6).find("Reset timer"), std::string::npos);
}

TEST_F(Options, ResetHardwareResetsTheRegistersKeepsMemoryAndReopensTheMenu) {
    Write("p.hex", Count_program);
    ASSERT_EQ(Run("SPACE \"R\" \"S\" \"S\" ESC \"O\" \"H\" DUMP h.txt", "p.hex"), 0)
        << Read("err.txt");
    // PC back to 0000; R0 lives in the internal RAM, which a reset keeps.
    EXPECT_EQ(At("h.txt", 6, 31, 11), "0000 00 01 ") << Read("h.txt");
    EXPECT_EQ(At("h.txt", 7, 2, 28), std::string(28, ' '));  // code list cleared
    EXPECT_NE(Row("h.txt", 4).find("Reset Hardw"), std::string::npos);
}

struct Nesting_row {
    const char* name;
    const char* arguments;
    const char* before;  // row 16 from column 11 after the call
    const char* after;   // after Res nesting
};

class Res_nesting : public Interactive_test, public testing::WithParamInterface<Nesting_row> {};

TEST_P(Res_nesting, ClearsTheSlotsOrSaysNotUsed) {
    Write("p.hex", Call_program);
    const std::string args = std::string(GetParam().arguments) + " p.hex";
    ASSERT_EQ(Run("SPACE \"R\" \"S\" \"S\" DUMP b.txt ESC \"O\" \"N\" DUMP a.txt", args), 0)
        << Read("err.txt");
    EXPECT_EQ(At("b.txt", 16, 11, 9), GetParam().before) << Read("b.txt");
    EXPECT_EQ(At("a.txt", 16, 11, 9), GetParam().after) << Read("a.txt");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Res_nesting,
    testing::Values(Nesting_row{"on", "", "0004     ", "         "},
                    Nesting_row{"off", "/NES", " not uses", " not uses"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Options, AutorInfoOpensTheInformationWindow) {
    ASSERT_EQ(Run("SPACE \"O\" \"A\" DUMP i.txt ESC DUMP c.txt"), 0) << Read("err.txt");
    EXPECT_NE(Row("i.txt", 8).find("Information"), std::string::npos) << Read("i.txt");
    EXPECT_NE(Row("i.txt", 9).find("TAVRO.EXE,  Version 4.6"), std::string::npos);
    EXPECT_EQ(Row("c.txt", 9).find("TAVRO.EXE"), std::string::npos) << Read("c.txt");
}

TEST_F(Options, ProgramCodeShowsPagesOfEightFromThePc) {
    Write("p.hex", Count_program);
    ASSERT_EQ(Run("SPACE \"B\" \"P\" DUMP p1.txt PGDN DUMP p2.txt PGUP DUMP p3.txt ESC DUMP e.txt",
                  "p.hex"),
              0)
        << Read("err.txt");
    EXPECT_EQ(At("p1.txt", 7, 2, 22), "0000 7800   MOV   R0,#") << Read("p1.txt");
    EXPECT_EQ(At("p1.txt", 10, 2, 16), "0006 00     NOP ");
    EXPECT_EQ(At("p1.txt", 14, 2, 4), "000B");
    EXPECT_NE(Row("p1.txt", 25).find("PgDn"), std::string::npos) << Row("p1.txt", 25);
    // PgDn goes on where the page ended; the list scrolls.
    EXPECT_EQ(At("p2.txt", 7, 2, 4), "000C") << Read("p2.txt");
    EXPECT_EQ(At("p2.txt", 14, 2, 4), "0013");
    // PgUp starts again at the PC.
    EXPECT_EQ(At("p3.txt", 7, 2, 4), "0000") << Read("p3.txt");
    // ESC ends the view and opens the Break pull-down again.
    EXPECT_NE(Row("e.txt", 5).find("Program Code"), std::string::npos) << Read("e.txt");
    EXPECT_EQ(Row("e.txt", 25).find("PgDn"), std::string::npos);
}

TEST_F(Options, ProgramCodeOverUndefinedCodeEndsOnEsc) {
    Write_pick_list(dir, [](Simulator& sim) { sim.s.Code_map[0] = 0; });
    ASSERT_EQ(Run("SPACE \"B\" \"P\" DUMP r.txt ESC DUMP e.txt"), 0) << Read("err.txt");
    EXPECT_EQ(At("r.txt", 22, 3, 22), "Address 0000 undefined") << Read("r.txt");
    EXPECT_NE(Row("r.txt", 25).find("ESC to stop"), std::string::npos) << Row("r.txt", 25);
    EXPECT_EQ(At("e.txt", 22, 3, 27), std::string(27, ' ')) << Read("e.txt");
    EXPECT_EQ(Row("e.txt", 25).find("PgDn"), std::string::npos) << Read("e.txt");
    EXPECT_NE(Row("e.txt", 5).find("Program Code"), std::string::npos) << Read("e.txt");
}

using Quit = Interactive_test;

struct No_row {
    const char* name;
    const char* keys;
};

class Quit_no : public Interactive_test, public testing::WithParamInterface<No_row> {};

TEST_P(Quit_no, ClosesOnlyTheQuestion) {
    ASSERT_EQ(Run(std::string("SPACE \"F\" \"Q\" DUMP q.txt ") + GetParam().keys + " DUMP n.txt"),
              0)
        << Read("err.txt");
    EXPECT_NE(Row("q.txt", 16).find("INFORMATION"), std::string::npos) << Read("q.txt");
    EXPECT_NE(Row("q.txt", 17).find("Are you sure to quit ? (Y/[N])"), std::string::npos);
    EXPECT_EQ(Row("n.txt", 17).find("Are you sure"), std::string::npos) << Read("n.txt");
    EXPECT_NE(Row("n.txt", 11).find("Quit"), std::string::npos);  // the File pull-down
    EXPECT_FALSE(fs::exists(dir / "TAVRO.PCK"));
}

INSTANTIATE_TEST_SUITE_P(Rows, Quit_no,
                         testing::Values(No_row{"N", "\"N\""}, No_row{"esc", "ESC"},
                                         No_row{"enter", "ENTER"},
                                         No_row{"click_beside_Y", "CLICK 17 45"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct Yes_row {
    const char* name;
    const char* keys;
};

class Quit_yes : public Interactive_test, public testing::WithParamInterface<Yes_row> {};

TEST_P(Quit_yes, EndsWithStatusZeroAndWritesThePickList) {
    // Keys after the quit are never read.
    ASSERT_EQ(Run(std::string("SPACE \"F\" \"Q\" ") + GetParam().keys + " DUMP never.txt"), 0)
        << Read("err.txt");
    EXPECT_FALSE(fs::exists(dir / "never.txt"));
    const std::string pick = Read("TAVRO.PCK");
    EXPECT_EQ(pick.substr(0, Version_line().size()), Version_line());
}

INSTANTIATE_TEST_SUITE_P(Rows, Quit_yes,
                         testing::Values(Yes_row{"upper", "\"Y\""}, Yes_row{"lower", "\"y\""},
                                         Yes_row{"click_on_Y", "CLICK 17 38"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Options, EngCzechSwitchesTheRegisterDialogsHeadings) {
    ASSERT_EQ(Run("SPACE \"I\" \"E\" DUMP en.txt ESC \"C\" \"E\" DUMP cz.txt ESC \"C\" \"E\" "
                  "DUMP back.txt"),
              0)
        << Read("err.txt");
    EXPECT_NE(Row("en.txt", 5).find("Interrupt Enable Register IE"), std::string::npos)
        << Read("en.txt");
    EXPECT_NE(Row("cz.txt", 5).find("Registr povoleni preruseni IE"), std::string::npos)
        << Read("cz.txt");
    EXPECT_NE(Row("cz.txt", 9).find("Zakazuje vsechna preruseni"), std::string::npos);
    EXPECT_NE(Row("back.txt", 5).find("Interrupt Enable Register IE"), std::string::npos)
        << Read("back.txt");
}

TEST_F(Quit, EngCzechTogglesTheLanguageTheQuitKeeps) {
    ASSERT_EQ(Run("SPACE \"I\" \"C\" ESC \"F\" \"Q\" \"Y\""), 0) << Read("err.txt");
    auto language = [&] {
        auto sim = Make_simulator();
        File_names names;
        Pick_list picks;
        Ui_settings ui;
        const Pick_read_result r =
            Read_pick_file((dir / "TAVRO.PCK").string(), Settings_refs{*sim, names, picks, ui});
        EXPECT_EQ(r.status, Pick_read_status::Read) << r.error;
        return ui.Language;
    };
    EXPECT_EQ(language(), 0);  // Czech
    // Start-up reads the pick list; switching again gives English.
    ASSERT_EQ(Run("SPACE \"I\" \"C\" ESC \"F\" \"Q\" \"Y\""), 0) << Read("err.txt");
    EXPECT_EQ(language(), 1);
}

}  // namespace
}  // namespace tavro::e2e
