// Window records, the window stack, menus, input lines and text windows.
//
// Every window is drawn from a description (Window_record). The descriptions
// live in Ui::windows.descriptions, one per Window_id, and are changed in
// place: closing a window writes its working copy back (the selection of a
// menu, the cursor of a field dialog), so a menu reopens on its last choice.
//
// The main loop is a switch over the codes Select_action returns:
//   Reset_window_stack(ui);                 // once, opens the main menu bar
//   for (;;) switch (Select_action(ui)) {
//     case Action::File_menu: Open_window(ui, Pull_down_for_code(code)); ...
//     case Action::Load: ui.Message_text = ...; Open_window(ui, Window_id::Load_file_name); ...
//   }
// Close_window / Close_to_menu_bar close what the codes say.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/text_screen.h"
#include "ui/action_codes.h"
#include "ui/field_dialog.h"

namespace tavro {

struct Ui;

enum Window_kind : std::uint8_t {
    Kind_menu_bar = 0,
    Kind_pull_down = 1,
    Kind_text_window = 2,
    Kind_field_dialog = 3,
};

inline constexpr int Max_menu_items = 11;  // the Interrupt menu's 11th only with timer 2
// The last item of the Options menu says whether Go keeps to real time.
inline constexpr std::string_view Real_time_item_off = "Real time   ";
inline constexpr std::string_view Real_time_item_on = "Real time on";

struct Menu_fields {
    int column = 1;  // bar: first item; pull-down: left border
    int row = 1;     // bar: its row; pull-down: top border
    std::uint8_t normal_attribute = 0x70, selected_attribute = 0x4F, hot_attribute = 0x74;
    std::uint8_t selection = 1;  // 1-based, kept across openings
    std::uint8_t previous_key = 0, next_key = 0;
    std::uint8_t previous_menu_key = 0, next_menu_key = 0;  // pull-down only
    std::uint8_t reopen_key = 0, select_key = 0, exit_key = 0, main_key = 0;
    int width = 0;
    int count = 0;
    std::array<std::string_view, Max_menu_items> items{};
    std::array<std::uint8_t, Max_menu_items> letters{};
    std::array<std::uint8_t, Max_menu_items> hot_positions{};
    std::array<Action, Max_menu_items> actions{
        Action::Empty, Action::Empty, Action::Empty, Action::Empty, Action::Empty, Action::Empty,
        Action::Empty, Action::Empty, Action::Empty, Action::Empty, Action::Empty};
};

enum Frame_style : std::uint8_t { Frame_none = 0, Frame_single = 1, Frame_double = 2 };

// Which typed letters an input line keeps in the case they were typed.
enum Typed_letters : std::uint8_t {
    Letters_upper = 0,      // numbers, expressions: the keys as they arrive
    Letters_as_typed = 1,   // file and directory names
    Letters_name_first = 2, // a file name, then hex addresses ("Name, from, to")
};

struct Text_fields {
    int top = 1, bottom = 1, left = 1, right = 1;  // text area; the frame lies outside
    std::string_view title;
    int title_offset = 0;  // 0 = centred
    std::uint8_t frame_style = Frame_single;
    std::uint8_t frame_attribute = 0x70;
    std::uint8_t no_save_key = 0, main_key = 0;
    std::uint8_t accept_key = 0;  // 0 = information window, else an input line
    Action action = Action::Empty;
    std::uint8_t text_attribute = 0x70, highlight_attribute = 0x74;
    std::uint8_t letters = Letters_upper;
    std::string_view footer;  // shown in the bottom border, when framed
};

struct Window_record {
    std::uint8_t kind = Kind_menu_bar;
    Menu_fields menu;     // kinds 0 and 1
    Text_fields text;     // kind 2
    Dialog_fields dialog; // kind 3
};

// Every window description of the system.
enum class Window_id : int {
    Empty_bar,  // opened once at start-up before the main bar
    Main_menu_bar,
    File_menu,
    Memory_menu,
    Break_menu,
    Run_menu,
    Interrupt_menu,
    Options_menu,
    // text windows
    Load_file_name,
    Directory_mask,
    New_directory,
    Save_command,
    Store_to_file,
    Restore_file,
    Fill_command,
    Condition_text,
    Sources_period,     // interrupt sources: "Period [usec]"
    Sources_address,    // interrupt sources: "Address"
    Sources_frequency,  // interrupt sources: "Frequency"
    Baud_new_value_1,   // baud rate: "New Value" of the crystal
    Baud_new_value_2,   // baud rate: "New Value" of the timer byte
    Serial_period,      // serial line: "Period [usec]"
    Serial_address,     // serial line: "Address"
    Listing_file_name,  // "New File Name"
    Frequency_mhz,
    Disasm_command,
    Disasm_verify,      // one-line "Verify" of the disassembly listing
    Listing_window,     // "new data"
    Information,        // Autor_Info
    Information_box,    // "INFORMATION"
    Record_names,       // Break / Record: "Record: Coverage, Profile, VCD"
    Error_window,       // "ERROR" (Error_box)
    // field dialogs
    Directory_list,
    Save_verify,
    Store_verify,
    Recent_works,
    Memory_window_1,
    Memory_window_2,
    Memory_window_3,
    Registers_dialog,
    Sfr_dialog,
    Psw_dialog,
    Break_reg_dialog,
    Condition_reg_dialog,
    Interrupt_sources,
    Tcon_dialog,
    Ie_dialog,
    Ip_dialog,
    Scon_dialog,
    Pcon_dialog,
    Tmod_dialog,
    Baud_rate_dialog,
    Serial_line_dialog,
    Serial_transfer_strip,
    Serial_display_strip,
    Trace_listing_dialog,
    Listing_verify,
    Code_map_dialog,
    Xdata_map_dialog,
    Processor_mode_dialog,
    T2con_dialog,  // 8052/8032 only
    Count
};
inline constexpr int Window_count = static_cast<int>(Window_id::Count);

// The Interrupt menu of a chip with timer 2 (true) or without: the T2CON
// editor is its last item.
Window_record Interrupt_menu_record(bool timer2);

// The description every window starts from (window_tables.cpp, dialog_tables.cpp).
Window_record Initial_window_record(Window_id id);
Window_record Initial_dialog_record(Window_id id);
std::array<Window_record, Window_count> Initial_window_records();

// One element of the Window_stack.
struct Window_element {
    Window_record record;  // working copy
    Window_id source = Window_id::Main_menu_bar;  // written back on close
    int depth = 0;         // the menu bar is depth 1; the bottom element 0
    // Saved screen cells under the window (a rectangle, row-major).
    int save_top = 1, save_left = 1, save_bottom = 0, save_right = 0;
    std::vector<Cell> saved;
    bool attributes_only = false;      // style 0 dialogs keep their characters
    std::uint8_t saved_colour = 0x07;  // text windows: colour before opening
};

struct Window_state {
    std::array<Window_record, Window_count> descriptions = Initial_window_records();
    std::vector<Window_element> stack;  // back() is the Top_window
    int depth = 0;
    int Dialog_key = 0;  // last key read by a field dialog
    // The Space that Next_menu_key last gave stands for a screen hardcopy:
    // input lines and dialogs take it as no key at all.
    bool Hardcopy_space = false;
    // The last input line was left with its offered text as it came: a text
    // longer than the field is then known whole only to the one who offered it.
    bool Offer_unchanged = false;

    Window_record& Description(Window_id id) { return descriptions[static_cast<int>(id)]; }
    const Window_record& Description(Window_id id) const {
        return descriptions[static_cast<int>(id)];
    }
};

// ---- The stack (what the main loop uses).

// Frees every element and the Key_queue, clears Message_text, creates the
// never-drawn bottom element and opens the bar above it (depth 1).
void Reset_window_stack(Ui& ui, Window_id bar = Window_id::Main_menu_bar);
// Opens a window over the screen; text windows and field dialogs show `text`,
// which also becomes Message_text.
void Open_window(Ui& ui, Window_id id, std::string_view text);
// Same with ui.Message_text as the text.
void Open_window(Ui& ui, Window_id id);
// Restores the covered cells and writes selection / cursor back.
void Close_window(Ui& ui);
// Close_window while the Top_window is not the menu bar.
void Close_to_menu_bar(Ui& ui);
// Works the Top_window until a choice yields an Action_code, and returns it.
Action Select_action(Ui& ui);

// The key source of the menu system: the Key_queue first, then Read_key with
// Alt-U hardcopy, per-kind translation and the hot keys.
int Next_menu_key(Ui& ui);
// Makes item n the selected item of the Top_window menu.
void Highlight_item(Ui& ui, int n);

Window_element& Top_window(Ui& ui);
const Window_element& Top_window(const Ui& ui);
int Window_depth(const Ui& ui);
// The pull-down that a bar code (File_menu .. Options_menu) opens.
Window_id Pull_down_for_code(Action code);

// Opens the one-line "ERROR" window with the text; it stays on the stack
// until the user closes it (ESC, or F10 back to the menu bar) through
// Select_action. Callers that wait themselves close it with Close_window.
void Error_box(Ui& ui, std::string_view text);

// The click mapping of Read_key for a left click on (row, column): the key the
// click stands for (ESC with queued keys for a sequence), 0 when consumed.
int Map_click(Ui& ui, int row, int column);

// Writes text at the cursor inside the screen's text window in the current
// colour, wrapping and scrolling as the screen library does ('\n' = new line).
void Text_window_write(Ui& ui, std::string_view text);

// Start-up: places the register, PSW and SFR dialogs over their panels and,
// for an LCD screen or a monochrome adapter, changes the field attributes of
// the dialogs (the serial transfer strip excepted) and the ERROR window's text.
void Adjust_window_descriptions(Ui& ui, bool lcd, bool monochrome);

// The 19 hot keys: hot key, replacement, then up to four keys in push order.
struct Hot_key_entry {
    std::uint8_t key;
    std::uint8_t replacement;
    std::array<std::uint8_t, 4> pushed;  // 0-terminated when shorter
};
extern const std::array<Hot_key_entry, 19> Hot_keys;

}  // namespace tavro
