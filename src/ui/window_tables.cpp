// Descriptions of the menu bar, the six pull-downs and the text windows.
#include <initializer_list>
#include <optional>

#include "ui/keyboard.h"
#include "ui/windows.h"

namespace tavro {
namespace {

// Builds the starting record of each window, from which windows are opened, drawn and given their
// keys. Menus go through Menu and Pull_down, which spread a list of Items over the parallel arrays
// of the menu record; text windows go through Text, and Names then changes how typed letters are
// treated. Initial_window_record picks the description by id and hands ids it has no case for to
// Initial_dialog_record, and Initial_window_records runs it over the id range to fill the whole
// table. An Item's hot position counts from 1 within its label and must point at the character
// that its letter selects.
struct Item {
    std::string_view text;
    int letter;
    int hot_position;
    Action action;
};

// Item n of the list lands in slot n - 1 of each array, while selection counts from 1, so the
// starting value 1 means slot 0. The list may hold no more than Max_menu_items entries, the range
// over which the key handling looks at the slots.
Window_record Menu(std::uint8_t kind, int column, int row, int width,
                   std::initializer_list<Item> items) {
    Window_record r;
    r.kind = kind;
    Menu_fields& m = r.menu;
    m.column = column;
    m.row = row;
    m.normal_attribute = 0x70;
    m.selected_attribute = 0x4F;
    m.hot_attribute = 0x74;
    m.selection = 1;
    m.width = width;
    int i = 0;
    for (const Item& item : items) {
        m.items[i] = item.text;
        m.letters[i] = static_cast<std::uint8_t>(item.letter);
        m.hot_positions[i] = static_cast<std::uint8_t>(item.hot_position);
        m.actions[i] = item.action;
        ++i;
    }
    m.count = i;
    // The bar runs sideways and a pull-down runs downwards, so the arrow pairs swap roles. The bar
    // gets no exit or main key here, because there is no menu above it to return to.
    if (kind == Kind_menu_bar) {
        m.previous_key = Key_left;
        m.next_key = Key_right;
        m.select_key = Key_return;
    } else {
        m.previous_key = Key_up;
        m.next_key = Key_down;
        // Left and Right in a pull-down mean the neighbouring menu. Menu_turn carries this out by
        // queueing exit_key, the arrow and reopen_key, so all three have to suit the menu bar
        // underneath: Escape closes, the arrow moves along the bar, Return opens.
        m.previous_menu_key = Key_left;
        m.next_menu_key = Key_right;
        m.reopen_key = Key_return;
        m.select_key = Key_return;
        m.exit_key = Key_escape;
        m.main_key = Key_F10;
    }
    return r;
}

Window_record Pull_down(int column, int width, std::initializer_list<Item> items) {
    // Row 2 puts the frame's top edge directly below the menu bar on row 1, and the first item on
    // row 3.
    return Menu(Kind_pull_down, column, 2, width, items);
}

// One-line (or multi-line) text window with the common keys and colours.
Window_record Text(std::string_view title, int top, int bottom, int left, int right,
                   std::optional<Action> accept_action, std::uint8_t frame = Frame_single) {
    Window_record r;
    r.kind = Kind_text_window;
    Text_fields& t = r.text;
    // The four edges bound the text itself. A frame is drawn one cell outside them, so a framed
    // window covers rows top - 1 to bottom + 1 and columns left - 1 to right + 1.
    t.top = top;
    t.bottom = bottom;
    t.left = left;
    t.right = right;
    t.title = title;
    // An offset of 0 asks Draw_text_window to centre the title.
    t.title_offset = 0;
    t.frame_style = frame;
    t.frame_attribute = 0x70;
    t.no_save_key = Key_escape;
    t.main_key = Key_F10;
    // A nonzero accept_key is what marks a window as an input line for drawing, opening and
    // editing. Without an action the key must stay 0, and Empty only fills the field.
    t.accept_key = accept_action ? Key_return : 0;
    t.action = accept_action.value_or(Action::Empty);
    t.text_attribute = 0x70;
    t.highlight_attribute = 0x74;
    return r;
}

constexpr std::nullopt_t No_accept = std::nullopt;

// An input line that takes file names keeps the case of the letters typed.
Window_record Names(Window_record r, Typed_letters letters = Letters_as_typed) {
    // The record is taken and returned by value, so the call can wrap Text in a single expression.
    // Windows not wrapped this way keep the record's default treatment of letters.
    r.text.letters = letters;
    return r;
}

}  // namespace

Window_record Initial_window_record(Window_id id) {
    switch (id) {
    case Window_id::Empty_bar:
        // The same place and width as the main bar but no items, so count stays 0 and only the
        // blank bar is drawn.
        return Menu(Kind_menu_bar, 3, 1, 10, {});
    case Window_id::Main_menu_bar:
        // The width of 10 cuts the labels to their first ten characters, and items start width + 3
        // columns apart: 3, 16, 29, 42, 55 and 68. The pull-down columns below are given
        // separately and have to be adjusted by hand if this spacing changes.
        return Menu(Kind_menu_bar, 3, 1, 10,
                    {{" File      ", 'F', 2, Action::File_menu},
                     {" Memory    ", 'M', 2, Action::Memory_menu},
                     {" Break     ", 'B', 2, Action::Break_menu},
                     {" Run       ", 'R', 2, Action::Run_menu},
                     {" Interrupt ", 'I', 2, Action::Interrupt_menu},
                     {" Options   ", 'O', 2, Action::Options_menu}});
    case Window_id::File_menu:
        // Letters must differ within one menu, because the first matching slot wins. Store
        // therefore answers to T at position 3, as S already belongs to Save.
        return Pull_down(3, 11,
                         {{" Load      ", 'L', 2, Action::Load},
                          {" Pick      ", 'P', 2, Action::Pick},
                          {" Save      ", 'S', 2, Action::Save},
                          {" Store     ", 'T', 3, Action::Store},
                          {" Restore   ", 'R', 2, Action::Restore},
                          {" Directory ", 'D', 2, Action::Directory},
                          {" Change Dir", 'C', 2, Action::Change_dir},
                          {" OS Shell  ", 'O', 2, Action::Os_shell},
                          {" Quit      ", 'Q', 2, Action::Quit}});
    case Window_id::Memory_menu:
        return Pull_down(16, 11,
                         {{"Registers  ", 'R', 1, Action::Registers},
                          {"Status word", 'W', 8, Action::Status_word},
                          {"Change 1   ", '1', 8, Action::Change_1},
                          {"Change 2   ", '2', 8, Action::Change_2},
                          {"Change 3   ", '3', 8, Action::Change_3},
                          {"Change RSF ", 'C', 1, Action::Change_rsf},
                          {"Fill       ", 'F', 1, Action::Fill}});
    case Window_id::Break_menu:
        return Pull_down(29, 12,
                         {{"Break reg.  ", 'B', 1, Action::Break_reg},
                          {"Condition   ", 'C', 1, Action::Condition},
                          {"Program Code", 'P', 1, Action::Program_code},
                          {"Go mode     ", 'G', 1, Action::Go_mode},
                          {"Trace Ovr/In", 'T', 1, Action::Trace_ovr_in},
                          {"Record      ", 'R', 1, Action::Record},
                          {"Exec counts ", 'E', 1, Action::Exec_counts},
                          {"Step back   ", 'S', 1, Action::Step_back},
                          {"Rev to break", 'V', 3, Action::Rev_to_break}});
    case Window_id::Run_menu:
        // The labels are longer than the width of 6, so just their first six characters appear,
        // such as " Step " for the second item.
        return Pull_down(37, 6,
                         {{" Go        ", 'G', 2, Action::Go},
                          {" Step      ", 'S', 2, Action::Step}});
    case Window_id::Interrupt_menu: return Interrupt_menu_record(false);
    case Window_id::Options_menu:
        // Column 67 plus width 12 plus 1 puts the right frame edge on column 80. A wider menu has
        // to start further left to stay within 80 columns.
        return Pull_down(67, 12,
                         {{"Listing     ", 'L', 1, Action::Listing},
                          {"Reset Hardw ", 'H', 7, Action::Reset_hardw},
                          {"Frequency   ", 'F', 1, Action::Frequency},
                          {"Reset timer ", 'T', 7, Action::Reset_timer},
                          {"Res nesting ", 'N', 5, Action::Res_nesting},
                          {"Mode 8031/51", 'M', 1, Action::Mode_8031_51},
                          {"Map CODE    ", 'C', 5, Action::Map_code},
                          {"Map XDATA   ", 'X', 5, Action::Map_xdata},
                          {"Disasm      ", 'D', 1, Action::Disasm},
                          {"Autor_Info  ", 'A', 1, Action::Autor_info},
                          {Real_time_item_off, 'R', 1, Action::Real_time}});

    case Window_id::Load_file_name:
        // The editor takes right - left characters, here 42 - 12 = 30, although 31 cells are
        // visible; the last cell leaves room for the cursor behind a full line.
        return Names(Text("Load file name", 5, 5, 12, 42, Action::Load_file_name_enter));
    case Window_id::Directory_mask:
        return Names(Text("Directory", 10, 10, 12, 52, Action::Directory_mask_enter));
    case Window_id::New_directory:
        return Names(Text("New directory", 11, 11, 12, 52, Action::New_directory_enter));
    case Window_id::Save_command:
        // Only the name in front keeps its case; the addresses after it are treated like the other
        // command lines.
        return Names(Text("Save: Name, from, to", 7, 7, 12, 52, Action::Save_command_enter),
                     Letters_name_first);
    case Window_id::Store_to_file:
        return Names(Text("Store to File", 8, 8, 12, 52, Action::Store_to_file_enter));
    case Window_id::Restore_file:
        return Names(Text("Restore File", 9, 9, 12, 52, Action::Restore_file_enter));
    case Window_id::Fill_command:
        return Text("Fill: from, to, val, ([C],X,I)", 7, 7, 12, 52, Action::Fill_command_enter);
    case Window_id::Condition_text:
        return Text("Condition", 16, 16, 30, 53, Action::Condition_text_enter);
    case Window_id::Sources_period:
        return Text("Period [usec]", 18, 18, 26, 56, Action::Sources_period_enter);
    case Window_id::Sources_address:
        return Text("Address", 18, 18, 26, 56, Action::Sources_address_enter);
    case Window_id::Sources_frequency:
        return Text("Frequency", 18, 18, 26, 56, Action::Sources_frequency_enter);
    case Window_id::Baud_new_value_1:
        return Text("New Value", 16, 16, 20, 33, Action::Baud_new_value_1_enter);
    case Window_id::Baud_new_value_2:
        return Text("New Value", 16, 16, 20, 33, Action::Baud_new_value_2_enter);
    case Window_id::Serial_period:
        return Text("Period [usec]", 16, 16, 26, 56, Action::Serial_period_enter);
    case Window_id::Serial_address:
        return Text("Address", 16, 16, 26, 56, Action::Serial_address_enter);
    case Window_id::Listing_file_name:
        return Names(Text("New File Name", 8, 8, 38, 77, Action::Listing_file_name_enter));
    case Window_id::Frequency_mhz:
        return Text("Frequency [MHz]", 7, 7, 48, 70, Action::Frequency_mhz_enter);
    case Window_id::Disasm_command:
        return Names(Text("Disasm: File, from, to", 7, 7, 32, 72, Action::Disasm_command_enter),
                     Letters_name_first);
    case Window_id::Disasm_verify: return Text("Verify", 9, 9, 32, 72, No_accept);
    case Window_id::Record_names: {
        // All three entries are file names, so the whole line keeps its case, commas included.
        Window_record r = Names(
            Text("Record: Coverage, Profile, VCD", 11, 11, 32, 72, Action::Record_names_enter));
        r.text.footer = " the three names separated by commas ";
        return r;
    }
    case Window_id::Listing_window: {
        // With accept_key already 0, clearing the other two keys leaves a window that no key
        // closes. Rebuild_key_hints recognises this combination and removes the clickable spots
        // instead of building hints.
        Window_record r = Text("new data", 3, 22, 10, 73, No_accept);
        r.text.no_save_key = 0;
        r.text.main_key = 0;
        return r;
    }
    case Window_id::Information:
        return Text("Information", 9, 19, 16, 66, No_accept, Frame_double);
    case Window_id::Information_box:
        return Text("INFORMATION", 17, 17, 13, 72, No_accept, Frame_double);
    case Window_id::Error_window: {
        // Only the text colour differs from the common one; the frame and the $-marked characters
        // keep the colours that Text gave them.
        Window_record r = Text("ERROR", 10, 10, 6, 74, No_accept, Frame_double);
        r.text.text_attribute = 0x4C;
        return r;
    }
    default:
        return Initial_dialog_record(id);
    }
}

// Gives the menu with or without the T2CON item. Closing a window writes its own copy of the
// record back to the description table, so a variant stored in the table while this menu is open
// would be lost when it closes.
Window_record Interrupt_menu_record(bool timer2) {
    Window_record r = Pull_down(55, 11,
                                {{" Set Int   ", 'I', 6, Action::Set_int},
                                 {" Set IE    ", 'E', 7, Action::Set_ie},
                                 {" Set IP    ", 'P', 7, Action::Set_ip},
                                 {" Set TCON  ", 'T', 6, Action::Set_tcon},
                                 {" Set TMOD  ", 'M', 7, Action::Set_tmod},
                                 {" Set PCON  ", 'N', 9, Action::Set_pcon},
                                 {" Set SCON  ", 'S', 6, Action::Set_scon},
                                 {" Baud Rate ", 'B', 2, Action::Baud_rate},
                                 {" RxD/TxD   ", 'R', 2, Action::Rxd_txd},
                                 {" Eng/Czech ", 'C', 6, Action::Eng_czech}});
    if (timer2) {
        // The extra item goes in slot 10, directly behind the ten listed above, and count becomes
        // 11. If an item is added to or taken from the list, the index and the count here must
        // move with it.
        Menu_fields& m = r.menu;
        m.items[10] = " Set T2CON ";
        m.letters[10] = '2';
        m.hot_positions[10] = 7;
        m.actions[10] = Action::Set_t2con;
        m.count = 11;
    }
    return r;
}

std::array<Window_record, Window_count> Initial_window_records() {
    // The id's number is the index into the table, so the ids have to run from 0 to Window_count -
    // 1 without gaps.
    std::array<Window_record, Window_count> records;
    for (int i = 0; i < Window_count; ++i)
        records[i] = Initial_window_record(static_cast<Window_id>(i));
    return records;
}

// Translates the action of a menu bar item into the window to open. Every code not listed ends in
// Options_menu, so Action::Load, for example, would give that too; callers should pass only codes
// that come from the bar.
Window_id Pull_down_for_code(Action code) {
    switch (code) {
    case Action::File_menu: return Window_id::File_menu;
    case Action::Memory_menu: return Window_id::Memory_menu;
    case Action::Break_menu: return Window_id::Break_menu;
    case Action::Run_menu: return Window_id::Run_menu;
    case Action::Interrupt_menu: return Window_id::Interrupt_menu;
    default: return Window_id::Options_menu;
    }
}

}  // namespace tavro
