/*
 * Exercises dialogs whose cursor finds its way by screen attributes: a cell counts as a field
 * while it carries Field_attribute, and the cursor lights it with Cursor_attribute. The tests open
 * a window, paint fields by hand, then move the cursor directly or queue keys and let
 * Select_action turn them into actions. Three cursor styles appear: single cells (0), owner-moved
 * (1) and whole fields (2). Parameter tables then pin the keys, geometry, hint texts and start-up
 * attributes of the window descriptions. A window must be open before painting, since the helpers
 * read attributes and limits from the top window's record.
 */
#include "ui/field_dialog.h"

#include <gtest/gtest.h>

#include "ui/window_test_support.h"
#include "ui/windows.h"

namespace tavro {
namespace {

using test::Window_ui_fixture;

// Shared helpers for the unparameterised tests. They act on whichever window is on top when they
// are called, so opening or closing a window between two calls changes what they paint and report.
class Dialog_fixture : public ::testing::Test, public Window_ui_fixture {
protected:
    void SetUp() override { Reset_window_stack(ui); }

    // Returns a reference into the open window's own record, not into the description table. A
    // change made here reaches the description only when the window is closed.
    Dialog_fields& D() { return Top_window(ui).record.dialog; }
    void Paint(int row, int first, int last, std::uint8_t attr) {
        for (int c = first; c <= last; ++c) ui.screen.At(row, c).attr = attr;
    }
    void Field(int row, int first, int last) { Paint(row, first, last, D().Field_attribute); }
    // Takes away all fields in the area, both limits included. The cursor cell loses its light
    // too, so a test that needs a lit cursor has to set it again afterwards.
    void Clear_area() {
        for (int r = D().area_top; r <= D().area_bottom; ++r)
            Paint(r, D().area_left, D().area_right, D().normal_attribute);
    }
    Cell_position Cursor() { return {D().cursor_row, D().cursor_column}; }
    // Changes the recorded position only and paints nothing. Enter_field has to follow before the
    // screen shows the cursor.
    void Put_cursor(int row, int column) {
        D().cursor_row = row;
        D().cursor_column = column;
    }
};

// ---- Cell cursor (style 0) over a memory window grid.

class Cell_cursor : public Dialog_fixture {
protected:
    // The area is cleared after opening so that only cells painted by the test itself count as
    // fields.
    void SetUp() override {
        Dialog_fixture::SetUp();
        Open_window(ui, Window_id::Memory_window_1, "");
        Clear_area();
    }
    // Makes rows 13 to 15, columns 31 to 62, into fields: 3 rows of 32 cells. Row 12 is inside the
    // window's area but stays unpainted, so the cursor must pass over it. Set_cell_cursor comes
    // last, because painting the fields afterwards would wipe out the light on (13, 31).
    void Grid() {
        for (int r = 13; r <= 15; ++r) Field(r, 31, 62);
        Set_cell_cursor(ui, {13, 31});
    }
    Cell_position Move(int key) {
        Move_cell_cursor(ui, key);
        return Cursor();
    }
};

// Right and Left run through the fields as one line of cells. The step from (15, 62) goes past the
// end of the area, and row 12 has no fields, so the next cell is (13, 31) and not (12, 31). The
// cell left behind must get Field_attribute back (0x7F); otherwise later searches would no longer
// recognise it as a field.
TEST_F(Cell_cursor, RightAtTheRowEndContinuesOnTheNextRowAndWraps) {
    Grid();
    Set_cell_cursor(ui, {13, 62});
    EXPECT_EQ(Move(Key_right), (Cell_position{14, 31}));
    EXPECT_EQ(ui.screen.At(13, 62).attr, 0x7F);
    EXPECT_EQ(ui.screen.At(14, 31).attr, 0x4F);
    Set_cell_cursor(ui, {15, 62});
    EXPECT_EQ(Move(Key_right), (Cell_position{13, 31}));
    EXPECT_EQ(Move(Key_left), (Cell_position{15, 62}));
    EXPECT_EQ(Move(Key_left), (Cell_position{15, 61}));
}

TEST_F(Cell_cursor, HomeAndEndTakeTheCornersOrTheNearestField) {
    Grid();
    EXPECT_EQ(Move(Key_end), (Cell_position{15, 62}));
    // (12, 31) is a header cell, not a field: Home searches forward from it.
    EXPECT_EQ(Move(Key_home), (Cell_position{13, 31}));
    // With the corner itself a field, Home takes it and does not search on to (13, 31).
    Field(12, 31, 31);
    EXPECT_EQ(Move(Key_home), (Cell_position{12, 31}));
    // Columns 60 to 62 of the last row stop being fields, so End has to search backward from the
    // corner (15, 62) and stops at the first field it meets, (15, 59).
    Paint(15, 60, 62, 0x70);
    EXPECT_EQ(Move(Key_end), (Cell_position{15, 59}));
}

// One vertical move on an otherwise empty area: the cursor's cell, the field cells around it, the
// key, and the cell where the cursor must end.
struct Vertical_case {
    const char* name;
    Cell_position cursor;
    // Cells given Field_attribute. The cursor's own cell is not listed, because it is painted
    // separately with Cursor_attribute.
    std::vector<Cell_position> fields;
    int key;
    Cell_position expected;
};

// Mixes in Window_ui_fixture directly instead of deriving from Dialog_fixture: TestWithParam
// already contains ::testing::Test, and a second copy of that base would make its members
// ambiguous. The set-up therefore stands in the test body.
class Cell_cursor_vertical : public ::testing::TestWithParam<Vertical_case>, public Window_ui_fixture {};

TEST_P(Cell_cursor_vertical, NearestColumnFirstThenWrappedRowsThenTheRow) {
    const Vertical_case& c = GetParam();
    Reset_window_stack(ui);
    Open_window(ui, Window_id::Memory_window_1, "");
    // A reference, so the checks after the move read the new cursor position from the same record.
    Dialog_fields& d = Top_window(ui).record.dialog;
    for (int r = d.area_top; r <= d.area_bottom; ++r)
        for (int col = d.area_left; col <= d.area_right; ++col) ui.screen.At(r, col).attr = 0x70;
    // The fields go on after the area is blanked, and the cursor cell after the fields. Any other
    // order would let a later step paint over an earlier one.
    for (Cell_position f : c.fields) ui.screen.At(f.row, f.column).attr = d.Field_attribute;
    d.cursor_row = c.cursor.row;
    d.cursor_column = c.cursor.column;
    ui.screen.At(c.cursor.row, c.cursor.column).attr = d.Cursor_attribute;
    Move_cell_cursor(ui, c.key);
    EXPECT_EQ(d.cursor_row, c.expected.row);
    EXPECT_EQ(d.cursor_column, c.expected.column);
}

// Columns are tried by distance from the cursor, left before right, and a nearer column wins over
// a nearer row: from (13, 40), Down prefers (15, 40) to (14, 39), and (15, 39) to (14, 41). Within
// a column the rows wrap, so Up from the top row 12 reaches 15 before 14. In the last Up search
// with two columns, 31 is 9 away and 50 is 10 away, so (13, 31) wins. The cursor's own row comes
// last, its left side first: (13, 35) is taken although (13, 42) is nearer.
INSTANTIATE_TEST_SUITE_P(
    Cases, Cell_cursor_vertical,
    ::testing::Values(
        Vertical_case{"DownSameColumnBeatsNearerDiagonal", {13, 40}, {{15, 40}, {14, 39}},
                      Key_down, {15, 40}},
        Vertical_case{"DownLeftColumnBeforeRight", {13, 40}, {{14, 41}, {15, 39}}, Key_down,
                      {15, 39}},
        Vertical_case{"DownWrapsToRowsAbove", {13, 40}, {{12, 45}}, Key_down, {12, 45}},
        Vertical_case{"DownFallsBackToTheRowLeftFirst", {13, 40}, {{13, 35}, {13, 42}},
                      Key_down, {13, 35}},
        Vertical_case{"DownRowRightWhenNothingLeft", {13, 40}, {{13, 50}}, Key_down, {13, 50}},
        Vertical_case{"DownStaysWithoutFields", {13, 40}, {}, Key_down, {13, 40}},
        Vertical_case{"UpNearestRowInColumn", {15, 40}, {{13, 40}, {12, 40}, {14, 41}}, Key_up,
                      {13, 40}},
        Vertical_case{"UpWrapsFromTheBottom", {12, 40}, {{15, 50}, {13, 31}}, Key_up, {13, 31}},
        Vertical_case{"UpFromTopRowToBottomRowSameColumn", {12, 40}, {{14, 40}, {15, 40}},
                      Key_up, {15, 40}}),
    [](const auto& info) { return std::string(info.param.name); });

// Feeds keys through Select_action. F8, F9 and ESC only report their action and leave the window
// open, which is why the following keys still give actions of Memory_window_1.
TEST_F(Cell_cursor, SelectionOrderAndActions) {
    Grid();
    Keys({'A'});
    EXPECT_EQ(Select_action(ui), Action::Memory_window_1_typed);
    EXPECT_EQ(ui.windows.Dialog_key, 'A');
    // A move also returns the typed action, but here Select_action has already moved the cursor by
    // the time it returns.
    Keys({Key_right});
    EXPECT_EQ(Select_action(ui), Action::Memory_window_1_typed);
    EXPECT_EQ(Cursor(), (Cell_position{13, 32}));
    Keys({Key_F8});
    EXPECT_EQ(Select_action(ui), Action::Memory_window_1_f8);
    Keys({Key_F9});
    EXPECT_EQ(Select_action(ui), Action::Memory_window_1_f9);
    Keys({Key_end});
    EXPECT_EQ(Select_action(ui), Action::Memory_window_1_typed);
    EXPECT_EQ(Cursor(), (Cell_position{15, 62}));
    // One call consumes all three keys: it goes on reading after a refused key until one has an
    // action. Enter has none in this window, and 'G' is no hexadecimal digit.
    Keys({Key_return, 'G', Key_escape});  // two refused keys beep, ESC saves
    EXPECT_EQ(Select_action(ui), Action::Memory_window_1_escape);
    EXPECT_EQ(Beeps(), 2);
    Keys({Key_F10});
    EXPECT_EQ(Select_action(ui), Action::Memory_window_1_f10);
    // F10 differs from the other keys in that it also takes windows off the stack, leaving a
    // single one.
    EXPECT_EQ(Window_depth(ui), 1);
}

// Closing stores the cursor in the window's description, and the next opening starts from there.
// The window normally starts at (13, 31), so (14, 40) can only come from the stored position.
TEST_F(Cell_cursor, CursorIsWrittenBackOnClose) {
    Grid();
    Set_cell_cursor(ui, {14, 40});
    Close_window(ui);
    Open_window(ui, Window_id::Memory_window_1, "");
    EXPECT_EQ(Cursor(), (Cell_position{14, 40}));
    EXPECT_EQ(ui.screen.At(14, 40).attr, 0x4F);
}

// ---- Field cursor (style 2) over a form.

class Field_cursor : public Dialog_fixture {
protected:
    // A: row 6, 20..23; B: row 6, 58..63; C: row 9, 22..25; D: row 12, 60..62.
    void SetUp() override {
        // The dialog opens with its cursor at (9, 24), which lies inside field C. Put_cursor
        // therefore has to come before Enter_field, or C would be lit instead of A.
        Dialog_fixture::SetUp();
        Open_window(ui, Window_id::Interrupt_menu);
        Open_window(ui, Window_id::Tcon_dialog, "");
        Field(6, 20, 23);
        Field(6, 58, 63);
        Field(9, 22, 25);
        Field(12, 60, 62);
        Put_cursor(6, 20);
        Enter_field(ui);
    }
    Cell_position Move(int key) {
        Move_field_cursor(ui, key);
        return Cursor();
    }
};

// First cells of the four fields, which is where a field move leaves the cursor. D_ has its
// underscore because D is the fixture's member function inside these tests.
constexpr Cell_position A{6, 20}, B{6, 58}, C{9, 22}, D_{12, 60};

// Only the position is stored, so Enter_field must find the field's extent from the attributes
// around the cursor. The checked range is one cell wider on each side (19 and 24) to show that the
// light stops at the field's edges.
TEST_F(Field_cursor, EnterAndLeaveLightTheWholeField) {
    EXPECT_EQ(Attrs(6, 19, 24), "70 4F 4F 4F 4F 70");
    Leave_field(ui);
    EXPECT_EQ(Attrs(6, 19, 24), "70 7F 7F 7F 7F 70");
}

// Reading order goes by row, then by column: A and B share row 6, followed by C in row 9 and D in
// row 12. Each move has to restore 0x7F over the whole field it leaves, not just over the cursor
// cell.
TEST_F(Field_cursor, RightAndLeftFollowReadingOrderAndWrap) {
    EXPECT_EQ(Move(Key_right), B);
    EXPECT_EQ(Attrs(6, 20, 21), "7F 7F");
    EXPECT_EQ(Attrs(6, 58, 63), "4F 4F 4F 4F 4F 4F");
    EXPECT_EQ(Move(Key_right), C);
    EXPECT_EQ(Move(Key_right), D_);
    EXPECT_EQ(Move(Key_right), A);
    EXPECT_EQ(Move(Key_left), D_);
    EXPECT_EQ(Attrs(12, 60, 62), "4F 4F 4F");
    EXPECT_EQ(Move(Key_left), C);
    EXPECT_EQ(Move(Key_left), B);
    EXPECT_EQ(Move(Key_left), A);
}

// A covers columns 20 to 23 and C 22 to 25, so they overlap in 22 and 23. D, at 60 to 62, shares
// no column with C and is reached only once the search range grows. Down from D finds nothing
// below and starts again at the top, where B (58 to 63) overlaps and A does not.
TEST_F(Field_cursor, DownTakesTheOverlappingFieldThenWidensThenWraps) {
    EXPECT_EQ(Move(Key_down), C);   // overlaps A
    EXPECT_EQ(Move(Key_down), D_);  // found by widening
    EXPECT_EQ(Move(Key_down), B);   // wraps to the top, overlapping D
    EXPECT_EQ(Attrs(6, 58, 63), "4F 4F 4F 4F 4F 4F");
    EXPECT_EQ(Attrs(12, 60, 62), "7F 7F 7F");
}

// From A in the top row the search goes on from the bottom. D in row 12 is met first but shares no
// column with A, so the overlapping C in row 9 is taken.
TEST_F(Field_cursor, UpTakesTheOverlappingFieldAndWrapsFromTheBottom) {
    Move(Key_down);                  // C
    EXPECT_EQ(Move(Key_up), A);
    EXPECT_EQ(Move(Key_up), C);      // from the top row the search restarts at the bottom
}

// End and Home depend on reading order alone, not on columns. The last check makes sure that Home
// also puts out the light on D.
TEST_F(Field_cursor, HomeAndEndSelectFirstAndLastField) {
    EXPECT_EQ(Move(Key_end), D_);
    EXPECT_EQ(Move(Key_home), A);
    EXPECT_EQ(Attrs(12, 60, 62), "7F 7F 7F");
}

// An arrow key gives the same action as a typed character, so an owner has to look at Dialog_key
// to tell them apart.
TEST_F(Field_cursor, MovesGiveTheTypedActionAndOtherKeysTheirs) {
    Keys({Key_right});
    EXPECT_EQ(Select_action(ui), Action::Tcon_typed);
    EXPECT_EQ(Cursor(), B);
    EXPECT_EQ(ui.windows.Dialog_key, Key_right);
    Keys({Key_return});
    EXPECT_EQ(Select_action(ui), Action::Tcon_enter);
    // 'X' is refused with a beep, and the same call then goes on to F9.
    Keys({'X', Key_F9});
    EXPECT_EQ(Select_action(ui), Action::Tcon_f9);
    EXPECT_EQ(Beeps(), 1);
    Keys({Key_escape});
    EXPECT_EQ(Select_action(ui), Action::Tcon_escape);
}

// Down moves from A to C at (9, 22). The description starts with row 9 as well, but with column
// 24, so it is the column that proves the write-back.
TEST_F(Field_cursor, CursorPositionPersistsAcrossOpenings) {
    Move(Key_down);
    Close_window(ui);
    EXPECT_EQ(ui.windows.Description(Window_id::Tcon_dialog).dialog.cursor_row, 9);
    EXPECT_EQ(ui.windows.Description(Window_id::Tcon_dialog).dialog.cursor_column, 22);
}

// ---- Searches.

TEST_F(Cell_cursor, SearchesTestTheStartCellLastAndFailOnAnEmptyArea) {
    // Grid is not called here, so this is the one field in the whole area.
    Field(14, 40, 40);
    Cell_position found;
    // A search that starts on the only field must come back to it instead of reporting failure.
    ASSERT_TRUE(Search_forward(ui, D(), {14, 40}, found));
    EXPECT_EQ(found, (Cell_position{14, 40}));
    // (12, 31) is the first cell of the area, so going backward the search has to wrap to the end
    // before it can reach row 14.
    ASSERT_TRUE(Search_backward(ui, D(), {12, 31}, found));
    EXPECT_EQ(found, (Cell_position{14, 40}));
    // With no field left, both searches must end and return false after one round.
    Paint(14, 40, 40, 0x70);
    EXPECT_FALSE(Search_forward(ui, D(), {14, 40}, found));
    EXPECT_FALSE(Search_backward(ui, D(), {14, 40}, found));
}

// ---- Owner-moved cursor (style 1).

TEST_F(Dialog_fixture, VerifyTakesItsLettersAndBeepsAtOthers) {
    Open_window(ui, Window_id::File_menu);
    // A '$' is dropped from the shown text and marks the letter behind it for highlighting. The
    // text has to be set before the window is opened, because the opening draws it.
    ui.Message_text = "  Overwrite or append ($O/$A) ? ";
    Open_window(ui, Window_id::Save_verify);
    const std::string shown = "  Overwrite or append (O/A) ? ";
    EXPECT_EQ(Text(12, 22, 21 + static_cast<int>(shown.size())), shown);
    // Looks for "O/" because a plain 'O' would already match in "Overwrite". The index is 23, so
    // the letter stands in column 45 and the 'A' two columns further on.
    const int o_column = 22 + static_cast<int>(shown.find("O/"));
    EXPECT_EQ(ui.screen.At(12, o_column).attr, 0x74);
    EXPECT_EQ(ui.screen.At(12, o_column + 2).attr, 0x74);
    EXPECT_EQ(ui.screen.At(12, o_column + 1).attr, 0x70);
    // The frame runs from column 21 to 60 and the title has 6 letters: 21 + (60 - 21 - 6) / 2 + 1
    // = 38.
    EXPECT_EQ(Text(11, 38, 43), "Verify");
    EXPECT_EQ(ui.screen.At(11, 21).ch, 0xDA);
    EXPECT_EQ(ui.screen.At(13, 60).ch, 0xD9);

    // 'B' only causes a beep. The call returns with 'A', and Dialog_key holds the accepted key,
    // not the refused one.
    Keys({'B', 'A'});
    EXPECT_EQ(Select_action(ui), Action::Save_verify_typed);
    EXPECT_EQ(ui.windows.Dialog_key, 'A');
    EXPECT_EQ(Beeps(), 1);
    Keys({Key_left});  // moves are the owner's: typed action, nothing moved
    EXPECT_EQ(Select_action(ui), Action::Save_verify_typed);
    EXPECT_EQ(ui.windows.Dialog_key, Key_left);
    Keys({Key_return});
    EXPECT_EQ(Select_action(ui), Action::Save_verify_enter);
    Keys({Key_F10});
    EXPECT_EQ(Select_action(ui), Action::Save_verify_f10);
    EXPECT_EQ(Window_depth(ui), 1);
}

// ---- Every dialog's keys.

struct Dialog_keys_case {
    const char* name;
    Window_id id;
    int typed_key;
    // Actions are written as numbers and compared through Code(), so these tables also fail when
    // an action keeps its name but changes its number.
    int typed_action;
    int escape_action;
    int f9_action;  // -1: F9 is not a key of the dialog
    int f10_action;
};

// Opens the dialog named by the parameter above the Options menu, so that F10 has more than one
// window to take down.
class Dialog_keys : public ::testing::TestWithParam<Dialog_keys_case>, public Window_ui_fixture {
protected:
    void Open() {
        Reset_window_stack(ui);
        Open_window(ui, Window_id::Options_menu);
        Open_window(ui, GetParam().id, "");
        const Dialog_fields& d = Top_window(ui).record.dialog;
        // One field besides the cursor, as every owner paints.
        ui.screen.At(d.area_bottom, d.area_right).attr = d.Field_attribute;
    }
};

// Runs through the dialog's keys in one opening. F10 has to come last, because after it the dialog
// is no longer open.
TEST_P(Dialog_keys, TypedEscapeRenewAndMainKeys) {
    const Dialog_keys_case& c = GetParam();
    Open();
    Keys({c.typed_key});
    EXPECT_EQ(Code(Select_action(ui)), c.typed_action);
    EXPECT_EQ(ui.windows.Dialog_key, c.typed_key);
    Keys({Key_escape});
    EXPECT_EQ(Code(Select_action(ui)), c.escape_action);
    if (c.f9_action >= 0) {
        Keys({Key_F9});
        EXPECT_EQ(Code(Select_action(ui)), c.f9_action);
    } else {
        // ESC is queued behind the refused F9 so that the call has a key to return with. Exactly
        // one beep also proves that the typed key and the first ESC were accepted without one.
        Keys({Key_F9, Key_escape});
        EXPECT_EQ(Code(Select_action(ui)), c.escape_action);
        EXPECT_EQ(Beeps(), 1);
    }
    Keys({Key_F10});
    EXPECT_EQ(Code(Select_action(ui)), c.f10_action);
    EXPECT_EQ(Window_depth(ui), 1);
}

// The last four numbers are the typed, ESC, F9 and F10 actions. Where the typed and ESC numbers
// differ by two, the one between them is the Enter action checked in the shape table: Directory
// has 14 and 16, with 15 for Enter. The transfer strip appears twice because a character and Del
// must both count as typed keys, and the display strip answers all four keys with 213.
INSTANTIATE_TEST_SUITE_P(
    All, Dialog_keys,
    ::testing::Values(
        Dialog_keys_case{"Directory", Window_id::Directory_list, '!', 14, 16, -1, 17},
        Dialog_keys_case{"SaveVerify", Window_id::Save_verify, 'O', 18, 20, -1, 21},
        Dialog_keys_case{"StoreVerify", Window_id::Store_verify, 'Y', 22, 24, -1, 25},
        Dialog_keys_case{"RecentWorks", Window_id::Recent_works, '!', 26, 28, -1, 29},
        Dialog_keys_case{"Memory1", Window_id::Memory_window_1, '7', 41, 42, 45, 44},
        Dialog_keys_case{"Memory2", Window_id::Memory_window_2, 'F', 46, 47, 50, 49},
        Dialog_keys_case{"Memory3", Window_id::Memory_window_3, '0', 51, 52, 55, 54},
        Dialog_keys_case{"Registers", Window_id::Registers_dialog, 'C', 60, 61, 63, 62},
        Dialog_keys_case{"Sfr", Window_id::Sfr_dialog, 'X', 64, 65, 67, 66},
        Dialog_keys_case{"Psw", Window_id::Psw_dialog, '1', 68, 69, 71, 70},
        Dialog_keys_case{"BreakReg", Window_id::Break_reg_dialog, 'R', 190, 192, 189, 193},
        Dialog_keys_case{"ConditionReg", Window_id::Condition_reg_dialog, '!', 195, 197, 194,
                         198},
        Dialog_keys_case{"Sources", Window_id::Interrupt_sources, '!', 84, 86, 88, 87},
        Dialog_keys_case{"Tcon", Window_id::Tcon_dialog, '!', 93, 95, 97, 96},
        Dialog_keys_case{"Ie", Window_id::Ie_dialog, '!', 98, 100, 102, 101},
        Dialog_keys_case{"Ip", Window_id::Ip_dialog, '!', 103, 105, 107, 106},
        Dialog_keys_case{"Scon", Window_id::Scon_dialog, '!', 108, 110, 112, 111},
        Dialog_keys_case{"Pcon", Window_id::Pcon_dialog, '!', 113, 115, 117, 116},
        Dialog_keys_case{"Tmod", Window_id::Tmod_dialog, '!', 118, 120, 122, 121},
        Dialog_keys_case{"Baud", Window_id::Baud_rate_dialog, 'C', 123, 125, 127, 126},
        Dialog_keys_case{"SerialLine", Window_id::Serial_line_dialog, '!', 128, 130, 132, 131},
        Dialog_keys_case{"SerialTransfer", Window_id::Serial_transfer_strip, 'q', 89, 90, 92, 91},
        Dialog_keys_case{"SerialTransferDel", Window_id::Serial_transfer_strip, Key_del, 89, 90,
                         92, 91},
        Dialog_keys_case{"SerialDisplay", Window_id::Serial_display_strip, '!', 213, 213, 213,
                         213},
        Dialog_keys_case{"TraceListing", Window_id::Trace_listing_dialog, '!', 151, 153, 155,
                         154},
        Dialog_keys_case{"ListingVerify", Window_id::Listing_verify, 'A', 156, 158, -1, 159},
        Dialog_keys_case{"CodeMap", Window_id::Code_map_dialog, 'R', 166, 168, 170, 169},
        Dialog_keys_case{"XdataMap", Window_id::Xdata_map_dialog, 'R', 171, 173, 175, 174},
        Dialog_keys_case{"ProcessorMode", Window_id::Processor_mode_dialog, '!', 161, 163, 165,
                         164}),
    [](const auto& info) { return std::string(info.param.name); });

// The records are indexed by the number of the Window_id, so their order must follow the
// enumeration.
TEST(Dialog_tables, MemoryWindowsChangeMemoryWithF8) {
    const auto records = Initial_window_records();
    EXPECT_EQ(records[static_cast<int>(Window_id::Memory_window_2)].dialog.key_2, Key_F8);
    EXPECT_EQ(records[static_cast<int>(Window_id::Memory_window_2)].dialog.key_2_action,
              Action::Memory_window_2_f8);
    EXPECT_EQ(records[static_cast<int>(Window_id::Memory_window_3)].dialog.key_2_action,
              Action::Memory_window_3_f8);
    // Trailing blanks belong to these texts: they set the gap before the next key in row 25, two
    // blanks here but only one after Break_reg_dialog's texts.
    EXPECT_EQ(records[static_cast<int>(Window_id::Directory_list)].dialog.key_1_text,
              "-Next Dir/Load  ");
    EXPECT_EQ(records[static_cast<int>(Window_id::Break_reg_dialog)].dialog.key_2_text,
              "-Exit(Save) ");
    EXPECT_EQ(records[static_cast<int>(Window_id::Break_reg_dialog)].dialog.arrows_text,
              "-Pick topic ");
    // An empty text goes with a hint line that has no arrows part, as the verify windows show.
    EXPECT_EQ(records[static_cast<int>(Window_id::Listing_verify)].dialog.arrows_text, "");
    EXPECT_EQ(records[static_cast<int>(Window_id::Tmod_dialog)].dialog.arrows_text,
              "-Pick topic  ");
}

// ---- Start-up adjustments.

TEST_F(Dialog_fixture, PanelDialogsArePlacedOverTheirPanels) {
    // A deliberately different column, to show that the adjustment sets the cursor itself and does
    // not keep what was stored: 35 is expected below.
    ui.windows.Description(Window_id::Psw_dialog).dialog.cursor_column = 50;
    Adjust_window_descriptions(ui, false, false);
    const Dialog_fields& psw = ui.windows.Description(Window_id::Psw_dialog).dialog;
    EXPECT_EQ(psw.top, 7);
    EXPECT_EQ(psw.bottom, 10);
    EXPECT_EQ(psw.area_top, 9);
    EXPECT_EQ(psw.area_left, 31);
    EXPECT_EQ(psw.cursor_column, 35);
    const Dialog_fields& sfr = ui.windows.Description(Window_id::Sfr_dialog).dialog;
    EXPECT_EQ(sfr.cursor_row, 3);
    EXPECT_EQ(sfr.cursor_column, 69);
    EXPECT_EQ(sfr.area_right, 80);
    // With neither screen flag set, the field attribute keeps its initial value.
    EXPECT_EQ(ui.windows.Description(Window_id::Tcon_dialog).dialog.Field_attribute, 0x7F);
}

struct Adjust_case {
    const char* name;
    bool lcd, monochrome;
    // Attribute expected for fields, and also for the text of the error window.
    std::uint8_t field;
};

class Field_attribute_adjustment : public ::testing::TestWithParam<Adjust_case>,
                                   public Window_ui_fixture {};

// Works on the descriptions without opening a window. Other window kinds are skipped, and the
// transfer strip must keep 0x7F on either screen type.
TEST_P(Field_attribute_adjustment, EveryDialogButTheTransferStrip) {
    Adjust_window_descriptions(ui, GetParam().lcd, GetParam().monochrome);
    for (int i = 0; i < Window_count; ++i) {
        const Window_record& r = ui.windows.descriptions[i];
        if (r.kind != Kind_field_dialog) continue;
        const std::uint8_t expected = static_cast<Window_id>(i) == Window_id::Serial_transfer_strip
                                          ? 0x7F
                                          : GetParam().field;
        EXPECT_EQ(r.dialog.Field_attribute, expected) << "window " << i;
    }
    EXPECT_EQ(ui.windows.Description(Window_id::Error_window).text.text_attribute,
              GetParam().field);
}

// When both flags are set, the monochrome value 0x78 wins over the LCD value 0x76.
INSTANTIATE_TEST_SUITE_P(Screens, Field_attribute_adjustment,
                         ::testing::Values(Adjust_case{"Lcd", true, false, 0x76},
                                           Adjust_case{"Monochrome", false, true, 0x78},
                                           Adjust_case{"MonochromeWins", true, true, 0x78}),
                         [](const auto& info) { return std::string(info.param.name); });


// ---- Every description: geometry, title, Enter action and key hint line.

struct Dialog_shape_case {
    const char* name;
    Window_id id;
    // 0 moves by cells, 1 leaves the moves to the owner, 2 moves by whole fields.
    int style;
    int top, bottom, left, right;                   // rectangle
    int area_top, area_bottom, area_left, area_right;
    // The starting cursor need not lie inside the area: the condition registers start in column 23
    // while their area begins at 29.
    int cursor_row, cursor_column;
    const char* title;
    std::uint8_t cursor_attribute;
    int enter_action;  // -1: Enter is no key of the dialog
    const char* hints;  // row 25, trailing blanks left off; "<'" stands for the Enter label
};

class Dialog_shapes : public ::testing::TestWithParam<Dialog_shape_case>,
                      public Window_ui_fixture {};

// Puts the byte 0xD9 in place of the apostrophe in each "<'", so that the tables stay readable.
// The replaced pair no longer matches, so searching again from the same index moves on and the
// loop ends. The "<-->" of the arrows is left alone.
std::string Enter_label_text(std::string s) {
    for (std::size_t i = s.find("<'"); i != std::string::npos; i = s.find("<'", i))
        s.replace(i + 1, 1, "\xD9");
    return s;
}

// First compares the untouched initial record with the table, then opens the dialog and checks
// what is really drawn and how Enter behaves.
TEST_P(Dialog_shapes, MatchTheirDescription) {
    const Dialog_shape_case& c = GetParam();
    const Window_record r = Initial_window_record(c.id);
    ASSERT_EQ(r.kind, Kind_field_dialog);
    const Dialog_fields& d = r.dialog;
    EXPECT_EQ(d.style, c.style);
    EXPECT_EQ((std::vector<int>{d.top, d.bottom, d.left, d.right}),
              (std::vector<int>{c.top, c.bottom, c.left, c.right}));
    EXPECT_EQ((std::vector<int>{d.area_top, d.area_bottom, d.area_left, d.area_right}),
              (std::vector<int>{c.area_top, c.area_bottom, c.area_left, c.area_right}));
    EXPECT_EQ(d.cursor_row, c.cursor_row);
    EXPECT_EQ(d.cursor_column, c.cursor_column);
    EXPECT_EQ(d.title, c.title);
    EXPECT_EQ(d.normal_attribute, 0x70);
    EXPECT_EQ(d.Cursor_attribute, c.cursor_attribute);
    EXPECT_EQ(d.Field_attribute, 0x7F);

    Reset_window_stack(ui);
    Open_window(ui, Window_id::Options_menu);
    Open_window(ui, c.id, "");
    std::string row25 = Text(25, 1, 80);
    while (!row25.empty() && row25.back() == ' ') row25.pop_back();
    EXPECT_EQ(row25, Enter_label_text(c.hints));
    // The hint line starts with two blanks, so column 3 holds the first key label, which is drawn
    // in the dialog's cursor attribute.
    EXPECT_EQ(ui.screen.At(25, 3).attr, c.cursor_attribute);
    if (c.style != Style_cell_cursor) {
        // The frame lies on the rectangle, the title centred on its top border.
        EXPECT_EQ(ui.screen.At(c.top, c.left).ch, 0xDA);
        EXPECT_EQ(ui.screen.At(c.bottom, c.right).ch, 0xD9);
        const int title_length = static_cast<int>(std::string_view(c.title).size());
        if (title_length > 0) {
            // For "Break Reg" between columns 20 and 49 this gives 20 + (49 - 20 - 9) / 2 + 1 =
            // 31. Integer division puts an odd spare column on the right.
            const int from = c.left + (c.right - c.left - title_length) / 2 + 1;
            EXPECT_EQ(Text(c.top, from, from + title_length - 1), c.title);
        }
    }

    ui.screen.At(c.area_bottom, c.area_right).attr = Top_window(ui).record.dialog.Field_attribute;
    // Queued for both branches. Where Enter has no action it is refused with the one beep counted
    // below, and the F10 behind it ends the call.
    Keys({Key_return});
    if (c.enter_action >= 0) {
        EXPECT_EQ(Code(Select_action(ui)), c.enter_action);
    } else {
        Keys({Key_F10});
        EXPECT_EQ(Select_action(ui), Top_window(ui).record.dialog.main_key_action);
        EXPECT_EQ(Beeps(), 1);
    }
}

// Hint lines shared by several dialogs; rows that differ even in a single blank spell out their
// own text. Verify_hints names no Enter key, although Enter does have an action in those windows.
constexpr const char* Form_hints =
    "  <-->-Pick topic  <'-Change value  ESC-Save  F9-Renew  F10-Main menu";
constexpr const char* Panel_hints = "  <-->-Pick topic  ESC-Exit (Save)  F9-Renew  F10-Main menu";
constexpr const char* Memory_hints =
    "  <-->-Pick topic  ESC-Exit (Save)  F8-Change Mem  F9-Renew  F10-Main menu";
constexpr const char* Verify_hints = "  ESC-Exit menu  F10-Main menu";

// Each row gives the style, the rectangle and the area, both as top, bottom, left, right, and then
// the cursor cell. Framed dialogs keep the area inside the border: Directory spans rows 9 to 20
// and its area rows 10 to 19. Several style 0 windows lie over a panel instead, and there the area
// may reach the rectangle's edge.
INSTANTIATE_TEST_SUITE_P(
    All, Dialog_shapes,
    ::testing::Values(
        Dialog_shape_case{"Directory", Window_id::Directory_list, 1, 9, 20, 11, 72, 10, 19, 12, 71,
                          10, 12, "", 0x4F, 15,
                          "  <-->-Pick topic  <'-Next Dir/Load  ESC-Exit menu  F10-Main menu"},
        Dialog_shape_case{"SaveVerify", Window_id::Save_verify, 1, 11, 13, 21, 60, 12, 12, 22, 59,
                          12, 22, "Verify", 0x74, 19, Verify_hints},
        Dialog_shape_case{"StoreVerify", Window_id::Store_verify, 1, 11, 13, 21, 60, 12, 12, 22,
                          59, 12, 22, "Verify", 0x74, 23, Verify_hints},
        Dialog_shape_case{"RecentWorks", Window_id::Recent_works, 1, 5, 16, 12, 66, 6, 15, 13, 65,
                          6, 13, "The recent works", 0x4F, 27,
                          "  <-->-Pick topic  <'-Go to topic  ESC-Exit menu  F10-Main menu"},
        Dialog_shape_case{"Memory1", Window_id::Memory_window_1, 0, 10, 15, 30, 80, 12, 15, 31, 62,
                          13, 31, "", 0x4F, -1, Memory_hints},
        Dialog_shape_case{"Memory2", Window_id::Memory_window_2, 0, 16, 19, 30, 80, 16, 19, 31, 62,
                          17, 31, "", 0x4F, -1, Memory_hints},
        Dialog_shape_case{"Memory3", Window_id::Memory_window_3, 0, 20, 23, 30, 80, 20, 23, 31, 62,
                          21, 31, "", 0x4F, -1, Memory_hints},
        Dialog_shape_case{"Registers", Window_id::Registers_dialog, 0, 4, 7, 30, 63, 6, 6, 31, 63,
                          6, 31, "", 0x4F, -1, Panel_hints},
        Dialog_shape_case{"Sfr", Window_id::Sfr_dialog, 0, 2, 9, 63, 80, 2, 9, 63, 80, 3, 69, "",
                          0x4F, -1, Panel_hints},
        Dialog_shape_case{"Psw", Window_id::Psw_dialog, 0, 7, 10, 30, 63, 9, 9, 31, 63, 9, 35, "",
                          0x4F, -1, Panel_hints},
        Dialog_shape_case{"BreakReg", Window_id::Break_reg_dialog, 1, 4, 10, 20, 49, 5, 9, 21, 48,
                          5, 29, "Break Reg", 0x4F, 191,
                          "  <-->-Pick topic <'-Change  ESC-Exit(Save) F9-Renew F10-Main menu"},
        Dialog_shape_case{"ConditionReg", Window_id::Condition_reg_dialog, 1, 5, 11, 14, 71, 6, 10,
                          29, 67, 6, 23, "Condition Registers", 0x4F, 196,
                          "  <-->-Pick topic <'-Change ESC-Exit (Save) F9-Renew F10-Main menu"},
        Dialog_shape_case{"Sources", Window_id::Interrupt_sources, 2, 4, 18, 18, 64, 5, 17, 19, 63,
                          6, 37, "", 0x4F, 85, Form_hints},
        Dialog_shape_case{"Tcon", Window_id::Tcon_dialog, 2, 4, 18, 6, 76, 5, 17, 7, 75, 9, 24, "",
                          0x4F, 94, Form_hints},
        Dialog_shape_case{"Ie", Window_id::Ie_dialog, 2, 4, 18, 6, 76, 5, 17, 7, 75, 9, 24, "",
                          0x4F, 99, Form_hints},
        Dialog_shape_case{"Ip", Window_id::Ip_dialog, 2, 4, 18, 6, 76, 5, 17, 7, 75, 12, 24, "",
                          0x4F, 104, Form_hints},
        Dialog_shape_case{"Scon", Window_id::Scon_dialog, 2, 4, 18, 6, 76, 5, 17, 7, 75, 9, 24, "",
                          0x4F, 109, Form_hints},
        Dialog_shape_case{"Pcon", Window_id::Pcon_dialog, 2, 4, 18, 6, 76, 5, 17, 7, 75, 9, 24, "",
                          0x4F, 114, Form_hints},
        Dialog_shape_case{"Tmod", Window_id::Tmod_dialog, 2, 4, 18, 6, 76, 5, 17, 7, 75, 9, 24, "",
                          0x4F, 119, Form_hints},
        Dialog_shape_case{"Baud", Window_id::Baud_rate_dialog, 2, 4, 21, 6, 76, 5, 20, 7, 75, 8,
                          39, "", 0x4F, 124, Form_hints},
        Dialog_shape_case{"SerialLine", Window_id::Serial_line_dialog, 2, 3, 22, 6, 76, 4, 21, 7,
                          75, 19, 24, "", 0x4F, 129, Form_hints},
        Dialog_shape_case{"SerialTransfer", Window_id::Serial_transfer_strip, 0, 13, 17, 14, 66,
                          14, 16, 15, 66, 14, 15, "", 0x4F, -1, Panel_hints},
        Dialog_shape_case{"SerialDisplay", Window_id::Serial_display_strip, 0, 13, 13, 15, 65, 13,
                          13, 14, 65, 13, 15, "", 0x4F, -1, Panel_hints},
        Dialog_shape_case{"TraceListing", Window_id::Trace_listing_dialog, 2, 4, 6, 10, 79, 5, 5,
                          11, 77, 5, 24, "Trace Listing", 0x4F, 152,
                          "  <-->-Pick topic  <'-Change  ESC-Exit (Save)  F9-Renew  F10-Main menu"},
        Dialog_shape_case{"ListingVerify", Window_id::Listing_verify, 1, 11, 13, 36, 75, 12, 12,
                          37, 74, 12, 37, "Verify", 0x4F, 157, Verify_hints},
        Dialog_shape_case{"CodeMap", Window_id::Code_map_dialog, 2, 4, 21, 3, 76, 5, 20, 4, 75, 5,
                          16, "CODE Memory Mapped to", 0x4F, 167, Form_hints},
        Dialog_shape_case{"XdataMap", Window_id::Xdata_map_dialog, 2, 4, 21, 3, 76, 5, 20, 4, 75,
                          5, 16, "XDATA Memory Mapped to", 0x4F, 172, Form_hints},
        Dialog_shape_case{"ProcessorMode", Window_id::Processor_mode_dialog, 2, 4, 15, 41, 67, 5,
                          14, 42, 66, 6, 61, "Processor mode", 0x4F, 162, Form_hints}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavro
