#include <gtest/gtest.h>

#include "ui/field_dialog.h"
#include "ui/window_test_support.h"
#include "ui/windows.h"

namespace tavro {
namespace {

using test::Window_ui_fixture;

// ---- Fixed areas of the main screen, with only the menu bar open.

struct Area_case {
    const char* name;
    int row, column;
    bool wide;
    int key;
    std::vector<int> queued;
    int beeps;
};

class Screen_area_click : public ::testing::TestWithParam<Area_case>, public Window_ui_fixture {};

TEST_P(Screen_area_click, GivesTheKeyOrSequence) {
    const Area_case& c = GetParam();
    Reset_window_stack(ui);
    ui.layout.Mem_ascii_print = c.wide ? 1 : 0;
    Click(c.row, c.column);
    EXPECT_EQ(Read_key(ui), c.key);
    EXPECT_EQ(Queue(), c.queued);
    EXPECT_EQ(Beeps(), c.beeps);
}

constexpr int Esc = Key_escape, F10 = Key_F10, Enter = Key_return;

INSTANTIATE_TEST_SUITE_P(
    MainScreen, Screen_area_click,
    ::testing::Values(
        Area_case{"Level", 3, 20, true, Key_alt_t, {}, 0},
        Area_case{"CodeList", 10, 5, true, Esc, {F10, 'R', Enter}, 0},
        Area_case{"CodeListTop", 4, 29, true, Esc, {F10, 'R', Enter}, 0},
        Area_case{"Nesting", 16, 12, true, Esc, {F10, 'O', 'N'}, 0},
        Area_case{"GoMode", 18, 1, true, Esc, {F10, 'B', 'G'}, 0},
        Area_case{"TraceMode", 19, 29, true, Esc, {F10, 'B', 'T'}, 0},
        Area_case{"BreakRegisters", 20, 14, true, Key_alt_b, {}, 0},
        Area_case{"ConditionRegisters", 20, 15, true, Key_alt_c, {}, 0},
        Area_case{"ExecutionTime", 3, 50, true, Esc, {F10, 'O', 'T'}, 0},
        Area_case{"Registers", 5, 40, true, Key_alt_r, {}, 0},
        Area_case{"Psw", 9, 62, true, Key_alt_w, {}, 0},
        Area_case{"SfrPanel", 2, 63, true, Esc, {F10, 'M', 'C'}, 0},
        Area_case{"WideMemory1", 10, 30, true, Key_alt_1, {}, 0},
        Area_case{"WideMemory1Ascii", 15, 75, true, Key_alt_1, {}, 0},
        Area_case{"WideMemory2", 17, 70, true, Key_alt_2, {}, 0},
        Area_case{"WideMemory3", 24, 80, true, Key_alt_3, {}, 0},
        Area_case{"NarrowMemory2", 17, 62, false, Key_alt_2, {}, 0},
        Area_case{"NarrowDetailPanel", 17, 70, false, Esc, {F10, 'M', 'C'}, 0},
        Area_case{"NarrowDetailBottom", 24, 63, false, Esc, {F10, 'M', 'C'}, 0},
        Area_case{"NothingBelowTheStatusRows", 22, 10, true, 0, {}, 1},
        Area_case{"MessageLineLabel", 25, 4, true, Key_left, {}, 0},
        Area_case{"MessageLineGap", 25, 79, true, 0, {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Clicks with windows open.

class Click_map : public ::testing::Test, public Window_ui_fixture {
protected:
    void SetUp() override { Reset_window_stack(ui); }
    int Click_read(int row, int column, int button = 1) {
        Click(row, column, button);
        return Read_key(ui);
    }
};

TEST_F(Click_map, RightAndMiddleButtonsGiveEscapeWithoutMapping) {
    EXPECT_EQ(Click_read(5, 40, 3), Key_escape);
    EXPECT_EQ(Click_read(1, 20, 2), Key_escape);
    EXPECT_TRUE(Key_queue_empty(ui));
}

TEST_F(Click_map, KeystrokeEnterIsNotAClick) {
    Keys({Key_return});
    EXPECT_EQ(Read_key(ui), Key_return);
    EXPECT_TRUE(Key_queue_empty(ui));
}

TEST_F(Click_map, MenuBarOnTopSelectsOrOpens) {
    EXPECT_EQ(Click_read(1, 5), Key_return);      // on the selected File item
    EXPECT_EQ(Click_read(1, 15), Key_return);     // the gap after it still belongs to it
    EXPECT_EQ(Click_read(1, 20), 0);              // Memory becomes selected
    EXPECT_EQ(Top_window(ui).record.menu.selection, 2);
    EXPECT_EQ(Attrs(1, 17, 18), "4F 4F");
    EXPECT_EQ(Click_read(1, 79), 0);              // right of the last item
    EXPECT_EQ(Top_window(ui).record.menu.selection, 2);
    EXPECT_TRUE(Key_queue_empty(ui));
}

TEST_F(Click_map, RowOneWithAPullDownOpenClosesItAndOpensTheOther) {
    Keys({Key_return});
    ASSERT_EQ(Select_action(ui), Action::File_menu);
    Open_window(ui, Window_id::File_menu);
    Click(1, 20);
    EXPECT_EQ(Select_action(ui), Action::Memory_menu);
    EXPECT_EQ(Window_depth(ui), 1);
    EXPECT_EQ(Top_window(ui).record.menu.selection, 2);
    Open_window(ui, Window_id::Memory_menu);
    EXPECT_EQ(Click_read(1, 79), 0);  // no eighth item
    EXPECT_TRUE(Key_queue_empty(ui));
}

TEST_F(Click_map, PullDownRows) {
    Open_window(ui, Window_id::File_menu);
    EXPECT_EQ(Click_read(3, 8), Key_return);  // the selected Load row
    EXPECT_EQ(Click_read(6, 4), 0);           // Store
    EXPECT_EQ(Top_window(ui).record.menu.selection, 4);
    EXPECT_EQ(Click_read(6, 15), Key_return);  // its border cell is on the row
    EXPECT_EQ(Click_read(2, 8), 0);            // top border
    EXPECT_EQ(Click_read(12, 8), 0);           // bottom border
    EXPECT_EQ(Top_window(ui).record.menu.selection, 4);
}

TEST_F(Click_map, AMenuItemClickTwiceChoosesIt) {
    Open_window(ui, Window_id::Break_menu);
    Click(6, 35);  // "Go mode" row: selects
    Click(6, 35);  // again: Enter
    EXPECT_EQ(Select_action(ui), Action::Go_mode);
}

TEST_F(Click_map, TextWindowHighlightedCharacterAnswers) {
    Open_window(ui, Window_id::File_menu);
    Open_window(ui, Window_id::Information_box, " Are you sure to quit ? ($Y/[$N])  ");
    EXPECT_EQ(Click_read(17, 38), 'Y');
    EXPECT_EQ(Click_read(17, 41), 'N');
    EXPECT_EQ(Click_read(17, 20), Key_return);
    EXPECT_EQ(Click_read(16, 12), Key_return);  // the frame belongs to the window
    EXPECT_EQ(Click_read(5, 5), 0);             // inside the File box below
    EXPECT_EQ(Beeps(), 0);
    EXPECT_EQ(Click_read(22, 10), 0);           // anywhere else beeps
    EXPECT_EQ(Beeps(), 1);
}

TEST_F(Click_map, MessageLineLabelOfAPrompt) {
    ui.messages.Hot_spots = {{9, 11, Key_escape}, {22, 27, Key_return}};
    EXPECT_EQ(Click_read(25, 10), Key_escape);
    EXPECT_EQ(Click_read(25, 27), Key_return);
    EXPECT_EQ(Click_read(25, 15), 0);
}

TEST_F(Click_map, RegistersPanelOpensTheRegistersDialogThroughTheMenu) {
    Click(5, 40);
    // ESC and F10 do nothing on the bar; M opens Memory
    EXPECT_EQ(Select_action(ui), Action::Memory_menu);
    Open_window(ui, Window_id::Memory_menu);
    EXPECT_EQ(Select_action(ui), Action::Registers);
}

// ---- Clicks in field dialogs.

class Dialog_click_fixture : public Click_map {
protected:
    Dialog_fields& D() { return Top_window(ui).record.dialog; }
    void Field(int row, int first, int last) {
        for (int c = first; c <= last; ++c) ui.screen.At(row, c).attr = D().Field_attribute;
    }
};

TEST_F(Dialog_click_fixture, CellDialogClickMovesTheCursor) {
    Open_window(ui, Window_id::Memory_window_1, "");
    Field(13, 31, 62);
    EXPECT_EQ(Click_read(13, 31), Key_return);  // the cursor cell: click sound
    EXPECT_EQ(Beeps(), 1);
    EXPECT_EQ(Click_read(13, 40), 0);
    EXPECT_EQ(D().cursor_column, 40);
    EXPECT_EQ(ui.screen.At(13, 40).attr, 0x4F);
    EXPECT_EQ(ui.screen.At(13, 31).attr, 0x7F);
    EXPECT_EQ(Click_read(14, 45), Key_return);  // below a field: the up neighbour
    EXPECT_EQ(D().cursor_row, 13);
    EXPECT_EQ(D().cursor_column, 45);
    EXPECT_EQ(Click_read(11, 70), 0);  // no neighbour field
    EXPECT_EQ(Beeps(), 2);
}

TEST_F(Dialog_click_fixture, CellDialogNeighbourOrder) {
    Open_window(ui, Window_id::Memory_window_1, "");
    Field(14, 39, 39);  // down-left of (13, 40)
    Field(12, 41, 41);  // up-right
    EXPECT_EQ(Click_read(13, 40), Key_return);
    EXPECT_EQ(D().cursor_row, 12);
    EXPECT_EQ(D().cursor_column, 41);
}

TEST_F(Dialog_click_fixture, SfrPanelFieldClickTypesX) {
    Open_window(ui, Window_id::Sfr_dialog, "");
    Field(5, 69, 70);
    EXPECT_EQ(Click_read(5, 70), 'X');
    EXPECT_EQ(D().cursor_row, 5);
    EXPECT_EQ(D().cursor_column, 70);
}

TEST_F(Dialog_click_fixture, FormClickSelectsTheWholeField) {
    Open_window(ui, Window_id::Tcon_dialog, "");
    Field(9, 24, 27);
    Field(12, 30, 35);
    D().cursor_row = 9;
    D().cursor_column = 24;
    Enter_field(ui);
    EXPECT_EQ(Click_read(12, 33), 0);
    EXPECT_EQ(D().cursor_row, 12);
    EXPECT_EQ(D().cursor_column, 30);
    EXPECT_EQ(Attrs(12, 30, 35), "4F 4F 4F 4F 4F 4F");
    EXPECT_EQ(Attrs(9, 24, 27), "7F 7F 7F 7F");
    EXPECT_EQ(ui.screen.cursor_row, 12);
    EXPECT_EQ(ui.screen.cursor_column, 30);
    EXPECT_EQ(Click_read(12, 32), Key_return);  // on the lit field
    EXPECT_EQ(Click_read(15, 50), 0);           // elsewhere: click sound
    EXPECT_EQ(Beeps(), 1);
}

TEST_F(Dialog_click_fixture, VerifyLetterClickAnswers) {
    ui.Message_text = "  Overwrite or append ($O/$A) ? ";
    Open_window(ui, Window_id::Save_verify);
    const int o_column = 22 + static_cast<int>(std::string("  Overwrite or append (").size());
    EXPECT_EQ(Click_read(12, o_column), 'O');
    EXPECT_EQ(Click_read(12, o_column + 2), 'A');
    Click(12, o_column + 2);
    EXPECT_EQ(Select_action(ui), Action::Save_verify_typed);
    EXPECT_EQ(ui.windows.Dialog_key, 'A');
}

}  // namespace
}  // namespace tavro
