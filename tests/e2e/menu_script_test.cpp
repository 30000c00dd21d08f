// The menu system of the real program in script mode: every pull-down as it
// opens and closes, moves between menus, PgUp/PgDn from an input line, a hot
// key from inside a dialog, and mouse clicks on a menu item and on a label of
// the key hint line.
#include "e2e/interactive_support.h"

namespace tavro::e2e {
namespace {

// 0000 LJMP 0003; 0003 SJMP 0003
const std::string Loop_program = Hex_text({{0x0000, {0x02, 0x00, 0x03, 0x80, 0xFE}}});

constexpr const char* Pull_down_hints =
    "  ↑↓-Pick topic  <┘-Go to topic  ESC-Exit menu  F10-Main menu";
constexpr const char* Bar_hints = "  <-->-Pick topic  <┘-Go to topic";

class Menu_script : public Interactive_test {
protected:
    // The attributes of cells first..first+count-1 of a DUMPATTR row.
    std::string Attrs(const std::string& dump, int row, int first, int count = 1) const {
        const std::string line = Row(dump, row);
        const std::size_t from = static_cast<std::size_t>(first - 1) * 3;
        if (line.size() < from + static_cast<std::size_t>(count) * 3 - 1) return "<short>";
        return line.substr(from, static_cast<std::size_t>(count) * 3 - 1);
    }
    // Rows 2..25 of a dump: what a pull-down covers and gives back.
    std::string Below_the_bar(const std::string& dump) const {
        const std::string text = Read(dump);
        const std::size_t end = text.find('\n');
        return end == std::string::npos ? "" : text.substr(end + 1);
    }
    std::string Trimmed_row(const std::string& dump, int row) const {
        std::string line = Row(dump, row);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        return line;
    }
};

struct Pull_down_row {
    const char* name;
    const char* letter;
    int column, width;      // left border, item width
    int bar_item;           // selected bar item
    std::vector<const char*> items;
    std::vector<int> hot;   // 1-based hot position in each item
};

std::string Repeat(const char* s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

class Pull_downs : public Menu_script, public testing::WithParamInterface<Pull_down_row> {};

TEST_P(Pull_downs, OpenWithTheirItemsAndGiveTheScreenBackOnEsc) {
    const Pull_down_row& p = GetParam();
    ASSERT_EQ(Run(std::string("SPACE DUMP before.txt DUMPATTR before_a.txt \"") + p.letter +
                  "\" DUMP open.txt DUMPATTR open_a.txt ESC DUMP after.txt DUMPATTR after_a.txt"),
              0)
        << Read("err.txt");
    const int count = static_cast<int>(p.items.size());
    const int right = p.column + p.width + 1;
    EXPECT_EQ(At("open.txt", 2, p.column, p.width + 2), "┌" + Repeat("─", p.width) + "┐")
        << Read("open.txt");
    EXPECT_EQ(At("open.txt", count + 3, p.column, p.width + 2), "└" + Repeat("─", p.width) + "┘");
    for (int j = 1; j <= count; ++j) {
        SCOPED_TRACE(p.items[j - 1]);
        const int row = 2 + j;
        EXPECT_EQ(At("open.txt", row, p.column, p.width + 2),
                  std::string("│") + p.items[j - 1] + "│");
        EXPECT_EQ(Attrs("open_a.txt", row, p.column), "0F");
        EXPECT_EQ(Attrs("open_a.txt", row, right), "0F");
        const int hot_column = p.column + p.hot[j - 1];
        if (j == 1) {
            // The first item is the selected one: the whole row in 4F.
            EXPECT_EQ(Attrs("open_a.txt", row, p.column + 1, p.width),
                      "4F" + Repeat(" 4F", p.width - 1));
        } else {
            EXPECT_EQ(Attrs("open_a.txt", row, hot_column), "74");
            EXPECT_EQ(Attrs("open_a.txt", row, hot_column == p.column + 1 ? p.column + 2
                                                                           : p.column + 1),
                      "70");
        }
    }
    EXPECT_EQ(Attrs("open_a.txt", 2, p.column, p.width + 2),
              "0F" + Repeat(" 0F", p.width + 1));
    // The bar shows the pull-down's item selected, row 25 the pull-down's keys.
    const int bar_column = 3 + (p.bar_item - 1) * 13;
    EXPECT_EQ(Attrs("open_a.txt", 1, bar_column + 1), "4F");
    EXPECT_EQ(Trimmed_row("open.txt", 25), Pull_down_hints);
    EXPECT_EQ(Attrs("open_a.txt", 25, 3, 2), "74 74");  // the labels are hot

    // ESC puts back every cell the box covered, and the bar's key hints.
    EXPECT_EQ(Below_the_bar("after.txt"), Below_the_bar("before.txt"));
    EXPECT_EQ(Below_the_bar("after_a.txt"), Below_the_bar("before_a.txt"));
    EXPECT_EQ(Trimmed_row("after.txt", 25), Bar_hints);
}

INSTANTIATE_TEST_SUITE_P(
    Bar, Pull_downs,
    testing::Values(
        Pull_down_row{"File", "F", 3, 11, 1,
                      {" Load      ", " Pick      ", " Save      ", " Store     ", " Restore   ",
                       " Directory ", " Change Dir", " OS Shell  ", " Quit      "},
                      {2, 2, 2, 3, 2, 2, 2, 2, 2}},
        Pull_down_row{"Memory", "M", 16, 11, 2,
                      {"Registers  ", "Status word", "Change 1   ", "Change 2   ", "Change 3   ",
                       "Change RSF ", "Fill       "},
                      {1, 8, 8, 8, 8, 1, 1}},
        Pull_down_row{"Break", "B", 29, 12, 3,
                      {"Break reg.  ", "Condition   ", "Program Code", "Go mode     ",
                       "Trace Ovr/In", "Record      ", "Exec counts ", "Step back   ",
                       "Rev to break"},
                      {1, 1, 1, 1, 1, 1, 1, 1, 3}},
        Pull_down_row{"Run", "R", 37, 6, 4, {" Go   ", " Step "}, {2, 2}},
        Pull_down_row{"Interrupt", "I", 55, 11, 5,
                      {" Set Int   ", " Set IE    ", " Set IP    ", " Set TCON  ", " Set TMOD  ",
                       " Set PCON  ", " Set SCON  ", " Baud Rate ", " RxD/TxD   ", " Eng/Czech "},
                      {6, 7, 7, 6, 7, 9, 6, 2, 2, 6}},
        Pull_down_row{"Options", "O", 67, 12, 6,
                      {"Listing     ", "Reset Hardw ", "Frequency   ", "Reset timer ",
                       "Res nesting ", "Mode 8031/51", "Map CODE    ", "Map XDATA   ",
                       "Disasm      ", "Autor_Info  ", "Real time   "},
                      {1, 7, 1, 7, 5, 1, 5, 5, 1, 1, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Menu_script, RightAndLeftMoveToTheNeighbouringPullDown) {
    ASSERT_EQ(Run("SPACE \"F\" RIGHT DUMP right.txt DUMPATTR right_a.txt ESC "
                  "\"F\" LEFT DUMP left.txt DUMPATTR left_a.txt"),
              0)
        << Read("err.txt");
    // File closed, Memory selected on the bar and open below it.
    EXPECT_EQ(At("right.txt", 3, 1, 15), "│LEVEL OF INTR:") << Read("right.txt");
    EXPECT_EQ(At("right.txt", 3, 16, 13), "│Registers  │");
    EXPECT_EQ(Attrs("right_a.txt", 1, 17, 6), "4F 4F 4F 4F 4F 4F");
    EXPECT_EQ(Attrs("right_a.txt", 1, 4, 4), "74 70 70 70");
    // Left from File wraps to Options.
    EXPECT_EQ(At("left.txt", 3, 67, 14), "│Listing     │") << Read("left.txt");
    EXPECT_EQ(At("left.txt", 3, 1, 3), "│LE");
    EXPECT_EQ(Attrs("left_a.txt", 1, 69, 7), "4F 4F 4F 4F 4F 4F 4F");
}

TEST_F(Menu_script, PgDnInTheLoadWindowLoadsAndOpensPick) {
    Write("T.HEX", Loop_program);
    ASSERT_EQ(Run("SPACE \"F\" \"L\" DUMP load.txt \"T.HEX\" PGDN DUMP pick.txt"), 0)
        << Read("err.txt");
    EXPECT_NE(Row("load.txt", 4).find("Load file name"), std::string::npos) << Read("load.txt");
    // The name was accepted (the program is in CODE), then the File
    // pull-down moved to Pick and opened it.
    EXPECT_NE(Row("pick.txt", 5).find("The recent works"), std::string::npos)
        << Read("pick.txt");
    EXPECT_EQ(At("pick.txt", 6, 13, 4), "LOAD");
    EXPECT_EQ(At("pick.txt", 21, 31, 6), "020003") << Read("pick.txt");
}

TEST_F(Menu_script, PgUpInTheLoadWindowGoesToTheItemAbove) {
    Write("T.HEX", Loop_program);
    ASSERT_EQ(Run("SPACE \"F\" \"L\" \"T.HEX\" PGUP DUMP up.txt DUMPATTR up_a.txt"), 0)
        << Read("err.txt");
    // Up from Load wraps to Quit, which asks.
    EXPECT_NE(Row("up.txt", 17).find("Are you sure to quit ?"), std::string::npos)
        << Read("up.txt");
    EXPECT_EQ(Attrs("up_a.txt", 11, 4, 11), "4F" + Repeat(" 4F", 10));
    EXPECT_EQ(At("up.txt", 21, 31, 6), "020003");
}

TEST_F(Menu_script, HotKeyInsideADialogLeavesItAndOpensTheOther) {
    ASSERT_EQ(Run("SPACE ALT-R DUMPATTR regs_a.txt ALT-W DUMP psw.txt DUMPATTR psw_a.txt"), 0)
        << Read("err.txt");
    // The registers dialog had its cursor on the PC; Alt-W is its ESC, then
    // Memory / Status word puts the cursor on the PSW dialog's first bit.
    EXPECT_EQ(Attrs("regs_a.txt", 6, 31), "4F");
    EXPECT_NE(Attrs("psw_a.txt", 6, 31), "4F");
    EXPECT_EQ(Attrs("psw_a.txt", 9, 35), "4F");
    EXPECT_EQ(Trimmed_row("psw.txt", 25),
              "  <-->-Pick topic  ESC-Exit (Save)  F9-Renew  F10-Main menu");
    // No pull-down is left open over the panels.
    EXPECT_EQ(At("psw.txt", 3, 13, 3), "TR:");
}

TEST_F(Menu_script, ClicksOnTheBarAndOnAnItemChooseIt) {
    ASSERT_EQ(Run("SPACE CLICK 1 20 DUMP select.txt DUMPATTR select_bar_a.txt CLICK 1 20 "
                  "DUMP open.txt CLICK 5 20 DUMPATTR select_a.txt "
                  "CLICK 5 20 DUMP chosen.txt DUMPATTR chosen_a.txt"),
              0)
        << Read("err.txt");
    // With only the bar open, the first click selects Memory, the second opens it.
    EXPECT_EQ(At("select.txt", 3, 1, 15), "│LEVEL OF INTR:") << Read("select.txt");
    EXPECT_EQ(Attrs("select_bar_a.txt", 1, 17, 6), "4F 4F 4F 4F 4F 4F");
    EXPECT_EQ(Attrs("select_bar_a.txt", 1, 4), "74");
    EXPECT_EQ(At("open.txt", 3, 16, 13), "│Registers  │") << Read("open.txt");
    // The first click on "Change 1" selects it, the second chooses it: memory
    // window 1 opens with its cursor on the first data byte.
    EXPECT_EQ(Attrs("select_a.txt", 5, 17, 11), "4F" + Repeat(" 4F", 10));
    EXPECT_EQ(Attrs("select_a.txt", 3, 17), "74");
    EXPECT_EQ(At("chosen.txt", 3, 13, 3), "TR:") << Read("chosen.txt");
    EXPECT_EQ(Attrs("chosen_a.txt", 13, 31), "4F");
    EXPECT_EQ(Trimmed_row("chosen.txt", 25),
              "  <-->-Pick topic  ESC-Exit (Save)  F8-Change Mem  F9-Renew  F10-Main menu");
}

TEST_F(Menu_script, ClickOnAKeyLabelOfRowTwentyFiveTypesThatKey) {
    ASSERT_EQ(Run("SPACE DUMP before.txt \"F\" CLICK 25 35 DUMP esc.txt \"F\" \"L\" "
                  "CLICK 25 17 DUMP f10.txt"),
              0)
        << Read("err.txt");
    // ESC-Exit menu at columns 34..47 closed the File pull-down.
    EXPECT_EQ(Below_the_bar("esc.txt"), Below_the_bar("before.txt")) << Read("esc.txt");
    // In the Load window, F10-Main menu (columns 16..28) closes every window.
    EXPECT_EQ(Below_the_bar("f10.txt"), Below_the_bar("before.txt")) << Read("f10.txt");
}

}  // namespace
}  // namespace tavro::e2e
