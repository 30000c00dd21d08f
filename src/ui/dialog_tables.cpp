// Descriptions of every field dialog: geometry, typed keys, special keys with
// their action codes and hint texts. Owners draw the content and plug their
// own field routines in where they need them.
#include "ui/keyboard.h"
#include "ui/register_editors.h"
#include "ui/ui.h"
#include "ui/windows.h"

namespace tavro {
namespace {

struct Rect {
    int top, bottom, left, right;
};

struct Special_key {
    int key = 0;
    Action action = Action::Empty;
    std::string_view text;
};

constexpr std::string_view Pick_topic = "-Pick topic  ";

Key_set Only(std::initializer_list<int> keys) {
    Key_set s;
    for (int k : keys) s.Add(k);
    return s;
}

Key_set Hex_digits() {
    Key_set s;
    s.Add_range('0', '9').Add_range('A', 'F');
    return s;
}

Window_record Dialog(std::uint8_t style, std::string_view title, Rect rect, Rect area,
                     int cursor_row, int cursor_column, Key_set typed, Action typed_action,
                     Special_key key_1, Special_key key_2, Special_key key_4,
                     Special_key main_key, std::string_view arrows_text = Pick_topic) {
    Window_record r;
    r.kind = Kind_field_dialog;
    Dialog_fields& d = r.dialog;
    d.top = rect.top;
    d.bottom = rect.bottom;
    d.left = rect.left;
    d.right = rect.right;
    d.style = style;
    d.title = title;
    d.title_offset = 0;
    d.normal_attribute = 0x70;
    d.Cursor_attribute = 0x4F;
    d.Field_attribute = 0x7F;
    d.cursor_row = cursor_row;
    d.cursor_column = cursor_column;
    d.typed = typed;
    d.area_top = area.top;
    d.area_bottom = area.bottom;
    d.area_left = area.left;
    d.area_right = area.right;
    d.typed_action = typed_action;
    d.key_1 = static_cast<std::uint8_t>(key_1.key);
    d.key_1_action = key_1.action;
    d.key_1_text = key_1.text;
    d.key_2 = static_cast<std::uint8_t>(key_2.key);
    d.key_2_action = key_2.action;
    d.key_2_text = key_2.text;
    d.key_4 = static_cast<std::uint8_t>(key_4.key);
    d.key_4_action = key_4.action;
    d.key_4_text = key_4.text;
    d.main_key = static_cast<std::uint8_t>(main_key.key);
    d.main_key_action = main_key.action;
    d.main_key_text = main_key.text;
    d.arrows_text = arrows_text;
    return r;
}

// The framed forms of the interrupt and timer settings share one shape.
Window_record Sfr_form(int cursor_row, const Form_actions& a) {
    return Dialog(Style_field_cursor, "", {4, 18, 6, 76}, {5, 17, 7, 75}, cursor_row, 24,
                  Only({'!'}), a.typed, {Key_return, a.enter, "-Change value  "},
                  {Key_escape, a.escape, "-Save  "}, {Key_F9, a.f9, "-Renew  "},
                  {Key_F10, a.f10, "-Main menu  "});
}

Window_record Memory_window(Rect rect, Rect area, int cursor_row, int window) {
    const Memory_window_actions& a = Memory_window_codes[window];
    Window_record r = Dialog(Style_cell_cursor, "", rect, area, cursor_row, 31, Hex_digits(),
                             a.typed, {Key_escape, a.escape, "-Exit (Save)  "},
                             {Key_F8, a.f8, "-Change Mem  "}, {Key_F9, a.f9, "-Renew  "},
                             {Key_F10, a.f10, "-Main menu  "});
    r.dialog.takes_names = true;
    return r;
}

Window_record Panel_dialog(Key_set typed, Action typed_action, Action escape, Action f10,
                           Action f9) {
    // Placed over its panel by Place_panel_dialogs.
    return Dialog(Style_cell_cursor, "", {1, 1, 1, 1}, {1, 1, 1, 1}, 1, 1, typed, typed_action,
                  {Key_escape, escape, "-Exit (Save)  "}, {}, {Key_F9, f9, "-Renew  "},
                  {Key_F10, f10, "-Main menu  "});
}

void Place(Window_record& r, Rect rect, Rect area, int cursor_row, int cursor_column) {
    Dialog_fields& d = r.dialog;
    d.top = rect.top;
    d.bottom = rect.bottom;
    d.left = rect.left;
    d.right = rect.right;
    d.area_top = area.top;
    d.area_bottom = area.bottom;
    d.area_left = area.left;
    d.area_right = area.right;
    d.cursor_row = cursor_row;
    d.cursor_column = cursor_column;
}

// The register, PSW and SFR dialogs lie over the panels of the main screen.
void Place_panel_dialog(Window_id id, Window_record& r) {
    switch (id) {
    case Window_id::Registers_dialog: Place(r, {4, 7, 30, 63}, {6, 6, 31, 63}, 6, 31); break;
    case Window_id::Psw_dialog: Place(r, {7, 10, 30, 63}, {9, 9, 31, 63}, 9, 35); break;
    case Window_id::Sfr_dialog: Place(r, {2, 9, 63, 80}, {2, 9, 63, 80}, 3, 69); break;
    default: break;
    }
}

}  // namespace

Window_record Initial_dialog_record(Window_id id) {
    Window_record r;
    switch (id) {
    case Window_id::Directory_list:
        return Dialog(Style_owner_cursor, "", {9, 20, 11, 72}, {10, 19, 12, 71}, 10, 12,
                      Only({'!'}), Action::Directory_list_typed,
                      {Key_return, Action::Directory_list_enter, "-Next Dir/Load  "},
                      {Key_escape, Action::Directory_list_escape, "-Exit menu  "}, {},
                      {Key_F10, Action::Directory_list_f10, "-Main menu  "});
    case Window_id::Save_verify:
        r = Dialog(Style_owner_cursor, "Verify", {11, 13, 21, 60}, {12, 12, 22, 59}, 12, 22,
                   Only({'A', 'O'}), Action::Save_verify_typed,
                   {Key_return, Action::Save_verify_enter, ""},
                   {Key_escape, Action::Save_verify_escape, "-Exit menu  "}, {},
                   {Key_F10, Action::Save_verify_f10, "-Main menu  "}, "");
        r.dialog.Cursor_attribute = 0x74;
        return r;
    case Window_id::Store_verify:
        r = Dialog(Style_owner_cursor, "Verify", {11, 13, 21, 60}, {12, 12, 22, 59}, 12, 22,
                   Only({'N', 'Y'}), Action::Store_verify_typed,
                   {Key_return, Action::Store_verify_enter, ""},
                   {Key_escape, Action::Store_verify_escape, "-Exit menu  "}, {},
                   {Key_F10, Action::Store_verify_f10, "-Main menu  "}, "");
        r.dialog.Cursor_attribute = 0x74;
        return r;
    case Window_id::Recent_works:
        return Dialog(Style_owner_cursor, "The recent works", {5, 16, 12, 66}, {6, 15, 13, 65},
                      6, 13, Only({'!'}), Action::Recent_works_typed,
                      {Key_return, Action::Recent_works_enter, "-Go to topic  "},
                      {Key_escape, Action::Recent_works_escape, "-Exit menu  "}, {},
                      {Key_F10, Action::Recent_works_f10, "-Main menu  "});
    case Window_id::Memory_window_1:
        return Memory_window({10, 15, 30, 80}, {12, 15, 31, 62}, 13, 0);
    case Window_id::Memory_window_2:
        return Memory_window({16, 19, 30, 80}, {16, 19, 31, 62}, 17, 1);
    case Window_id::Memory_window_3:
        return Memory_window({20, 23, 30, 80}, {20, 23, 31, 62}, 21, 2);
    case Window_id::Registers_dialog:
        r = Panel_dialog(Hex_digits(), Action::Registers_typed, Action::Registers_escape,
                         Action::Registers_f10, Action::Registers_f9);
        Place_panel_dialog(id, r);
        return r;
    case Window_id::Sfr_dialog:
        r = Panel_dialog(Hex_digits().Add('X'), Action::Sfr_typed, Action::Sfr_escape,
                         Action::Sfr_f10, Action::Sfr_f9);
        Place_panel_dialog(id, r);
        return r;
    case Window_id::Psw_dialog:
        r = Panel_dialog(Hex_digits(), Action::Psw_typed, Action::Psw_escape,
                         Action::Psw_f10, Action::Psw_f9);
        Place_panel_dialog(id, r);
        return r;
    case Window_id::Break_reg_dialog:
        r = Dialog(Style_owner_cursor, "Break Reg", {4, 10, 20, 49}, {5, 9, 21, 48}, 5, 29,
                   Hex_digits().Add('R'), Action::Break_reg_typed,
                   {Key_return, Action::Break_reg_enter, "-Change  "},
                   {Key_escape, Action::Break_reg_escape, "-Exit(Save) "},
                   {Key_F9, Action::Break_reg_f9, "-Renew "},
                   {Key_F10, Action::Break_reg_f10, "-Main menu"}, "-Pick topic ");
        r.dialog.Enter_field_routine = Break_enter_field;
        r.dialog.Leave_field_routine = Break_leave_field;
        r.dialog.takes_names = true;
        return r;
    case Window_id::Condition_reg_dialog:
        return Dialog(Style_owner_cursor, "Condition Registers", {5, 11, 14, 71},
                      {6, 10, 29, 67}, 6, 23, Only({'!'}), Action::Condition_reg_typed,
                      {Key_return, Action::Condition_reg_enter, "-Change "},
                      {Key_escape, Action::Condition_reg_escape, "-Exit (Save) "},
                      {Key_F9, Action::Condition_reg_f9, "-Renew "},
                      {Key_F10, Action::Condition_reg_f10, "-Main menu "}, "-Pick topic ");
    case Window_id::Interrupt_sources:
        return Dialog(Style_field_cursor, "", {4, 18, 18, 64}, {5, 17, 19, 63}, 6, 37,
                      Only({'!'}), Action::Interrupt_sources_typed,
                      {Key_return, Action::Interrupt_sources_enter, "-Change value  "},
                      {Key_escape, Action::Interrupt_sources_escape, "-Save  "},
                      {Key_F9, Action::Interrupt_sources_f9, "-Renew  "},
                      {Key_F10, Action::Interrupt_sources_f10, "-Main menu  "});
    case Window_id::Tcon_dialog: return Sfr_form(9, Tcon_actions);
    case Window_id::Ie_dialog: return Sfr_form(9, Ie_actions);
    case Window_id::Ip_dialog: return Sfr_form(12, Ip_actions);
    case Window_id::Scon_dialog: return Sfr_form(9, Scon_actions);
    case Window_id::Pcon_dialog: return Sfr_form(9, Pcon_actions);
    case Window_id::Tmod_dialog: return Sfr_form(9, Tmod_actions);
    case Window_id::T2con_dialog: return Sfr_form(9, T2con_actions);
    case Window_id::Baud_rate_dialog:
        return Dialog(Style_field_cursor, "", {4, 21, 6, 76}, {5, 20, 7, 75}, 8, 39, Only({'C'}),
                      Action::Baud_rate_typed,
                      {Key_return, Action::Baud_rate_enter, "-Change value  "},
                      {Key_escape, Action::Baud_rate_escape, "-Save  "},
                      {Key_F9, Action::Baud_rate_f9, "-Renew  "},
                      {Key_F10, Action::Baud_rate_f10, "-Main menu  "});
    case Window_id::Serial_line_dialog:
        return Dialog(Style_field_cursor, "", {3, 22, 6, 76}, {4, 21, 7, 75}, 19, 24,
                      Only({'!'}), Action::Serial_line_typed,
                      {Key_return, Action::Serial_line_enter, "-Change value  "},
                      {Key_escape, Action::Serial_line_escape, "-Save  "},
                      {Key_F9, Action::Serial_line_f9, "-Renew  "},
                      {Key_F10, Action::Serial_line_f10, "-Main menu  "});
    case Window_id::Serial_transfer_strip: {
        Key_set typed;
        for (int k = 0; k < 256; ++k)
            if (Input_line_character(k)) typed.Add(k);
        typed.Add(Key_ins).Add(Key_del);
        return Dialog(Style_cell_cursor, "", {13, 17, 14, 66}, {14, 16, 15, 66}, 14, 15, typed,
                      Action::Serial_transfer_typed,
                      {Key_escape, Action::Serial_transfer_escape, "-Exit (Save)  "}, {},
                      {Key_F9, Action::Serial_transfer_f9, "-Renew  "},
                      {Key_F10, Action::Serial_transfer_f10, "-Main menu  "});
    }
    case Window_id::Serial_display_strip:
        return Dialog(Style_cell_cursor, "", {13, 13, 15, 65}, {13, 13, 14, 65}, 13, 15,
                      Only({'!'}), Action::Empty, {Key_escape, Action::Empty, "-Exit (Save)  "},
                      {}, {Key_F9, Action::Empty, "-Renew  "},
                      {Key_F10, Action::Empty, "-Main menu  "});
    case Window_id::Trace_listing_dialog:
        return Dialog(Style_field_cursor, "Trace Listing", {4, 6, 10, 79}, {5, 5, 11, 77}, 5, 24,
                      Only({'!'}), Action::Trace_listing_typed,
                      {Key_return, Action::Trace_listing_enter, "-Change  "},
                      {Key_escape, Action::Trace_listing_escape, "-Exit (Save)  "},
                      {Key_F9, Action::Trace_listing_f9, "-Renew  "},
                      {Key_F10, Action::Trace_listing_f10, "-Main menu  "});
    case Window_id::Listing_verify:
        return Dialog(Style_owner_cursor, "Verify", {11, 13, 36, 75}, {12, 12, 37, 74}, 12, 37,
                      Only({'A', 'O'}), Action::Listing_verify_typed,
                      {Key_return, Action::Listing_verify_enter, ""},
                      {Key_escape, Action::Listing_verify_escape, "-Exit menu  "}, {},
                      {Key_F10, Action::Listing_verify_f10, "-Main menu  "}, "");
    case Window_id::Code_map_dialog:
        return Dialog(Style_field_cursor, "CODE Memory Mapped to", {4, 21, 3, 76},
                      {5, 20, 4, 75}, 5, 16, Only({'R'}), Action::Code_map_typed,
                      {Key_return, Action::Code_map_enter, "-Change value  "},
                      {Key_escape, Action::Code_map_escape, "-Save  "},
                      {Key_F9, Action::Code_map_f9, "-Renew  "},
                      {Key_F10, Action::Code_map_f10, "-Main menu  "});
    case Window_id::Xdata_map_dialog:
        return Dialog(Style_field_cursor, "XDATA Memory Mapped to", {4, 21, 3, 76},
                      {5, 20, 4, 75}, 5, 16, Only({'R'}), Action::Xdata_map_typed,
                      {Key_return, Action::Xdata_map_enter, "-Change value  "},
                      {Key_escape, Action::Xdata_map_escape, "-Save  "},
                      {Key_F9, Action::Xdata_map_f9, "-Renew  "},
                      {Key_F10, Action::Xdata_map_f10, "-Main menu  "});
    case Window_id::Processor_mode_dialog:
        return Dialog(Style_field_cursor, "Processor mode", {4, 15, 41, 67}, {5, 14, 42, 66}, 6,
                      61, Only({'!'}), Action::Processor_mode_typed,
                      {Key_return, Action::Processor_mode_enter, "-Change value  "},
                      {Key_escape, Action::Processor_mode_escape, "-Save  "},
                      {Key_F9, Action::Processor_mode_f9, "-Renew  "},
                      {Key_F10, Action::Processor_mode_f10, "-Main menu  "});
    default:
        return r;
    }
}

void Adjust_window_descriptions(Ui& ui, bool lcd, bool monochrome) {
    Window_state& w = ui.windows;
    for (Window_id id : {Window_id::Registers_dialog, Window_id::Psw_dialog, Window_id::Sfr_dialog})
        Place_panel_dialog(id, w.Description(id));
    if (!lcd && !monochrome) return;
    const std::uint8_t field = monochrome ? 0x78 : 0x76;
    for (Window_record& r : w.descriptions)
        if (r.kind == Kind_field_dialog) r.dialog.Field_attribute = field;
    w.Description(Window_id::Serial_transfer_strip).dialog.Field_attribute = 0x7F;
    w.Description(Window_id::Error_window).text.text_attribute = field;
}

}  // namespace tavro
