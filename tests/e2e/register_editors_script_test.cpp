// The Break menu's register dialogs and the Interrupt menu's SFR editors
// through the real program in script mode.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace tavro {
namespace {

namespace fs = std::filesystem;

// Wraps arg in single quotes so that the shell takes it as one word, spaces and all. A quote
// inside ends the quoted part, adds an escaped quote and opens a new one: a'b becomes 'a'\''b'.
std::string Quote(const std::string& arg) {
    std::string q = "'";
    for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// One DUMP: 25 rows of 80 cells, non-ASCII cells read as '?'.
struct Dump {
    // Index 0 holds screen row 1; Text does the shift.
    std::vector<std::string> rows;
    // The cells from (row, column) that the expected text covers.
    std::string From(int row, int column, std::string_view expected) const {
        // The range is as wide as the expected text: 8 characters from column 72 end at 72 + 8 - 1
        // = 79. Cells after it are not compared.
        return Text(row, column, column + static_cast<int>(expected.size()) - 1);
    }
    // Rows and columns count from 1 and last is included, so Text(5, 43, 46) reads
    // rows[4].substr(42, 4). A missing row throws from at(); a row that ends before last gives a
    // shorter string, which then fails the comparison.
    std::string Text(int row, int first, int last) const {
        return rows.at(static_cast<std::size_t>(row - 1))
            .substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(last - first + 1));
    }
};

// One DUMPATTR: the attribute of a cell as two hex digits.
struct Attr_dump {
    std::vector<std::string> rows;
    std::string At(int row, int column) const {
        // A cell takes three characters, two digits and a separator, so column 33 starts at offset
        // 96.
        return rows.at(static_cast<std::size_t>(row - 1)).substr(static_cast<std::size_t>((column - 1) * 3), 2);
    }
};

// Gives each test its own temporary directory. The program runs inside it, so the plain file names
// in a script's DUMP commands land there, and Text_dump and Attributes read them back by the same
// names.
class Register_editors_script : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X in place, so it needs a writable buffer, and pattern holds
        // the real name afterwards.
        std::string pattern = (fs::temp_directory_path() / "tavro-regs-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        // Set only once the directory exists: gtest calls TearDown even after a fatal failure in
        // SetUp, and an empty dir_ leaves it nothing to remove.
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload reports a failed removal without throwing, so leftover files do
        // not fail a test.
        fs::remove_all(dir_, ec);
    }

    // The script starts after the logo's key.
    void Run_script(const std::string& script) {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the program opens it.
        std::ofstream(dir_ / "keys.txt") << "SPACE " << script << "\n";
        // The cd comes first so that keys.txt and the dumps are relative to dir_; a relative path
        // in TAVRO_EXE would be looked up from there too. With /dev/null as input, a read from
        // standard input meets end of file instead of waiting on the terminal.
        const std::string command = "cd " + Quote(dir_.string()) + " && " + Quote(TAVRO_EXE) +
                                    " --script keys.txt >out.txt 2>err.txt </dev/null";
        // system() returns a wait status, not an exit code, hence WIFEXITED before WEXITSTATUS.
        const int raw = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(raw));
        // A failed ASSERT leaves only this function. The calling test goes on, and a dump that was
        // not written then shows up as a wrong row count and an exception from rows.at().
        ASSERT_EQ(WEXITSTATUS(raw), 0) << Read("err.txt");
    }

    // A file that cannot be opened reads as an empty string, with no failure reported here.
    std::string Read(const std::string& name) const {
        std::ifstream in(dir_ / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Folds each UTF-8 character into one char, so that a string index is a cell index. The three
    // bytes E2 94 82, for example, give a single '?': the lead byte counts and the other two are
    // skipped.
    Dump Text_dump(const std::string& name) const {
        Dump d;
        std::istringstream in(Read(name));
        std::string line;
        while (std::getline(in, line)) {
            std::string cells;
            for (std::size_t i = 0; i < line.size(); ++i) {
                const unsigned char c = static_cast<unsigned char>(line[i]);
                if (c < 0x80) {
                    cells.push_back(static_cast<char>(c));
                } else if (c >= 0xC0) {
                    cells.push_back('?');
                }  // continuation bytes belong to the cell already counted
            }
            d.rows.push_back(cells);
        }
        // EXPECT and not ASSERT, because gtest's fatal assertions return without a value and
        // cannot be used in a function that returns one.
        EXPECT_EQ(d.rows.size(), 25u) << name;
        return d;
    }

    Attr_dump Attributes(const std::string& name) const {
        Attr_dump d;
        std::istringstream in(Read(name));
        std::string line;
        while (std::getline(in, line)) d.rows.push_back(line);
        EXPECT_EQ(d.rows.size(), 25u) << name;
        return d;
    }

    // Made by SetUp and removed with all its contents by TearDown.
    fs::path dir_;
};

// Status row 19 of the main screen: "Break: ... Cond: ...".
constexpr int Status_row = 20;

// ABCD is typed once, for BR2 on row 6; R copies it into rows 7 to 9, while BR1 above keeps 0000.
// The second dump shows that ESC stored the values and not just the picture.
TEST_F(Register_editors_script, ReplicateFillsTheRowsBelowAndSaveKeepsThem) {
    Run_script(R"("BB" DOWN RIGHT RIGHT "ABCD" UP RIGHT RIGHT "R" DUMP typed.txt
                 ESC "B" DUMP reopened.txt)");
    const Dump typed = Text_dump("typed.txt");
    EXPECT_EQ(typed.Text(5, 21, 46), "  BR1:  OFF  PC     = 0000");
    for (int row = 6; row <= 9; ++row) EXPECT_EQ(typed.Text(row, 41, 46), "= ABCD") << row;
    const Dump reopened = Text_dump("reopened.txt");
    EXPECT_EQ(reopened.Text(5, 43, 46), "0000");
    for (int row = 6; row <= 9; ++row) EXPECT_EQ(reopened.Text(row, 43, 46), "ABCD") << row;
    EXPECT_EQ(reopened.Text(25, 69, 73), "R-Rep");
}

TEST_F(Register_editors_script, IreadAddressIsCutToAByte) {
    // The first ENTER switches BR1 on. The four after RIGHT step the kind from PC to IREAD, the
    // last of five kinds before it wraps.
    Run_script(R"("BB" ENTER RIGHT ENTER ENTER ENTER ENTER RIGHT "1234" DUMP typed.txt
                 ESC DUMP saved.txt "B" DUMP reopened.txt)");
    EXPECT_EQ(Text_dump("typed.txt").Text(5, 21, 46), "  BR1:  ON   IREAD  = 1234");
    EXPECT_EQ(Text_dump("saved.txt").Text(Status_row, 2, 18), " Break: 1    Cond");
    // The editor shows all four digits while they are typed; the cut appears only after saving,
    // where 1234 keeps its low byte, 34.
    EXPECT_EQ(Text_dump("reopened.txt").Text(5, 21, 46), "  BR1:  ON   IREAD  = 0034");
}

TEST_F(Register_editors_script, ConditionErrorIsShownAndEscKeepsTheOldCondition) {
    // The first ESC only ends the input after the error and returns to the dialog; the second
    // leaves the dialog, and C opens it again.
    Run_script(R"("BC" DUMP opened.txt RIGHT ENTER "A + 0 = B" ENTER DUMP error.txt DUMPATTR error.attr
                 ESC DUMP back.txt ESC "C" DUMP reopened.txt)");
    const Dump opened = Text_dump("opened.txt");
    // The two numbers are the values of the left and right sides, followed by the result: 0000 =
    // 0000 gives T here, and 0000 > 0005 gives F on the next row.
    EXPECT_EQ(opened.Text(6, 15, 70), "  CR1:  OFF   A + B = 0                     0000 0000 T ");
    EXPECT_EQ(opened.Text(7, 15, 70), "  CR2:  OFF   R0 > 5                        0000 0005 F ");
    const Dump error = Text_dump("error.txt");
    EXPECT_EQ(error.Text(16, 30, 38), "A + 0 = B");
    EXPECT_EQ(error.Text(25, 1, 30), " Null in the Left Expression. ");
    EXPECT_EQ(error.Text(25, 31, 80), " Press ESC to end, return to continue ..          ");
    const Attr_dump attrs = Attributes("error.attr");
    // The text starts at column 30, so column 33 is the blank after the plus sign; its attribute
    // differs from that of the cells to its right.
    EXPECT_EQ(attrs.At(16, 33), "70");
    for (int c = 34; c <= 53; ++c) EXPECT_EQ(attrs.At(16, c), "20") << c;
    const Dump back = Text_dump("back.txt");
    EXPECT_EQ(back.Text(6, 29, 38), "A + B = 0 ");
    EXPECT_EQ(back.Text(16, 30, 38), opened.Text(16, 30, 38));  // the input window is gone
    EXPECT_EQ(Text_dump("reopened.txt").Text(6, 29, 38), "A + B = 0 ");
}

TEST_F(Register_editors_script, AcceptedConditionIsSavedAndSwitchedOn) {
    // The first dump comes before LEFT ENTER switches CR2 on, so the ON state is checked only in
    // the later dumps.
    Run_script(R"("BC" DOWN RIGHT ENTER "SP > 5" ENTER DUMP accepted.txt LEFT ENTER ESC
                 DUMP saved.txt "C" DUMP reopened.txt)");
    // SP is 07 after an 8051 reset, so 0007 > 0005 gives T.
    EXPECT_EQ(Text_dump("accepted.txt").Text(7, 29, 70),
              "SP > 5                        0007 0005 T ");
    EXPECT_EQ(Text_dump("saved.txt").Text(Status_row, 2, 20), " Break:      Cond: ");
    EXPECT_EQ(Text_dump("saved.txt").Text(Status_row, 21, 21), "2");
    EXPECT_EQ(Text_dump("reopened.txt").Text(7, 15, 34), "  CR2:  ON    SP > 5");
}

// F9 must drop edits in two registers, BR1's ON and BR2's kind. The final ESC saves, so BR1 still
// being OFF after reopening shows that the edit itself was gone, not only its display.
TEST_F(Register_editors_script, KindCyclesOnOffTogglesAndRenewDropsTheEdits) {
    // Two Enters on the kind give XREAD; a digit there only beeps.
    Run_script(R"("BB" ENTER DOWN RIGHT ENTER ENTER "5" DUMP edited.txt F9 DUMP renewed.txt
                 ENTER ENTER ENTER ENTER ENTER DUMP wrapped.txt ESC "B" DUMP reopened.txt)");
    const Dump edited = Text_dump("edited.txt");
    EXPECT_EQ(edited.Text(5, 21, 46), "  BR1:  ON   PC     = 0000");
    EXPECT_EQ(edited.Text(6, 21, 46), "  BR2:  OFF  XREAD  = 0000");
    const Dump renewed = Text_dump("renewed.txt");
    for (int row = 5; row <= 9; ++row) EXPECT_EQ(renewed.Text(row, 29, 46), "OFF  PC     = 0000") << row;
    // Five more Enters on BR2's kind come back round to PC.
    EXPECT_EQ(Text_dump("wrapped.txt").Text(6, 34, 39), "PC    ");
    EXPECT_EQ(Text_dump("reopened.txt").Text(5, 29, 31), "OFF");
}

// Each editor saves its copy into the SFR panel beside the reopened
// Interrupt pull-down; F10 and F9 drop the edit.
struct Sfr_case {
    // Becomes the last part of the gtest name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    const char* keys;    // from the Interrupt pull-down, ending in the editor
    const char* header;  // row 5 from column 8 before leaving
    const char* leave;   // ESC or F10
    // Where the panel text starts, counted from 1 as in Dump::From.
    int panel_row, panel_column;
    // Its length also decides how many cells are compared.
    const char* panel;
};

class Sfr_editor_script : public Register_editors_script,
                          public ::testing::WithParamInterface<Sfr_case> {};

// The first dump is taken inside the editor and the second after leaving it, so a case can tell an
// edit that was made from one that was stored.
TEST_P(Sfr_editor_script, LeavesThePanelAsTheKeysSay) {
    const Sfr_case& c = GetParam();
    Run_script(std::string("\"I\" ") + c.keys + " DUMP editor.txt " + c.leave + " DUMP left.txt");
    const Dump editor = Text_dump("editor.txt");
    EXPECT_EQ(editor.From(5, 8, c.header), c.header);
    const Dump left = Text_dump("left.txt");
    EXPECT_EQ(left.From(c.panel_row, c.panel_column, c.panel), c.panel);
}

// The two TCON cases make the same edit and show 40 in the editor; ESC carries it to the panel,
// F10 leaves 00 there. In the F9 case the edit is gone before the first dump, so the header
// already reads 00 and ESC stores that.
INSTANTIATE_TEST_SUITE_P(
    Editors, Sfr_editor_script,
    ::testing::Values(
        Sfr_case{"IpStartsOnPs", "\"P\" ENTER",
                 "Interrupt Priority Register IP, address B8H, value F0", "ESC", 7, 69, "F0"},
        Sfr_case{"TconTr1", "\"T\" DOWN ENTER",
                 "Timer/Counter Control Register TCON, address 88H, value 40", "ESC", 8, 72,
                 "TCON 40"},
        Sfr_case{"SconSm0", "\"S\" ENTER",
                 "Serial Port Control Register SCON, address 98H, value 80", "ESC", 9, 72,
                 "SCON 80"},
        Sfr_case{"TconF10DropsTheCopy", "\"T\" DOWN ENTER",
                 "Timer/Counter Control Register TCON, address 88H, value 40", "F10", 8, 72,
                 "TCON 00"},
        Sfr_case{"SconF9TakesAFreshCopy", "\"S\" ENTER F9",
                 "Serial Port Control Register SCON, address 98H, value 00", "ESC", 9, 72,
                 "SCON 00"}),
    [](const ::testing::TestParamInfo<Sfr_case>& info) { return std::string(info.param.name); });

// Bit n stands on row 16 - n, so IE.6 is on row 10 and IE.4 on row 12. The value 70 is the fixed
// ones of IE.6 and IE.5 (60) plus ES (10).
TEST_F(Register_editors_script, IeEditorFlipsOnlyRealBitsAndSavesIntoThePanel) {
    // Down from EA lands on ES: IE.6 and IE.5 are fixed.
    Run_script(R"("IE" DOWN ENTER DUMP flipped.txt ESC DUMP saved.txt)");
    const Dump flipped = Text_dump("flipped.txt");
    EXPECT_EQ(flipped.Text(5, 8, 59), "Interrupt Enable Register IE,  address A8H, value 70");
    EXPECT_EQ(flipped.Text(10, 8, 24), "IE.6   AE  --   1");
    EXPECT_EQ(flipped.Text(12, 8, 75),
              "IE.4   AC  ES   1  Serial Port interrupt         23H   Enable       ");
    const Dump saved = Text_dump("saved.txt");
    EXPECT_EQ(saved.Text(8, 69, 70), "70");  // IE in the SFR panel, beside the pull-down
    EXPECT_EQ(saved.Text(3, 56, 66), " Set Int   ");  // the Interrupt pull-down is open again
}

TEST_F(Register_editors_script, TmodRowElevenGivesModeThree) {
    // Three DOWN from row 9 reach M0 on row 12, and ENTER there gives mode 1. UP and ENTER then
    // set M1 as well: bits 5 and 4 together make 30.
    Run_script(R"("IM" DOWN DOWN DOWN ENTER UP DUMP mode1.txt ENTER DUMP mode3.txt ESC DUMP saved.txt)");
    EXPECT_EQ(Text_dump("mode1.txt").Text(11, 27, 53), "TC1 Mode 1 : TH1&TL1 16 bit");
    const Dump mode3 = Text_dump("mode3.txt");
    EXPECT_EQ(mode3.Text(11, 19, 54), "M1   1  TC1 Mode 3 : holds its count");
    EXPECT_EQ(mode3.Text(12, 19, 24), "M0   1");
    EXPECT_EQ(mode3.Text(5, 69, 70), "30");
    EXPECT_EQ(Text_dump("saved.txt").Text(7, 72, 78), "TMOD 30");
}

TEST_F(Register_editors_script, PconWithIdleIsRefusedAndLeavesThePanelAlone) {
    // HOME and END reach bits 7 and 0, so the value goes from 70 to 70 + 80 + 01 = F1. ESC is
    // refused with a message that waits for a key; SPACE dismisses it and the editor is still open
    // with the edit. F10 then leaves without storing, and the panel keeps 70.
    Run_script(R"("IN" HOME ENTER END ENTER ESC DUMP refused.txt SPACE DUMP editor.txt F10 DUMP after.txt)");
    const Dump refused = Text_dump("refused.txt");
    EXPECT_EQ(refused.Text(17, 13, 60), " Power Down and IDLE mode cannot be set by user.");
    EXPECT_EQ(refused.Text(25, 1, 18), " Press any key ...");
    const Dump editor = Text_dump("editor.txt");
    EXPECT_EQ(editor.Text(5, 8, 56), "Power Control Register PCON, adress 87H, value F1");
    EXPECT_EQ(Text_dump("after.txt").Text(9, 64, 70), "PCON 70");
}

TEST_F(Register_editors_script, SconTiIsTheTransmitFlagAndRiTheReceiveFlag) {
    // END goes to RI on row 16 and UP to TI on row 15, so both flags are set before ESC saves. C
    // then switches the language and S opens the same register again.
    Run_script(R"("IS" END ENTER UP ENTER DUMP english.txt ESC "C" "S" DUMP czech.txt)");
    const Dump english = Text_dump("english.txt");
    EXPECT_EQ(english.Text(15, 8, 75),
              "SCON.1 99  TI   1  Transmit interrupt flag            transmitted   ");
    EXPECT_EQ(english.Text(16, 8, 75),
              "SCON.0 98  RI   1  Receive interrupt flag             received      ");
    // Saved, then shown again in Czech.
    const Dump czech = Text_dump("czech.txt");
    EXPECT_EQ(czech.Text(15, 8, 75),
              "SCON.1 99  TI   1  Priznak preruseni pri vysilani     znak vyslan   ");
    EXPECT_EQ(czech.Text(16, 8, 75),
              "SCON.0 98  RI   1  Priznak preruseni pri prijmu       prijat znak   ");
}

TEST_F(Register_editors_script, LanguageSwitchRedrawsTheEditorTexts) {
    // C switches the language each time it is chosen, so the second one returns to English. After
    // F10 the script begins at "I" again, whereas after ESC in the test above the next letter goes
    // straight to the pull-down.
    Run_script(R"("IC" "S" DUMP czech.txt F10 "IC" "S" DUMP english.txt)");
    const Dump czech = Text_dump("czech.txt");
    const std::string czech_header = "Ridici registr serioveho portu SCON, adresa 98H, hodnota 00";
    EXPECT_EQ(czech.From(5, 8, czech_header), czech_header);
    EXPECT_EQ(czech.Text(7, 8, 27), "poz   bit symb hod v");
    EXPECT_EQ(czech.Text(7, 61, 64), "stav");
    EXPECT_EQ(czech.Text(9, 27, 73), "Seriovy port v modu 0              posuvny reg.");
    EXPECT_EQ(czech.Text(15, 27, 56), "Priznak preruseni pri vysilani");
    EXPECT_EQ(czech.Text(12, 27, 73), "Povoleni serioveho prijmu          zakazan     ");
    const Dump english = Text_dump("english.txt");
    const std::string english_header = "Serial Port Control Register SCON, address 98H, value 00";
    EXPECT_EQ(english.From(5, 8, english_header), english_header);
    EXPECT_EQ(english.Text(7, 8, 33), "pos   bit symb val Meaning");
    EXPECT_EQ(english.Text(15, 27, 49), "Transmit interrupt flag");
}

}  // namespace
}  // namespace tavro
