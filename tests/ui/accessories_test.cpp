#include "ui/accessories.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "screen_test_support.h"
#include "ui/action_test_support.h"
#include "ui/keyboard.h"
#include "ui/state_display.h"
#include "ui/windows.h"

namespace tavro {
namespace {

namespace fs = std::filesystem;

// Runs the test inside a fresh directory: the hardcopy goes to the current one.
class Hardcopy : public ::testing::Test, public test::Ui_fixture {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("tavro_hardcopy_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        old_ = fs::current_path();
        fs::current_path(dir_);
        Draw_first_screen(*ui);
        ui->screen.Put_text(25, 1, "hint line", 0x70);
        before_ = ui->screen;
    }
    void TearDown() override {
        fs::current_path(old_);
        fs::remove_all(dir_);
    }
    std::string Read(const std::string& name) {
        std::ifstream in(dir_ / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::size_t File_count() {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
    }

    fs::path dir_, old_;
    Text_screen before_;
};

TEST(Hardcopy_text, RecordsEndInCrLfAndTheFileInCtrlZ) {
    Text_screen screen;
    screen.Clear(0x1E);
    screen.Put_text(1, 1, "top", 0x07);
    screen.Put_text(25, 78, "end", 0x07);
    screen.At(2, 1).ch = 196;  // code page 437 bytes are written as they are
    const std::string text = Hardcopy_text(screen);
    ASSERT_EQ(text.size(), 25u * 82u + 3u);
    EXPECT_EQ(text.substr(0, 3), "top");
    EXPECT_EQ(text.substr(80, 2), "\r\n");
    EXPECT_EQ(static_cast<unsigned char>(text[82]), 196u);
    EXPECT_EQ(text.substr(24 * 82 + 77, 3), "end");
    EXPECT_EQ(text.substr(25 * 82 - 2), "\r\n\x1A\r\n");
}

TEST_F(Hardcopy, EnterAtOnceWritesTheDefaultFileOfTheScreenBefore) {
    terminal.Add_key(Key_return);
    Screen_hardcopy(*ui);
    EXPECT_EQ(Read("TavScrn.txt"), Hardcopy_text(before_));
    EXPECT_TRUE(ui->screen.cells == before_.cells);  // the prompt is gone
    EXPECT_TRUE(ui->screen.Cursor_hidden());
}

TEST_F(Hardcopy, NameEndsAtTheFirstSpace) {
    terminal.Add_text("A B");
    terminal.Add_key(Key_return);
    Screen_hardcopy(*ui);
    EXPECT_EQ(Read("A"), Hardcopy_text(before_));
    EXPECT_EQ(File_count(), 1u);
}

TEST_F(Hardcopy, BackspaceAndLeftTakeCharactersBack) {
    terminal.Add_text("XY");
    terminal.Add_key(Key_backspace);
    terminal.Add_key(Key_left);
    terminal.Add_key(Key_left);  // nothing left to take: a beep
    terminal.Add_text("OK.TXT");
    terminal.Add_key(Key_return);
    Screen_hardcopy(*ui);
    EXPECT_EQ(Read("OK.TXT"), Hardcopy_text(before_));
    EXPECT_EQ(terminal.Beeps(), 1);
}

TEST_F(Hardcopy, TheThirtyFirstCharacterIsRefusedWithABeep) {
    const std::string thirty(30, 'N');
    terminal.Add_text(thirty + "Q");
    terminal.Add_key(Key_return);
    Screen_hardcopy(*ui);
    EXPECT_EQ(terminal.Beeps(), 1);
    EXPECT_EQ(Read(thirty), Hardcopy_text(before_));
}

TEST_F(Hardcopy, KeysOutsideTheInputSetBeep) {
    terminal.Add_key('"');
    terminal.Add_key(Key_F1);
    terminal.Add_text("Z");
    terminal.Add_key(Key_return);
    Screen_hardcopy(*ui);
    EXPECT_EQ(terminal.Beeps(), 2);
    EXPECT_EQ(Read("Z"), Hardcopy_text(before_));
}

TEST_F(Hardcopy, EscLeavesThePromptWithoutWriting) {
    terminal.Add_text("GONE");
    terminal.Add_key(Key_escape);
    Screen_hardcopy(*ui);
    EXPECT_EQ(File_count(), 0u);
    EXPECT_TRUE(ui->screen.cells == before_.cells);
    EXPECT_FALSE(terminal.Input_left());
}

TEST_F(Hardcopy, AFileThatCannotBeWrittenAsksAgain) {
    terminal.Add_text("NODIR/X");
    terminal.Add_key(Key_return);
    terminal.Add_text("SECOND");
    terminal.Add_key(Key_return);
    Screen_hardcopy(*ui);
    EXPECT_EQ(Read("SECOND"), Hardcopy_text(before_));
    EXPECT_EQ(File_count(), 1u);
    EXPECT_FALSE(terminal.Input_left());
}

TEST_F(Hardcopy, PromptShowsTheNameWhileTyping) {
    // Row 25 as it is each time the prompt asks for a key.
    struct Watching_terminal : Headless_terminal {
        std::vector<std::string> rows;
        Input_event Wait_event(const Text_screen& s) override {
            rows.push_back(test::Text_at(s, 25, 1, 32));
            return Headless_terminal::Wait_event(s);
        }
    } watching;
    Ui other(*sim, watching);
    other.screen = ui->screen;
    watching.Add_text("AB");
    watching.Add_key(Key_escape);
    Screen_hardcopy(other);
    ASSERT_EQ(watching.rows.size(), 3u);
    EXPECT_EQ(watching.rows[0], "  File name for hardcopy :      ");
    EXPECT_EQ(watching.rows[2], "  File name for hardcopy :  AB  ");
    EXPECT_EQ(other.screen.At(25, 29).attr, other.screen.At(25, 80).attr);
}

TEST_F(Hardcopy, AltUFromTheMenuSystemWritesTheScreenAndGivesSpace) {
    Reset_window_stack(*ui);
    Open_window(*ui, Window_id::File_menu);
    const Text_screen with_menu = ui->screen;
    terminal.Add_key(Key_alt_u);
    terminal.Add_key(Key_return);
    EXPECT_EQ(Next_menu_key(*ui), Key_space);
    EXPECT_EQ(Read("TavScrn.txt"), Hardcopy_text(with_menu));
    EXPECT_TRUE(ui->screen.cells == with_menu.cells);  // the menu stays as it was
    EXPECT_EQ(Window_depth(*ui), 2);
}

class Information : public ::testing::Test, public test::Ui_fixture {};

TEST_F(Information, ShowsTheVersionLineAndTenLinesInTheWindow) {
    Draw_first_screen(*ui);
    Reset_window_stack(*ui);
    const Text_screen before = ui->screen;
    ui->Message_text = "left over";
    Information_window(*ui);
    EXPECT_EQ(ui->Message_text, "");
    EXPECT_EQ(Window_depth(*ui), 2);
    EXPECT_EQ(test::Text_at(ui->screen, 9, 16, 51),
              "       TAVRO.EXE,  Version 4.6   1990-1996         ");
    EXPECT_EQ(test::Text_at(ui->screen, 12, 16, 50), " " + std::string(49, '-'));
    EXPECT_EQ(test::Text_at(ui->screen, 17, 16, 50), std::string(50, ' '));
    for (int row = 9; row <= 19; ++row)
        EXPECT_EQ(ui->screen.At(row, 16).attr, 0x70) << "row " << row;
    // The eleventh line is the last row of the window: nothing scrolled away.
    EXPECT_EQ(test::Text_at(ui->screen, 19, 16, 50),
              "   results that matter on the real hardware.      ");
    EXPECT_EQ(ui->screen.At(8, 15).ch, 201);   // double frame
    EXPECT_EQ(ui->screen.At(20, 67).ch, 188);
    Close_window(*ui);
    EXPECT_TRUE(ui->screen.cells == before.cells);
}

TEST_F(Information, EscClosesItThroughTheMenuSystem) {
    Reset_window_stack(*ui);
    Information_window(*ui);
    terminal.Add_key('X');  // ignored by an information window
    terminal.Add_key(Key_escape);
    terminal.Add_key('F');  // then the bar takes F and opens nothing itself
    EXPECT_EQ(Select_action(*ui), Action::File_menu);
    EXPECT_EQ(Window_depth(*ui), 1);
}

}  // namespace
}  // namespace tavro
