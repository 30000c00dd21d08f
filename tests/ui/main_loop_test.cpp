// The main loop, the UI host and the Options operations in-process, on the
// headless terminal, where the run state can be looked at directly.
#include "ui/main_loop.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/simulator.h"
#include "debug/run_control.h"
#include "platform/headless_terminal.h"
#include "ui/action_test_support.h"
#include "ui/keyboard.h"
#include "ui/options_actions.h"
#include "ui/startup.h"
#include "ui/state_display.h"
#include "ui/ui.h"
#include "ui/ui_host.h"
#include "ui/windows.h"

namespace tavro {
namespace {

namespace fs = std::filesystem;

// Keeps the message row as it stood at each wait.
class Waiting_terminal : public Headless_terminal {
public:
    // The row is copied from the last presented screen, not from the program's own buffer, and
    // before the base class waits. A message that was written but never presented before the delay
    // would therefore be missing from the record.
    void Delay_ms(int ms) override {
        const Text_screen& shown = Last_presented();
        std::string row;
        for (int column = 1; column <= 80; ++column)
            row.push_back(static_cast<char>(shown.At(25, column).ch));
        rows_during_waits.push_back(row);
        Headless_terminal::Delay_ms(ms);
    }
    // Here the row comes from the screen the caller passes with the poll. One entry is added per
    // poll, so the size of rows_at_polls also tells how many polls a run made.
    Input_event Poll_key(const Text_screen& screen) override {
        std::string row;
        for (int column = 1; column <= 80; ++column)
            row.push_back(static_cast<char>(screen.At(25, column).ch));
        rows_at_polls.push_back(row);
        return Headless_terminal::Poll_key(screen);
    }
    std::vector<std::string> rows_during_waits;
    std::vector<std::string> rows_at_polls;  // during runs
};

// The program after start-up, in its own start directory.
class Main_loop_test : public testing::Test {
protected:
    // The order matters. The current directory must change before Start_up, because the pick and
    // listing paths are built from it, and the host and the key for the logo must be in place
    // before Start_up runs. The last call leaves the main menu bar as the one open window, which
    // is where the key strings of the tests begin.
    void SetUp() override {
        char pattern[] = "/tmp/tavro_loop_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
        saved_cwd = fs::current_path();
        fs::current_path(dir);
        sim->host = &host;
        term.Add_key(Key_space);  // the logo
        Start_up(ui, Start_options{});
        Reset_window_stack(ui, Window_id::Main_menu_bar);
    }
    void TearDown() override {
        // The process leaves the temporary directory before that directory is deleted. This also
        // undoes any change of directory made inside a test.
        fs::current_path(saved_cwd);
        fs::remove_all(dir);
    }

    // Runs codes as the loop would, until the keys run out.
    void Loop() {
        // Two things end the loop: Quit_flag, or the Input_exhausted thrown when a key is wanted
        // and none is left. The exception is the normal end for most tests here. Open windows stay
        // as they are, so a test can add keys and call Loop again from the same menu.
        try {
            while (!ui.Quit_flag) Main_action(ui, Select_action(ui), clock);
        } catch (const Input_exhausted&) {
        }
    }
    // Reads the program's working screen, with rows and columns counted from 1. Shown below reads
    // what the terminal was last given. The two differ after a prompt: the working screen may
    // already be restored while the terminal still holds the message.
    std::string Text(int row, int column, int count) const {
        std::string s;
        for (int i = 0; i < count; ++i) s.push_back(static_cast<char>(ui.screen.At(row, column + i).ch));
        return s;
    }
    std::string Shown(int row, int column, int count) const {
        std::string s;
        for (int i = 0; i < count; ++i)
            s.push_back(static_cast<char>(term.Last_presented().At(row, column + i).ch));
        return s;
    }

    // Declaration order is construction order: ui takes references to sim and term, host refers to
    // ui, and clock to term. Moving one of them above what it refers to would hand out a reference
    // to an object not yet built.
    fs::path dir, saved_cwd;
    std::unique_ptr<Simulator> sim = Make_simulator();
    Waiting_terminal term;
    Ui ui{*sim, term};
    Ui_host host{ui};
    Terminal_wall_clock clock{term};
};

TEST_F(Main_loop_test, StartUpLeavesTheResetMachine) {
    const Machine_state& m = sim->m;
    EXPECT_EQ(m.PC, 0);
    EXPECT_EQ(m.SP, 7);
    EXPECT_EQ(m.ntp, 0);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(m.Port_latch[p], 0xFF) << "P" << p;
    EXPECT_EQ(sim->s.Processor_mode, Processor_kind::I8031);
    // canonical resolves symbolic links, so the comparison also holds on systems where /tmp is
    // itself a link and the current directory is reported by its real path.
    EXPECT_EQ(ui.Pick_file, (fs::canonical(dir) / "TAVRO.PCK").string());
    EXPECT_EQ(ui.Listing_file, (fs::canonical(dir) / "KLEM51.LST").string());
    EXPECT_EQ(sim->dbg.Cond_regs[2].Cond_txt, "SP & 07 = 0");
}

// In the root the directory already ends in a slash, so joining it to the name with another one
// would give "//KLEM51.LST". The test needs its own simulator, terminal and host, since the
// fixture has already started up elsewhere; TearDown restores the directory.
TEST_F(Main_loop_test, StartedInTheRootDirectoryThePathsHaveOneSeparator) {
    fs::current_path("/");
    const std::unique_ptr<Simulator> second = Make_simulator();
    Headless_terminal second_term;
    second_term.Add_key(Key_space);  // the logo
    Ui second_ui{*second, second_term};
    Ui_host second_host{second_ui};
    second->host = &second_host;
    Start_up(second_ui, Start_options{});
    EXPECT_EQ(second_ui.Listing_file, "/KLEM51.LST");
    EXPECT_EQ(second_ui.Pick_file, "/TAVRO.PCK");
}

// One command line and the options expected from it. The defaults, as the "none" row shows, are no
// LCD, nesting on, entry 0x408 and no hex files.
struct Options_row {
    const char* name;
    std::vector<std::string> words;  // after the program name
    bool lcd;
    bool nesting;
    std::uint16_t lpt_entry;
    std::vector<std::string> hex_files;
};

class Start_options_parse : public testing::TestWithParam<Options_row> {};

TEST_P(Start_options_parse, TakesWholeCaseSensitiveWords) {
    std::vector<std::string> words = GetParam().words;
    words.insert(words.begin(), "tavro");
    // The pointers are collected after the program name has been inserted. Inserting moves the
    // strings, and a pointer taken earlier into a short string would no longer be valid. The words
    // are a copy because argv needs writable characters.
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    const Start_options o = Parse_start_options(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(o.Lcd_option, GetParam().lcd);
    EXPECT_EQ(o.Nesting_on, GetParam().nesting);
    EXPECT_EQ(o.Lpt_entry, GetParam().lpt_entry);
    EXPECT_EQ(o.hex_files, GetParam().hex_files);
}

// A leading slash does not settle what a word is: "/lcd" is ignored, while "/dev/null" is kept as
// a hex file. In the last row 11.0592 and p.map belong to the options before them, but --8052
// takes no value, so p.hex after it is still a file.
INSTANTIATE_TEST_SUITE_P(
    Rows, Start_options_parse,
    testing::Values(
        Options_row{"none", {}, false, true, 0x408, {}},
        Options_row{"lpt2", {"/LPT2"}, false, true, 0x40A, {}},
        Options_row{"lpt2_colon", {"/LPT2:"}, false, true, 0x40A, {}},
        Options_row{"lower_case_ignored", {"/lpt2", "/lcd", "/nes"}, false, true, 0x408, {}},
        Options_row{"nes_lcd_either_order", {"/NES", "/LCD"}, true, false, 0x408, {}},
        Options_row{"near_misses_ignored", {"/LPT2::", "/LCD ", "/NESX"}, false, true, 0x408, {}},
        Options_row{"hex_files_kept_in_order", {"b.hex", "/LCD", "a.hex"}, true, true, 0x408,
                    {"b.hex", "a.hex"}},
        Options_row{"absolute_path_of_a_file", {"/dev/null"}, false, true, 0x408, {"/dev/null"}},
        Options_row{"option_values_are_no_hex_files",
                    {"--freq", "11.0592", "--symbols", "p.map", "--8052", "p.hex"}, false, true, 0x408,
                    {"p.hex"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Keeps row 25 of every screen offered.
class Message_row_terminal : public Headless_terminal {
public:
    // The row is stored before the call is passed on, and whatever the value of force, so repeated
    // screens are recorded too.
    void Present(const Text_screen& screen, bool force) override {
        std::string row;
        for (int column = 1; column <= 80; ++column)
            row.push_back(static_cast<char>(screen.At(25, column).ch));
        rows.push_back(row);
        Headless_terminal::Present(screen, force);
    }
    std::vector<std::string> rows;
};

// A second start-up in the fixture's start directory, on its own terminal.
TEST_F(Main_loop_test, StartUpCountsThePagesOfBothMemoriesBehindItsMessage) {
    const std::unique_ptr<Simulator> second = Make_simulator();
    // Nonzero bytes are planted in three memories, including the very last byte of XDATA, so that
    // the zeros checked at the end prove that start-up cleared them.
    second->m.Code_memory[0x1234] = 0x55;
    second->m.Xdata_memory[0xFFFF] = 0xAA;
    second->m.Iram[0x7F] = 0x11;
    Message_row_terminal screen_rows;
    screen_rows.Add_key(Key_space);  // the logo
    Ui second_ui{*second, screen_rows};
    Ui_host second_host{second_ui};
    second->host = &second_host;
    Start_up(second_ui, Start_options{});

    const std::string message = "  Please, wait for microcomputer memory building ...";
    // Other screens, such as the logo, are skipped by comparing the start of the row. The index 59
    // counts from 0, so the three characters taken are columns 60 to 62.
    std::vector<std::string> counts;
    for (const std::string& row : screen_rows.rows)
        if (row.compare(0, message.size(), message) == 0) counts.push_back(row.substr(59, 3));
    // Two memories of 64 KB in pages of 256 bytes make 2 x 256 = 512 presents. The size must be
    // asserted first, since the loop below indexes counts up to 511.
    ASSERT_EQ(counts.size(), 512u);  // XDATA, then CODE
    for (int page = 0; page < 512; ++page) {
        char expected[8];
        // The counter is right-aligned in three columns and starts again for the second memory:
        // present 255 expects "255" and present 256 expects "  0".
        std::snprintf(expected, sizeof expected, "%3d", page % 256);
        ASSERT_EQ(counts[page], expected) << "present " << page;
    }
    EXPECT_EQ(second->m.Code_memory[0x1234], 0);
    EXPECT_EQ(second->m.Xdata_memory[0xFFFF], 0);
    EXPECT_EQ(second->m.Iram[0x7F], 0);
    // The message is gone again once the memories are built.
    std::string last_row;
    for (int column = 1; column <= 80; ++column)
        last_row.push_back(static_cast<char>(second_ui.screen.At(25, column).ch));
    EXPECT_EQ(last_row.find("Please, wait"), std::string::npos) << last_row;
}

// The Go mode is reached by pressing G a number of times from the trace mode of start-up: none
// stays in trace, one gives watch, two give fast.
struct Go_row {
    const char* name;
    int presses;        // "G" presses in the Break menu from trace
    std::int32_t cycles;  // NOPs run before the Space was polled
};

class Go_space : public Main_loop_test, public testing::WithParamInterface<Go_row> {};

// CODE memory is all NOPs; each costs one cycle.
TEST_P(Go_space, IsSeenAtTheModesPoll) {
    // With patience 0 the Space is not held back, so the cycle count shows how many instructions a
    // mode runs before it looks at the keyboard.
    term.Set_poll_patience(0);
    term.Add_text("B");
    for (int i = 0; i < GetParam().presses; ++i) term.Add_text("G");
    term.Add_key(Key_escape);
    // R opens the menu and G starts the run. The blank at the end is not a menu key but the Space
    // that stops the run.
    term.Add_text("RG ");
    Loop();
    EXPECT_EQ(sim->m.ntp, GetParam().cycles);
    EXPECT_EQ(Text(20, 3, 15), "Stopped by user");
}

INSTANTIATE_TEST_SUITE_P(Rows, Go_space,
                         testing::Values(Go_row{"trace", 0, 255}, Go_row{"watch", 1, 1},
                                         Go_row{"fast", 2, 256}),
                         [](const auto& info) { return std::string(info.param.name); });

// The factor is the wall-clock time over the simulated time, on row 24.
TEST_F(Main_loop_test, GoShowsTheSpeedFactorOnRow24) {
    term.Set_poll_patience(0);  // 255 NOPs of 1 us each before the Space
    int calls = 0;
    // The first reading is 10.0 and all later ones are 10.125, so the elapsed time is 0.125 s
    // however often the clock is read afterwards.
    term.Set_clock([&] { return calls++ == 0 ? 10.0 : 10.125; });
    term.Add_text("RG ");
    Loop();
    // The expected factor rests on this count. The 0.125 s counts as 0.12 s, and 0.12 / 0.000255 =
    // 470.6, shown as 471; the unshortened time would have given 490.
    ASSERT_EQ(sim->m.ntp, 255);
    // 0.12 s (hundredths) over 255 us.
    EXPECT_EQ(Text(24, 3, 3), "471");
    // The column right after the three digits still holds the frame character, so the number has
    // not wiped the rest of the field.
    EXPECT_EQ(ui.screen.At(24, 6).ch, 196);
    EXPECT_EQ(ui.screen.At(24, 3).attr, 0x0F);
}

// A Step over a call that does not come back runs until Space, with the
// trace-over message up meanwhile.
TEST_F(Main_loop_test, StepOverACallThatLoopsShowsTheTraceOverMessageUntilSpace) {
    // 0000 LCALL 0010; 0003 NOP; 0010 SJMP 0010
    sim->m.Code_memory[0x00] = 0x12;
    // This is the low byte of the call's target. The high byte at 0001 is not written because
    // start-up left the memory at 00.
    sim->m.Code_memory[0x02] = 0x10;
    sim->m.Code_memory[0x10] = 0x80;
    // FE is an offset of -2, counted from the address after the two-byte jump: 0012 - 2 = 0010, so
    // the jump goes to itself and the call never returns.
    sim->m.Code_memory[0x11] = 0xFE;
    term.Set_poll_patience(3);  // the Space reaches the run at its third poll
    // T in the Break menu switches trace over on, and Escape goes back to the menu bar. Without
    // this the Step would not run through the call.
    term.Add_text("BT");
    term.Add_key(Key_escape);
    term.Add_text("RS ");
    Loop();
    ASSERT_EQ(term.rows_at_polls.size(), 3u);
    EXPECT_EQ(term.rows_at_polls[0].substr(0, 37), "  Trace over, press space to stop ...")
        << term.rows_at_polls[0];
    // The stop leaves the machine inside the called routine. It is not taken on to 0003, where the
    // call would have returned.
    EXPECT_EQ(sim->m.PC, 0x0010);
    EXPECT_EQ(Text(20, 3, 15), "Stopped by user");
    EXPECT_EQ(Text(25, 1, 80).find("Trace over"), std::string::npos) << Text(25, 1, 80);
    EXPECT_EQ(Text(6, 31, 4), "0010");  // the panels show where it stopped
}

TEST_F(Main_loop_test, WatchRunRefreshesThePanelsAfterEveryInstruction) {
    term.Set_poll_patience(6);  // the Space reaches the run at its sixth poll
    term.Add_text("BG");
    term.Add_key(Key_escape);
    term.Add_text("RG ");
    // Taken before the keys are worked off, so presents made by the menus count as well. That is
    // why the check below asks for at least six and not for an exact number.
    const int before = term.Presents();
    // The polls fall at instructions 1, 3, 5, 7, 9 and 11, and the sixth brings the Space. Eleven
    // one-byte NOPs from 0000 leave PC at 000B.
    Loop();
    // Polled every second instruction: the space came at the 11th.
    EXPECT_EQ(sim->m.ntp, 11);
    EXPECT_EQ(Text(6, 31, 4), "000B");
    EXPECT_GE(term.Presents() - before, 6);  // each poll offers the screen
    // The code list kept every instruction of the run, the last one grey.
    EXPECT_EQ(Text(14, 2, 4), "000B");
    // Row 14 holds the instruction at PC, which has not run yet. The eleven executed ones are 0000
    // to 000A, and the last of them stands on row 13 in the brighter attribute.
    EXPECT_EQ(ui.screen.At(14, 2).attr, 0x07);
    EXPECT_EQ(Text(13, 2, 4), "000A");
    EXPECT_EQ(ui.screen.At(13, 2).attr, 0x0F);
}

TEST_F(Main_loop_test, SwitchesShowTheirMessageForHalfASecond) {
    // Start-up may have waited already, so the delays are measured from here.
    const long start = term.Delayed_ms();
    term.Add_text("IC");
    Loop();
    EXPECT_EQ(ui.Language, 0);
    EXPECT_EQ(term.Delayed_ms() - start, 500);
    // The first Loop ended with the Interrupt menu still open, so C alone reaches the switch this
    // time; the check of the top window confirms that it stays open. The delay is counted on from
    // the same start, hence 1000.
    term.Add_text("C");
    Loop();
    EXPECT_EQ(ui.Language, 1);
    EXPECT_EQ(term.Delayed_ms() - start, 1000);
    EXPECT_EQ(Top_window(ui).source, Window_id::Interrupt_menu);
}

// The first key opens a menu from the bar and the second chooses the switch in it.
struct Switch_row {
    const char* name;
    const char* keys;  // from the menu bar
    const char* message;
};

class Switch_message : public Main_loop_test, public testing::WithParamInterface<Switch_row> {};

// The message stands on row 25 while the switch waits, and is gone after it.
TEST_P(Switch_message, IsShownDuringTheWait) {
    term.rows_during_waits.clear();  // those of start-up
    term.Add_text(GetParam().keys);
    Loop();
    // Exactly one wait per switch. The assertion also guards the access to the first element
    // below.
    ASSERT_EQ(term.rows_during_waits.size(), 1u);
    // The comparison covers just the length of the message, because the recorded row is padded to
    // 80 columns.
    EXPECT_EQ(term.rows_during_waits[0].substr(0, std::strlen(GetParam().message)),
              GetParam().message)
        << term.rows_during_waits[0];
    EXPECT_EQ(Text(25, 1, 80).find(GetParam().message), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Switch_message,
    testing::Values(Switch_row{"go_mode", "BG", "  Change Go mode  ..."},
                    Switch_row{"trace_over", "BT", "  Change Trace over/in ..."},
                    Switch_row{"to_czech", "IC", "  Zmena Cesky  ..."},
                    Switch_row{"reset_hardware", "OH", "  Reset Hardware ..."},
                    Switch_row{"reset_timer", "OT", "  Set timer ..."},
                    Switch_row{"res_nesting", "ON", "  Set nesting ..."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Main_loop_test, BackToEnglishSaysSo) {
    // Language is 1 after start-up, which is English. Setting 0 directly makes the same keys
    // switch the other way, where the message is a different one.
    ui.Language = 0;
    term.rows_during_waits.clear();
    term.Add_text("IC");
    Loop();
    ASSERT_EQ(term.rows_during_waits.size(), 1u);
    EXPECT_EQ(term.rows_during_waits[0].substr(0, 21), "  Change English  ...");
    EXPECT_EQ(ui.Language, 1);
}

TEST_F(Main_loop_test, EmptySlotCodeRaisesTheAlertAndWaitsForAKey) {
    // This key answers the alert. It is not read as a menu choice, because the test calls
    // Main_action directly and does not go through Loop.
    term.Add_key('X');
    const std::string row_before = Text(25, 1, 80);
    Main_action(ui, Action::Empty, clock);
    // The terminal was last given the alert, while the working screen already has its old row
    // back. Both are checked, and the key must have been used up.
    EXPECT_EQ(Shown(25, 1, 20), Empty_slot_alert);
    EXPECT_EQ(Text(25, 1, 80), row_before);
    EXPECT_FALSE(term.Input_left());
}

TEST_F(Main_loop_test, UnknownCodesAreIgnored) {
    const std::string screen_before = Text(1, 1, 80) + Text(25, 1, 80);
    // The terminal holds no keys here, so an action that asked for one would throw Input_exhausted
    // and fail the test. The depth of 1 means that just the menu bar is open.
    for (int code : {178, 206, 212}) Main_action(ui, static_cast<Action>(code), clock);
    EXPECT_EQ(Text(1, 1, 80) + Text(25, 1, 80), screen_before);
    EXPECT_EQ(Window_depth(ui), 1);
}

TEST_F(Main_loop_test, QuitClosesTheListingRestoresTheScreenAndWritesThePickList) {
    const std::string listing = (dir / "TRACE.LST").string();
    ASSERT_TRUE(ui.Listing.Open(listing, false).ok);
    sim->run.Trace_listing = 1;
    // S runs the NOP at 0000, which yields the line looked for below. Escape then returns to the
    // bar, and F, Q and Y open the menu, choose Quit and confirm it.
    term.Add_text("RS");  // a Step writes one trace line
    term.Add_key(Key_escape);
    term.Add_text("FQY");
    Loop();
    // Loop also returns when the keys run out, so this tells a real quit from a key sequence that
    // stopped short. The listing is read after the quit has closed it, when its text has reached
    // the disk.
    ASSERT_TRUE(ui.Quit_flag);
    EXPECT_FALSE(ui.Listing.Is_open());
    std::ifstream in(listing, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("PC=0000 00     NOP"), std::string::npos) << text.str();
    EXPECT_TRUE(fs::exists(dir / "TAVRO.PCK"));
    // The screen found at start is back, with the cursor shown.
    EXPECT_EQ(Text(1, 1, 20), std::string(20, ' '));
    EXPECT_FALSE(ui.screen.Cursor_hidden());
}

// ---- the host's reports ----

class Host_report : public Main_loop_test {};

TEST_F(Host_report, EscStopsAndClearsTheReportRows) {
    term.Add_key(Key_escape);
    // True means stop and false means continue, as the Return in the next test shows. The report
    // is then looked for with Shown, since the working screen has been cleared again by the time
    // the call returns.
    EXPECT_TRUE(host.Stop_or_continue(Report{"Return without Call", "", Report_kind::Plain, false}));
    EXPECT_EQ(Shown(22, 3, 19), "Return without Call");
    EXPECT_NE(Shown(25, 1, 80).find("ESC to stop"), std::string::npos) << Shown(25, 1, 80);
    EXPECT_EQ(ui.screen.At(22, 3).attr, 0x0F);
    EXPECT_EQ(Text(22, 3, 27), std::string(27, ' '));
    EXPECT_TRUE(Key_queue_empty(ui));  // a plain report queues nothing
}

TEST_F(Host_report, ReportRowsAreInLightRed) {
    term.Add_key(Key_return);
    EXPECT_FALSE(host.Stop_or_continue(Report{"High Level Interrupt", "is being executed   ",
                                              Report_kind::Plain, false}));
    EXPECT_EQ(Shown(22, 3, 20), "High Level Interrupt");
    EXPECT_EQ(Shown(23, 3, 20), "is being executed   ");
    // Light red is seen on the presented screen. In the working screen the report rows are back to
    // blanks once the key has been taken.
    EXPECT_EQ(term.Last_presented().At(23, 3).attr, 0x0C);
    EXPECT_EQ(Text(23, 3, 27), std::string(27, ' '));
}

TEST_F(Host_report, SecondLineNamesTheReportsPcWhenAsked) {
    term.Add_key(Key_return);
    Report r{"Addr. IDATA Out of Range", {}, Report_kind::Plain, false, true};
    // The address is set in the report and not in the machine, whose PC is still 0 after start-up.
    // The line must therefore come from the report. It is padded to 27 columns.
    r.pc = 0x0ABC;
    EXPECT_FALSE(host.Stop_or_continue(r));
    EXPECT_EQ(Shown(22, 3, 24), "Addr. IDATA Out of Range");
    EXPECT_EQ(Shown(23, 3, 27), "PC = 0ABC                  ");
    EXPECT_EQ(term.Last_presented().At(23, 3).attr, 0x0C);
}

// The keys are typed in turn and answer is the one the prompt must return, so keys placed before
// it show what the prompt refuses.
struct Question_row {
    const char* name;
    Prompt_kind kind;
    std::vector<int> keys;  // typed in turn
    int answer;
    const char* shown;      // the start of row 25 while it waits
};

class Host_question : public Main_loop_test, public testing::WithParamInterface<Question_row> {};

// The power-down prompt passes over x and Return and goes on waiting until ESC or Alt-H comes,
// whereas the printer prompt returns whatever key is pressed, here q.
TEST_P(Host_question, AsksInItsWordsAndTakesItsKeys) {
    const Question_row& q = GetParam();
    for (int k : q.keys) term.Add_key(k);
    EXPECT_EQ(host.Prompt(q.kind), q.answer);
    const std::string shown = q.shown;
    EXPECT_EQ(Shown(25, 1, static_cast<int>(shown.size())), shown);
}

INSTANTIATE_TEST_SUITE_P(
    Questions, Host_question,
    testing::Values(
        Question_row{"power_down_esc", Prompt_kind::Power_down, {'x', Key_return, Key_escape},
                     Key_escape, " Power Down mode has been set. Do Reset Hardware AltH or press ESC"},
        Question_row{"power_down_alt_h", Prompt_kind::Power_down, {Key_alt_h}, Key_alt_h,
                     " Power Down mode has been set."},
        Question_row{"printer_any_key", Prompt_kind::Printer_not_ready, {'q'}, 'q',
                     " Printer not ready. Press any key ..."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Host_report, ReturnDuringAGoPreparesTheWatchLayout) {
    // Zero stands for a run that goes on after the report. Return then continues it, and the PC
    // field at row 6, column 31 is blanked.
    sim->run.Stop_request = 0;
    term.Add_key(Key_return);
    host.Stop_or_continue(Report{"SP overflow 7F", "", Report_kind::Plain, false});
    EXPECT_EQ(Text(6, 31, 4), "    ");  // registers blanked for the run screen
}

TEST_F(Host_report, PanelsAreRefreshedFirstWhenAsked) {
    // PC is changed directly in the machine, so the screen can show 1234 only if the report
    // redraws the panels before it asks. The last field of the report requests this.
    sim->m.PC = 0x1234;
    term.Add_key(Key_return);
    // With 0 here, Return would prepare the run layout, which blanks the same PC field, as the
    // test above shows.
    sim->run.Stop_request = 1;
    host.Stop_or_continue(Report{"Illegal Instruction. ", "", Report_kind::Plain, true});
    EXPECT_EQ(Shown(6, 31, 4), "1234");
}

TEST_F(Host_report, QueuedEscAnswersWithoutAskingAndStaysQueued) {
    Push_key(ui, Key_escape);
    // An arbitrary cursor position. It must be unchanged at the end, since a report answered from
    // the queue has no prompt to place the cursor for.
    ui.screen.cursor_row = 9;
    ui.screen.cursor_column = 44;
    // The terminal has no keys: a prompt would end the test with Input_exhausted.
    const Report report{"CODE Address 8000 undefined", "", Report_kind::Queued, false};
    EXPECT_TRUE(host.Stop_or_continue(report));
    EXPECT_TRUE(host.Stop_or_continue(report));  // the next one stops at once too
    ASSERT_FALSE(Key_queue_empty(ui));
    EXPECT_EQ(Pop_key(ui), Key_escape);
    EXPECT_TRUE(Key_queue_empty(ui));
    EXPECT_EQ(ui.screen.cursor_row, 9);
    EXPECT_EQ(ui.screen.cursor_column, 44);
}

TEST_F(Host_report, QueuedOtherKeyContinuesAndAnEscAnswerIsQueued) {
    Push_key(ui, Key_return);
    const Report report{"XDATA Address 0100 undefined", "", Report_kind::Queued, false};
    // A queued key other than ESC is used up by the report it answers. A queued ESC stays, so that
    // the reports after it stop too.
    EXPECT_FALSE(host.Stop_or_continue(report));
    EXPECT_TRUE(Key_queue_empty(ui));
    term.Add_key(Key_escape);  // now asked, and answered with ESC
    EXPECT_TRUE(host.Stop_or_continue(report));
    ASSERT_FALSE(Key_queue_empty(ui));
    EXPECT_EQ(Pop_key(ui), Key_escape);
}

TEST_F(Host_report, TheReportsEscIsDroppedWhenTheOperationEnds) {
    const Report report{"XDATA Address 0100 undef.", "", Report_kind::Queued, false};
    term.Add_key(Key_escape);
    EXPECT_TRUE(host.Stop_or_continue(report));
    // An ESC typed at a queued report ends up in the key queue, exactly once, where later reports
    // of the same operation find it.
    ASSERT_EQ(ui.keys.Key_queue, std::vector<int>{Key_escape});
    host.Drop_report_escape();
    EXPECT_TRUE(Key_queue_empty(ui));
    // A key queued since belongs to someone else: nothing is dropped.
    term.Add_key(Key_escape);
    EXPECT_TRUE(host.Stop_or_continue(report));
    // The queue is now ESC, X. The ESC is no longer the last key, so Drop_report_escape must leave
    // both in place and in order.
    Push_key(ui, 'X');
    host.Drop_report_escape();
    EXPECT_EQ(ui.keys.Key_queue, (std::vector<int>{Key_escape, 'X'}));
}

TEST_F(Host_report, SpeedFieldDrawsTheFactorInTheFrame) {
    host.Speed_field_reset();
    // The number is right-aligned in at least two columns, so 7 becomes " 7". Column 5 behind it
    // and column 15 keep the frame character.
    host.Speed_field_show(7);
    EXPECT_EQ(Text(24, 3, 2), " 7");
    EXPECT_EQ(ui.screen.At(24, 5).ch, 196);
    EXPECT_EQ(ui.screen.At(24, 15).ch, 196);
    host.Speed_field_clear_tail();
    EXPECT_EQ(Text(24, 3, 2), " 7");
    // Clearing the tail left the number standing; the reset is what replaces it with the frame.
    host.Speed_field_reset();
    EXPECT_EQ(ui.screen.At(24, 3).ch, 196);
}

// ---- Options texts ----

struct Text_row {
    const char* name;
    long double mhz;
    const char* text;
};

class Frequency_text_row : public testing::TestWithParam<Text_row> {};

// A whole number keeps its point, so 12.0 gives "12.", while 11.0592 keeps its four decimals.
TEST_P(Frequency_text_row, KeepsThePointAndDropsTrailingZeros) {
    EXPECT_EQ(Frequency_text(GetParam().mhz), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Rows, Frequency_text_row,
                         testing::Values(Text_row{"twelve", 12.0L, "12."},
                                         Text_row{"baud_crystal", 11.0592L, "11.0592"},
                                         Text_row{"lowest", 1.2L, "1.2"},
                                         Text_row{"highest", 40.0L, "40."}),
                         [](const auto& info) { return std::string(info.param.name); });

// For texts that are refused, value is a filler that is not compared.
struct Real_row {
    const char* name;
    const char* text;
    bool ok;
    long double value;
};

class Real_text : public testing::TestWithParam<Real_row> {};

TEST_P(Real_text, IsANumberOnlyWhenWhollyOne) {
    const auto value = Parse_real(GetParam().text);
    ASSERT_EQ(value.has_value(), GetParam().ok);
    if (value) {
        // The comparison is exact and in long double. Where that type is wider than double,
        // parsing 11.0592 through a double would give a slightly different number and fail.
        EXPECT_EQ(*value, GetParam().value);
    }
}

// The refused rows include texts that the C function strtold takes as numbers, 0X10 and INF, and
// others of which it would read just the start, such as 12A, 1E and "1,2".
INSTANTIATE_TEST_SUITE_P(
    Rows, Real_text,
    testing::Values(Real_row{"integer", "12", true, 12.0L}, Real_row{"point", "12.", true, 12.0L},
                    Real_row{"fraction", "11.0592", true, 11.0592L},
                    Real_row{"leading_point", ".5", true, 0.5L},
                    Real_row{"exponent", "1.2E1", true, 12.0L},
                    Real_row{"signed", "+3", true, 3.0L},
                    Real_row{"letter", "12A", false, 0}, Real_row{"empty", "", false, 0},
                    Real_row{"lone_point", ".", false, 0}, Real_row{"bare_exponent", "1E", false, 0},
                    Real_row{"comma", "1,2", false, 0}, Real_row{"hex", "0X10", false, 0},
                    Real_row{"infinity", "INF", false, 0},
                    Real_row{"trailing_blank", "12 ", false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Options_text, PeriodAndRangeTexts) {
    EXPECT_EQ(Period_text(1e-6L), "Period Tcy=1.0000 usec");
    // A machine cycle takes 12 clock periods, so 24 MHz gives 12 / 24e6 s = 0.5 usec.
    EXPECT_EQ(Period_text(12.0L / 24e6L), "Period Tcy=0.5000 usec");
    // The limits are printed with one decimal, so 40 appears as 40.0 here and not as the "40." of
    // Frequency_text.
    EXPECT_EQ(Frequency_range_text(1.2L, 40.0L), "  Range error, available  1.2 MHz to 40.0 MHz ");
}

}  // namespace
}  // namespace tavro
