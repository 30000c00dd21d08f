/*
 * Runs the File menu's handlers against real files in a temporary directory: the directory list,
 * STORE and RESTORE, the pick window and the trace listing dialog. A test puts the user's input
 * into Message_text, calls the handler, and then checks the names it stored, the text and
 * attributes on the screen and any keys it queued. The handlers share the Ui, so the windows they
 * need must be open before they are called. Each fixture creates its own directory and afterwards
 * restores the process's current directory.
 */
#include "ui/file_actions.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "files/pick_list.h"
#include "ui/keyboard.h"
#include "ui/window_test_support.h"
#include "ui/state_display.h"
#include "ui/windows.h"

namespace tavro {
namespace {

namespace fs = std::filesystem;

// A Ui whose default directory is a fresh temporary directory; the test
// process's current directory is put back afterwards.
class File_ui_test : public ::testing::Test, public test::Window_ui_fixture {
protected:
    // mkdtemp writes the final name into its argument, so the pattern has to be a writable array.
    // The current directory is saved before the default paths are set, so that TearDown has the
    // original one to return to.
    void SetUp() override {
        char pattern[] = "/tmp/tavro_fui_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        saved_cwd = fs::current_path();
        Set_default_paths(ui.names, dir);
        Reset_window_stack(ui);
        Open_window(ui, Window_id::File_menu);
    }
    // Leaves the temporary directory before deleting it. The error_code overload keeps a failed
    // deletion from throwing out of the clean-up.
    void TearDown() override {
        fs::current_path(saved_cwd);
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    // Writes an Intel HEX end record, whatever the extension. A name with a subdirectory needs
    // that directory to exist already.
    void Touch(const std::string& name) { std::ofstream(dir + "/" + name) << ":00000001FF\r\n"; }
    // n files F000.HEX.., so with ".." the list has n + 1 entries.
    void Make_files(int n) {
        for (int i = 0; i < n; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "F%03d.HEX", i);
            Touch(name);
        }
    }
    // The entry under the directory list's cursor, from 1.
    int Cursor_entry() const {
        // Reverses the list's layout: four entries a row, 15 columns each, with the first one at
        // (10, 12). With Dir_top 6 and the cursor at (19, 57) this gives 6 + 36 + 3 = 45.
        const Dialog_fields& d = Top_window(ui).record.dialog;
        return ui.files.Dir_top + 4 * (d.cursor_row - 10) + (d.cursor_column - 12) / 15;
    }

    std::string dir;
    fs::path saved_cwd;
};

// ---- Directory list moves

struct Move_row {
    const char* name;
    int files;  // the list holds files + 1 entries (with "..")
    std::vector<int> keys;
    int top;     // Dir_top afterwards
    int entry;   // entry under the cursor afterwards
};

// Returns n copies of key followed by the keys in then. Nested calls build longer sequences:
// Repeat(Key_down, 10, Repeat(Key_up, 10)) goes ten rows down and ten back up.
std::vector<int> Repeat(int key, int n, std::vector<int> then = {}) {
    std::vector<int> keys(n, key);
    keys.insert(keys.end(), then.begin(), then.end());
    return keys;
}

class Directory_moves : public File_ui_test, public ::testing::WithParamInterface<Move_row> {};

// The files must exist before Directory_handler runs, as it reads the directory into Dir_list. The
// two assertions stop the test before the moves if the wrong window is on top or the list has
// another length.
TEST_P(Directory_moves, PageAndCursorFollowTheKeys) {
    const Move_row& row = GetParam();
    Make_files(row.files);
    ui.Message_text = dir + "/*.HEX";
    Directory_handler(ui);
    ASSERT_EQ(Top_window(ui).source, Window_id::Directory_list);
    ASSERT_EQ(static_cast<int>(ui.files.Dir_list.size()), row.files + 1);
    for (int key : row.keys) Directory_move(ui, key);
    EXPECT_EQ(ui.files.Dir_top, row.top);
    EXPECT_EQ(Cursor_entry(), row.entry);
    // The first cell shows entry Dir_top, and the cursor cell is lit.
    const Dir_entry& first = ui.files.Dir_list[ui.files.Dir_top - 1];
    // Names are right-aligned in 12 cells, so the padding is skipped first: 4 blanks for
    // "F000.HEX", 10 for "..".
    EXPECT_EQ(Text(10, 12, 23).substr(12 - first.name.size()), first.name);
    const Dialog_fields& d = Top_window(ui).record.dialog;
    // The light reaches the last of the 12 name cells, at offset 11, but not the gap before the
    // next entry, at offset 13.
    EXPECT_EQ(ui.screen.At(d.cursor_row, d.cursor_column + 11).attr, d.Cursor_attribute);
    EXPECT_EQ(ui.screen.At(d.cursor_row, d.cursor_column + 13).attr, d.normal_attribute);
}

// The window shows 10 rows of 4, so 40 entries. With 45 entries, End puts entry 6 on top. Nine
// Downs reach the bottom row and the tenth scrolls by one row, to top 5 and entry 41. Left on the
// first cell goes back ten entries: 19 Downs and 9 Ups leave 41 on top and Left makes it 31,
// whereas from 5 it stops at 1.
INSTANTIATE_TEST_SUITE_P(
    File_actions, Directory_moves,
    ::testing::Values(
        Move_row{"EndShowsTheLastForty", 44, {Key_end}, 6, 45},
        Move_row{"HomeShowsTheFirstForty", 44, {Key_end, Key_home}, 1, 1},
        Move_row{"EndInAShortList", 6, {Key_end}, 1, 7},
        Move_row{"RightStopsAtTheLastEntry", 2, Repeat(Key_right, 5), 1, 3},
        Move_row{"RightWrapsToTheNextRow", 44, Repeat(Key_right, 4), 1, 5},
        Move_row{"LeftWrapsToTheRowAbove", 44, Repeat(Key_right, 4, {Key_left}), 1, 4},
        Move_row{"DownOnTheBottomRowScrollsARow", 44, Repeat(Key_down, 10), 5, 41},
        Move_row{"DownStopsWithoutAnEntryBelow", 44, Repeat(Key_down, 20), 9, 45},
        Move_row{"UpOnTheTopRowScrollsBack", 44, Repeat(Key_down, 10, Repeat(Key_up, 10)), 1, 1},
        Move_row{"RightFromTheLastCellScrolls", 44, Repeat(Key_right, 40), 5, 41},
        Move_row{"LeftOnTheFirstCellGoesBackTen", 84,
                 Repeat(Key_down, 19, Repeat(Key_up, 9, {Key_left})), 31, 31},
        Move_row{"LeftOnTheFirstCellStopsAtOne", 44,
                 Repeat(Key_down, 10, Repeat(Key_up, 9, {Key_left})), 1, 1}),
    [](const ::testing::TestParamInfo<Move_row>& info) { return std::string(info.param.name); });

TEST_F(File_ui_test, DirectoryListsSubdirectoriesFirstAndEntersThem) {
    fs::create_directory(dir + "/SUB");
    Touch("A.HEX");
    Touch("B.TXT");
    Touch("SUB/C.TXT");
    ui.Message_text = dir + "/*.HEX";
    Directory_handler(ui);
    // "..", SUB and A.HEX: the mask keeps out B.TXT but does not apply to directories.
    ASSERT_EQ(ui.files.Dir_list.size(), 3u);
    // Names right-aligned in 12 cells, "/" for a directory, two blanks.
    EXPECT_EQ(Text(10, 12, 71), "          ../           SUB/         A.HEX   " + std::string(15, ' '));
    EXPECT_EQ(ui.names.Dir_mask, dir + "/*.HEX");
    Directory_move(ui, Key_right);
    Directory_enter(ui);
    // SUB lists every file, whatever the mask was.
    EXPECT_EQ(ui.files.Dir_directory, dir + "/SUB");
    EXPECT_EQ(Text(10, 12, 41), "          ../         C.TXT   ");
    Directory_enter(ui);  // ".." back up
    EXPECT_EQ(ui.files.Dir_directory, dir);
    // The mask is not taken up again on the way back, so B.TXT now appears too and the list has
    // four entries instead of three.
    EXPECT_EQ(ui.files.Dir_list.size(), 4u);
}

TEST_F(File_ui_test, DirectoryOfAnUnknownDirectoryIsReported) {
    ui.Message_text = dir + "/NONE/*.HEX";
    // Kept for the comparison at the end: a failed listing must not replace the mask in use.
    const std::string mask = ui.names.Dir_mask;
    Directory_handler(ui);
    EXPECT_EQ(Top_window(ui).source, Window_id::Error_window);
    EXPECT_EQ(Text(10, 6, 6 + 21 + static_cast<int>(dir.size()) + 5),
              "  No such directory  " + dir + "/NONE ");
    EXPECT_EQ(ui.names.Dir_mask, mask);
}

// ---- STORE and RESTORE page count

// Keeps the numbers that row 25 showed at columns first..first + 3 each time
// the screen was presented behind the given message text.
class Page_count_terminal : public Headless_terminal {
public:
    // The base class presents first, so the terminal works as usual. The message is compared only
    // up to the column before the number: the STORE text is 41 characters long, but its last dot
    // falls in column 41, where the number is read. Four blanks mean that no number is showing.
    void Present(const Text_screen& screen, bool force) override {
        Headless_terminal::Present(screen, force);
        if (text.empty() || Row_text(screen, 1, first - 1) != text.substr(0, first - 1)) return;
        const std::string number = Row_text(screen, first, first + 3);
        if (number != "    ") numbers.push_back(number);
    }
    static std::string Row_text(const Text_screen& screen, int from, int to) {
        std::string s;
        for (int c = from; c <= to; ++c) s.push_back(static_cast<char>(screen.At(25, c).ch));
        return s;
    }
    // While this is empty, nothing is recorded.
    std::string text;
    int first = 0;
    std::vector<std::string> numbers;
};

// Has its own set-up instead of using Window_ui_fixture, because the Ui must be built on the
// recording terminal.
class Page_count_test : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tavro_pct_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        saved_cwd = fs::current_path();
        Set_default_paths(ui.names, dir);
        Reset_window_stack(ui);
        // Taken before the File menu is opened, since this is the line that must be back once
        // RESTORE has closed the menu.
        under_menu = Row25();
        Open_window(ui, Window_id::File_menu);
    }
    void TearDown() override {
        fs::current_path(saved_cwd);
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    std::string Row25() const { return Page_count_terminal::Row_text(ui.screen, 1, 80); }

    std::unique_ptr<Simulator> sim = Make_simulator();
    Page_count_terminal terminal;
    // Members are initialised in the order of their declaration, so the simulator and the terminal
    // must stand above the Ui that refers to them.
    Ui ui{*sim, terminal};
    std::string dir, under_menu;
    fs::path saved_cwd;
};

// Lists the numbers 0 to pages - 1 as the screen shows them, right-aligned in four columns.
std::vector<std::string> Counted(int pages) {
    std::vector<std::string> out;
    char number[16];
    for (int page = 0; page < pages; ++page) {
        std::snprintf(number, sizeof number, "%4d", page);
        out.emplace_back(number);
    }
    return out;
}

// The count runs from 0 to 63 and then starts again for 0 to 255, which makes 320 numbers in all.
// RESTORE must show the same sequence as STORE.
TEST_F(Page_count_test, RunsBehindTheMessageAndLeavesTheLineAsItWas) {
    std::vector<std::string> expected = Counted(64);
    const std::vector<std::string> xdata = Counted(256);
    expected.insert(expected.end(), xdata.begin(), xdata.end());
    const std::string before = Row25();

    terminal.text = "  Store all information of Simulation ...";
    terminal.first = 41;
    ui.Message_text = "COUNT.I51";
    Store_handler(ui);
    ASSERT_TRUE(fs::exists(dir + "/COUNT.I51"));
    EXPECT_EQ(terminal.numbers, expected);
    // The STORE ends by putting the message line back: no number is left.
    EXPECT_EQ(Row25(), before);

    terminal.text = "  Restore all Information of Simulation ...";
    terminal.first = 43;
    // Drops the numbers recorded during STORE, so that the comparison below sees those of RESTORE
    // alone.
    terminal.numbers.clear();
    terminal.Add_key(Key_escape);  // leaves the listing
    ui.Message_text = "COUNT.I51";
    Restore_handler(ui);
    EXPECT_FALSE(terminal.Input_left());
    EXPECT_EQ(terminal.numbers, expected);
    // Afterwards the message line is put back and the File menu closed, so
    // no number is left.
    EXPECT_EQ(ui.messages.Depth, 0);
    EXPECT_EQ(Row25(), under_menu);
}

TEST_F(File_ui_test, RestoreInAFreshStartRedrawsEveryRowTheFileSets) {
    Draw_first_screen(ui);
    sim->s.Run_mode = 2;
    sim->s.Trace_over = 1;
    // Registers are counted from 0 here but from 1 on the screen, so index 1 is shown as Break 2
    // and index 3 below as Cond 4.
    sim->dbg.Break_regs[1].ON = 1;
    sim->dbg.Cond_regs[3].Cond_ON = 1;
    // A call, then timer 0's interrupt at the low level.
    sim->m.last_nesting = 2;
    sim->m.Nesting_table[1] = Nesting_entry{0x0040, Nesting_call, 0};
    sim->m.Nesting_table[2] = Nesting_entry{0x0123, 1, 1};
    sim->m.Level_top = 1;
    sim->m.Level_stack[1] = 1;
    ui.Message_text = "ROWS.I51";
    Store_handler(ui);
    ASSERT_TRUE(fs::exists(dir + "/ROWS.I51"));

    // A second simulator and Ui, so that whatever the rows show can only have come from the file.
    // The default directory must be the same one, because the file is named without a path.
    auto fresh_sim = Make_simulator();
    Headless_terminal fresh_terminal;
    Ui fresh{*fresh_sim, fresh_terminal};
    Set_default_paths(fresh.names, dir);
    Reset_window_stack(fresh);
    Draw_first_screen(fresh);
    Show_interrupt_level(fresh, 2, 2);  // what a run left there
    Open_window(fresh, Window_id::File_menu);
    fresh_terminal.Add_key(Key_escape);  // leaves the listing
    fresh.Message_text = "ROWS.I51";
    Restore_handler(fresh);

    // Reads the second Ui's screen, with both columns included.
    const auto row = [&](int r, int first, int last) {
        std::string text;
        for (int c = first; c <= last; ++c) text.push_back(static_cast<char>(fresh.screen.At(r, c).ch));
        return text;
    };
    EXPECT_EQ(row(18, 3, 19), "Mode GO:  watch  ");
    EXPECT_EQ(row(19, 3, 22), "Trace over procedure");
    EXPECT_EQ(row(20, 3, 21), "Break: 2    Cond: 4");
    EXPECT_EQ(row(3, 19, 26), "CT0  ...");
}

// ---- Pick window

class Pick_window : public File_ui_test {
protected:
    // The list has to be filled before the window is opened. Of the four files named, only A.HEX
    // really exists.
    void SetUp() override {
        File_ui_test::SetUp();
        Touch("A.HEX");
        Add_pick_entry(ui.picks, Pick_load, dir + "/A.HEX");
        Add_pick_entry(ui.picks, Pick_save, dir + "/OUT.HEX", "0", "1F");
        Add_pick_entry(ui.picks, Pick_store, dir + "/S.I51");
        Add_pick_entry(ui.picks, Pick_load, dir + "/GONE.HEX");
        Open_pick_window(ui);
    }
    int Cursor_row() const { return Top_window(ui).record.dialog.cursor_row; }
};

TEST_F(Pick_window, ShowsOneEntryARowWithTheCursorRowLit) {
    EXPECT_EQ(Text(6, 13, 13 + 9 + static_cast<int>(dir.size()) + 6),
              "LOAD     " + dir + "/A.HEX ");
    // A SAVE entry shows its two address arguments behind the file name. The command word is
    // padded to 9 cells, so the names line up.
    EXPECT_EQ(Text(7, 13, 13 + 9 + static_cast<int>(dir.size()) + 13),
              "SAVE     " + dir + "/OUT.HEX 0 1F ");
    EXPECT_EQ(Text(8, 13, 17), "STORE");
    EXPECT_EQ(Attrs(6, 13, 14), "4F 4F");
    EXPECT_EQ(Attrs(6, 65, 65), "4F");
    EXPECT_EQ(Attrs(7, 13, 14), "70 70");
}

// The cursor wraps at the last entry, not at the end of the window: four entries occupy rows 6 to
// 9, although the area goes down to row 15.
TEST_F(Pick_window, MovesWrapRound) {
    Pick_window_move(ui, Key_up);
    EXPECT_EQ(Cursor_row(), 9);
    EXPECT_EQ(Attrs(9, 13, 13), "4F");
    EXPECT_EQ(Attrs(6, 13, 13), "70");
    Pick_window_move(ui, Key_down);
    EXPECT_EQ(Cursor_row(), 6);
    Pick_window_move(ui, Key_end);
    EXPECT_EQ(Cursor_row(), 9);
    Pick_window_move(ui, Key_home);
    EXPECT_EQ(Cursor_row(), 6);
}

// Enter prepares the command line in Save_command and queues the keys that lead to it, as if they
// had been typed.
TEST_F(Pick_window, EnterQueuesEscTheLetterAndEnter) {
    Pick_window_move(ui, Key_down);
    Pick_window_enter(ui);
    EXPECT_EQ(ui.names.Save_command, dir + "/OUT.HEX 0 1F");
    EXPECT_EQ(Queue(), (std::vector<int>{Key_escape, 'S', Key_return}));
}

TEST_F(Pick_window, LoadOfAVanishedFileBeepsTwice) {
    Pick_window_move(ui, Key_end);
    const std::string load_name = ui.names.Load_name;
    // Counted from here, so that earlier beeps do not matter.
    const int beeps = Beeps();
    Pick_window_enter(ui);
    EXPECT_EQ(Beeps(), beeps + 2);
    EXPECT_TRUE(Queue().empty());
    EXPECT_EQ(ui.names.Load_name, load_name);
}

TEST_F(File_ui_test, EmptyPickListIgnoresMovesAndEnter) {
    Open_pick_window(ui);
    Pick_window_move(ui, Key_down);
    Pick_window_enter(ui);
    EXPECT_EQ(Top_window(ui).record.dialog.cursor_row, 6);
    EXPECT_TRUE(Queue().empty());
}

// ---- Trace Listing dialog

TEST_F(File_ui_test, TraceListingTargetCyclesOnEnter) {
    ui.Listing_file = dir + "/KLEM51.LST";
    Open_trace_listing(ui);
    EXPECT_EQ(Text(5, 12, 38), "Listing to: NoPrint  File: ");
    EXPECT_EQ(Text(5, 39, 39 + static_cast<int>(ui.Listing_file.size()) - 1), ui.Listing_file);
    EXPECT_EQ(Attrs(5, 24, 24), "4F");  // the field at the cursor is lit
    // The names are padded to the same 7 cells, so a shorter one leaves nothing of a longer one
    // behind. The third change comes back to the first setting.
    for (const char* next : {"LST1:  ", "File   ", "NoPrint"}) {
        Trace_listing_change(ui);
        EXPECT_EQ(Text(5, 24, 30), next);
    }
}

// A name without a directory gets the default one. The full name is kept in Listing_name, while
// the field shows only the 39 characters that fit into columns 39 to 77.
TEST_F(File_ui_test, NewFileNameIsCompletedAndCutInTheFieldOnly) {
    ui.Listing_file = dir + "/KLEM51.LST";
    Open_trace_listing(ui);
    ui.Message_text = "A_RATHER_LONG_LISTING_NAME.LST";
    New_listing_file_name(ui);
    const std::string full = dir + "/A_RATHER_LONG_LISTING_NAME.LST";
    EXPECT_EQ(ui.files.Listing_name, full);
    EXPECT_EQ(Text(5, 39, 77), full.substr(0, 39));
    // NoPrint with a new name: the listing file stays as it was.
    Trace_listing_exit(ui);
    EXPECT_EQ(ui.Listing_file, dir + "/KLEM51.LST");
    EXPECT_EQ(ui.sim.run.Trace_listing, 0);
}

TEST_F(File_ui_test, ALongListingNameIsOfferedWholeAndStaysWholeUnchanged) {
    // The directory name alone has 40 characters, so the whole name cannot fit into the 39 cells
    // of the field.
    const std::string deep = dir + "/" + std::string(40, 'D') + "/TRACE.LST";
    ui.Listing_file = deep;
    Open_trace_listing(ui);
    // Trace_listing_change acts on the field under the cursor: on the target it steps the setting,
    // here it opens the window for the name.
    Top_window(ui).record.dialog.cursor_column = 39;  // on the name field
    Trace_listing_change(ui);
    ASSERT_EQ(Top_window(ui).source, Window_id::Listing_file_name);
    EXPECT_EQ(Text(8, 38, 76), deep.substr(0, 39));
    // Neither sequence edits the text; the second only moves the cursor. In both cases the full
    // name must survive, not just the part shown.
    for (const std::vector<int>& keys : {std::vector<int>{Key_return},
                                         std::vector<int>{Key_end, Key_home, Key_return}}) {
        for (int k : keys) Keys({k});
        ASSERT_EQ(Select_action(ui), Action::Listing_file_name_enter);
        New_listing_file_name(ui);
        EXPECT_EQ(ui.files.Listing_name, deep);
        EXPECT_EQ(Text(5, 39, 77), deep.substr(0, 39));
        // Opens the name window again for the next round and, after the last one, for the edit
        // below.
        Trace_listing_change(ui);
    }
    // An edit takes what the field holds.
    Keys({Key_end, Key_backspace, Key_return});
    ASSERT_EQ(Select_action(ui), Action::Listing_file_name_enter);
    New_listing_file_name(ui);
    // Backspace removes the last of the 39 characters in the field, and the part that was never
    // shown is lost as well.
    EXPECT_EQ(ui.files.Listing_name, deep.substr(0, 38));
}

TEST_F(File_ui_test, ListingIntoAnUnknownDirectoryStaysOff) {
    ui.Listing_file = dir + "/KLEM51.LST";
    Open_trace_listing(ui);
    ui.Message_text = dir + "/NONE/X.LST";
    New_listing_file_name(ui);
    Trace_listing_change(ui);  // cursor on the target: NoPrint -> LST1:
    Trace_listing_change(ui);  // -> File
    Trace_listing_exit(ui);
    // The target was File, but the directory does not exist, so the exit reports the error and
    // leaves tracing to the listing off.
    EXPECT_EQ(ui.sim.run.Trace_listing, 0);
    EXPECT_EQ(Top_window(ui).source, Window_id::Error_window);
    EXPECT_EQ(Text(10, 6, 25), "  No such directory ");
    EXPECT_EQ(ui.Listing_file, dir + "/NONE");
    EXPECT_FALSE(ui.Listing.Is_open());
}

}  // namespace
}  // namespace tavro
