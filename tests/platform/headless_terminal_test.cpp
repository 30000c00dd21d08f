/*
 * Feeds Headless_terminal a queue of keys, clicks and dump requests and checks what the program
 * under test would see. Wait_event and Poll_key take the queue from the front, and a dump request
 * reached on the way is written from the screen handed to that same call. The tests therefore
 * compare the files with Dump_text and Dump_attributes of that screen. Once the input is used up,
 * a call yields an event of kind None, or throws Input_exhausted when that setting is on and
 * polling has gone on long enough.
 */
#include "platform/headless_terminal.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/screen_dump.h"

namespace tavro {
namespace {

namespace fs = std::filesystem;

std::string Read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class HeadlessTerminal : public testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep tests that run at the same time out of each
        // other's files.
        dir = fs::temp_directory_path() /
              ("tavro_headless_" + std::to_string(::getpid()) + "_" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        // A killed run may have left a directory with the same process id behind, and an old dump
        // in it would satisfy the exists checks.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    Script_item Dump(Script_item::Kind kind, const std::string& name) {
        Script_item item;
        item.kind = kind;
        item.path = (dir / name).string();
        return item;
    }
    fs::path dir;
};

TEST_F(HeadlessTerminal, DumpIsTakenWhenTheProgramNextAsks) {
    Headless_terminal term;
    term.Add_key('A');
    term.Add_items({Dump(Script_item::Dump, "s.txt"), Dump(Script_item::Dump_attr, "a.txt")});
    term.Add_key('B');
    Text_screen screen;
    screen.Clear(0x07);
    EXPECT_EQ(term.Wait_event(screen).key, 'A');
    // The first wait returns 'A' and stops there, so the dumps queued behind it must still be
    // untouched.
    EXPECT_FALSE(fs::exists(dir / "s.txt"));
    screen.Put_text(2, 3, "after A", 0x4F);  // drawn while handling A
    EXPECT_EQ(term.Wait_event(screen).key, 'B');
    EXPECT_EQ(Read_file(dir / "s.txt"), Dump_text(screen));
    EXPECT_EQ(Read_file(dir / "a.txt"), Dump_attributes(screen));
    // Text put at column 3 leaves columns 1 and 2 blank, hence the two blanks before the word.
    EXPECT_NE(Read_file(dir / "s.txt").find("  after A"), std::string::npos);
}

TEST_F(HeadlessTerminal, TrailingDumpThenInputEnds) {
    Headless_terminal term;
    term.Add_key('A');
    term.Add_items({Dump(Script_item::Dump, "end.txt")});
    Text_screen screen;
    screen.Clear(0x17);
    term.Wait_event(screen);
    // A dump is still queued here, yet it does not count as input; the next wait writes it and
    // then reports None.
    EXPECT_FALSE(term.Input_left());
    EXPECT_EQ(term.Wait_event(screen).kind, Input_event::None);
    EXPECT_EQ(Read_file(dir / "end.txt"), Dump_text(screen));
}

TEST_F(HeadlessTerminal, UnwritableDumpIsReported) {
    Headless_terminal term;
    // The parent directories do not exist, so opening the file fails; the failure is collected in
    // Dump_errors instead of ending the wait.
    term.Add_items({Dump(Script_item::Dump, "no/such/dir/x.txt")});
    Text_screen screen;
    EXPECT_EQ(term.Wait_event(screen).kind, Input_event::None);
    ASSERT_EQ(term.Dump_errors().size(), 1u);
    EXPECT_NE(term.Dump_errors()[0].find("x.txt"), std::string::npos);
}

TEST_F(HeadlessTerminal, PollTakesKeysNotClicks) {
    Headless_terminal term;
    term.Set_poll_patience(0);
    term.Add_key('1');
    term.Add_click(3, 4);
    Text_screen screen;
    EXPECT_TRUE(term.Key_waiting());
    EXPECT_EQ(term.Poll_key(screen).key, '1');
    // A click is now at the front. Polling neither returns it nor throws it away, so the later
    // Wait_event still gets it.
    EXPECT_FALSE(term.Key_waiting());
    EXPECT_EQ(term.Poll_key(screen).kind, Input_event::None);
    Input_event click = term.Wait_event(screen);
    EXPECT_EQ(click.kind, Input_event::Click);
    EXPECT_EQ(click.row, 3);
    EXPECT_EQ(click.column, 4);
}

TEST_F(HeadlessTerminal, ScriptRunPolledDryEndsTheProgramWithItsDumps) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("tavro_dry_" + std::to_string(::getpid()) + ".txt");
    Script_item dump;
    dump.kind = Script_item::Dump;
    dump.path = path.string();
    Headless_terminal term({dump});
    term.End_runs_when_input_ends(true);
    // With a patience of 3 the first two dry polls return None and the third throws; the dump must
    // be on disk by then.
    term.Set_poll_patience(3);
    Text_screen screen;
    screen.Put_text(1, 1, "running", 0x07);
    EXPECT_EQ(term.Poll_key(screen).kind, Input_event::None);
    EXPECT_EQ(term.Poll_key(screen).kind, Input_event::None);
    EXPECT_THROW(term.Poll_key(screen), Input_exhausted);
    EXPECT_TRUE(std::filesystem::exists(path));
    std::filesystem::remove(path);

    // Without the script setting a dry poll only says that nothing is typed.
    Headless_terminal plain;
    plain.Set_poll_patience(0);
    EXPECT_EQ(plain.Poll_key(screen).kind, Input_event::None);
}

}  // namespace
}  // namespace tavro
