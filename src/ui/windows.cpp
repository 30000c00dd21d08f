// The window stack, menus, text windows and the line editor.
#include "ui/windows.h"

#include <algorithm>
#include <optional>
#include <string>

#include "ui/accessories.h"
#include "ui/keyboard.h"
#include "ui/message_line.h"
#include "ui/ui.h"


namespace tavro {

// Keeps the windows as a stack over one text screen and turns keys into Actions. Opening a window
// copies its description, saves the cells it will cover, pushes it, draws it and rebuilds the key
// hints; closing restores those cells and writes the record back, so windows must go in reverse
// order of opening. Select_action gives each turn to the window on top, and Next_menu_key feeds
// these turns from the key queue first and from the keyboard after that. Message_text carries the
// text into a text window or dialog and the edited line out again. Reset_window_stack has to run
// first, because Top_window needs an element to return.
const std::array<Hot_key_entry, 19> Hot_keys = {{
    {Key_alt_x, Key_escape, {'Q', 'F', Key_F10, 0}},
    {Key_alt_q, Key_escape, {'Q', 'F', Key_F10, 0}},
    {Key_alt_o, Key_escape, {'O', 'F', Key_F10, 0}},
    {Key_alt_l, Key_escape, {'L', 'F', Key_F10, 0}},
    {Key_alt_r, Key_escape, {'R', 'M', Key_F10, 0}},
    {Key_alt_w, Key_escape, {'W', 'M', Key_F10, 0}},
    {Key_alt_1, Key_escape, {'1', 'M', Key_F10, 0}},
    {Key_alt_2, Key_escape, {'2', 'M', Key_F10, 0}},
    {Key_alt_3, Key_escape, {'3', 'M', Key_F10, 0}},
    {Key_alt_f, Key_escape, {'F', 'M', Key_F10, 0}},
    {Key_alt_b, Key_escape, {'B', 'B', Key_F10, 0}},
    {Key_alt_c, Key_escape, {'C', 'B', Key_F10, 0}},
    {Key_alt_p, Key_escape, {'P', 'B', Key_F10, 0}},
    {Key_alt_s, Key_escape, {'S', 'R', Key_F10, 0}},
    {Key_alt_g, Key_escape, {'G', 'R', Key_F10, 0}},
    {Key_alt_t, Key_escape, {'T', 'I', Key_F10, 0}},
    {Key_alt_a, Key_escape, {'L', 'I', Key_F10, 0}},
    {Key_alt_hh, Key_escape, {'H', 'O', Key_F10, 0}},
    {Key_alt_m, Key_escape, {'M', 'O', Key_F10, 0}},
}};

namespace {

// The order is clockwise from the top left corner: corner, top edge, corner, right edge, corner,
// bottom edge, corner, left edge. Draw_frame picks the characters by these indices.
constexpr std::array<std::uint8_t, 8> Single_frame = {218, 196, 191, 179, 217, 196, 192, 179};
constexpr std::array<std::uint8_t, 8> Double_frame = {201, 205, 187, 186, 188, 205, 200, 186};

void Save_area(Ui& ui, Window_element& e, int top, int left, int bottom, int right,
               bool attributes_only) {
    // The area is clipped to the screen before it is stored, so a frame reaching past the edge is
    // saved only where cells exist. Restore_area uses the clipped edges and never has to clip
    // again.
    top = std::max(top, 1);
    left = std::max(left, 1);
    bottom = std::min(bottom, Text_screen::Rows);
    right = std::min(right, Text_screen::Columns);
    e.save_top = top;
    e.save_left = left;
    e.save_bottom = bottom;
    e.save_right = right;
    e.attributes_only = attributes_only;
    e.saved.clear();
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c) e.saved.push_back(ui.screen.At(r, c));
}

void Restore_area(Ui& ui, const Window_element& e) {
    // The cells were saved row by row from left to right. The same walk here lets one running
    // index find each of them.
    std::size_t i = 0;
    for (int r = e.save_top; r <= e.save_bottom; ++r)
        for (int c = e.save_left; c <= e.save_right; ++c, ++i) {
            // For a window that only recolours cells, the characters now on the screen stay, so
            // text written there while it was open survives the closing.
            if (e.attributes_only)
                ui.screen.At(r, c).attr = e.saved[i].attr;
            else
                ui.screen.At(r, c) = e.saved[i];
        }
}

void Put_cell(Ui& ui, int row, int column, std::uint8_t ch, std::uint8_t attr) {
    // Rows and columns count from 1. A cell outside the screen is dropped silently, which lets the
    // drawing code run frames and labels past the edge.
    if (Text_screen::Inside(row, column)) ui.screen.At(row, column) = Cell{ch, attr};
}

void Set_attr(Ui& ui, int row, int column, std::uint8_t attr) {
    if (Text_screen::Inside(row, column)) ui.screen.At(row, column).attr = attr;
}

char Item_char(std::string_view text, int index) {
    // Labels shorter than the menu are padded with blanks, so each item fills its full width.
    return index < static_cast<int>(text.size()) ? text[index] : ' ';
}

void Draw_frame(Ui& ui, int top, int left, int bottom, int right,
                const std::array<std::uint8_t, 8>& f, std::uint8_t attr) {
    Put_cell(ui, top, left, f[0], attr);
    for (int c = left + 1; c < right; ++c) Put_cell(ui, top, c, f[1], attr);
    Put_cell(ui, top, right, f[2], attr);
    for (int r = top + 1; r < bottom; ++r) {
        Put_cell(ui, r, right, f[3], attr);
        Put_cell(ui, r, left, f[7], attr);
    }
    Put_cell(ui, bottom, right, f[4], attr);
    for (int c = left + 1; c < right; ++c) Put_cell(ui, bottom, c, f[5], attr);
    Put_cell(ui, bottom, left, f[6], attr);
}

// Items count from 1. With column 3 and width 10 the step is 13, so item 2 starts at column 16.
int Item_column(const Menu_fields& m, int j) { return m.column + (j - 1) * (m.width + 3); }

void Draw_menu_bar(Ui& ui) {
    const Menu_fields& m = Top_window(ui).record.menu;
    ui.screen.Fill(m.row, 1, Text_screen::Columns, Cell{' ', m.normal_attribute});
    for (int j = 1; j <= m.count; ++j) {
        const int c = Item_column(m, j);
        for (int k = 0; k < m.width; ++k)
            Put_cell(ui, m.row, c + k, static_cast<std::uint8_t>(Item_char(m.items[j - 1], k)),
                     m.normal_attribute);
        // The hot position counts from 1 and the label starts at c itself, hence the - 1: position
        // 2 colours the cell c + 1.
        Set_attr(ui, m.row, c + m.hot_positions[j - 1] - 1, m.hot_attribute);
    }
    Highlight_item(ui, m.selection);
}

void Draw_pull_down(Ui& ui) {
    const Menu_fields& m = Top_window(ui).record.menu;
    // The frame takes one cell on each side of the items. With row 2, column 3, nine items and
    // width 11 it reaches row 12 and column 15. Open_window saves the area by the same formula, so
    // the two must change together.
    const int bottom = m.row + m.count + 1, right = m.column + m.width + 1;
    Draw_frame(ui, m.row, m.column, bottom, right, Single_frame, 0x0F);
    for (int j = 1; j <= m.count; ++j) {
        for (int k = 0; k < m.width; ++k)
            Put_cell(ui, m.row + j, m.column + 1 + k,
                     static_cast<std::uint8_t>(Item_char(m.items[j - 1], k)), m.normal_attribute);
        // The label starts one column inside the frame, so the 1-based hot position can be added
        // to the frame column without a correction.
        Set_attr(ui, m.row + j, m.column + m.hot_positions[j - 1], m.hot_attribute);
    }
    Highlight_item(ui, m.selection);
}

// Writes one character at the cursor of the screen's text window; the cursor
// wraps to the next row, and the window scrolls when a character is written
// below its last row.
void Window_put_char(Ui& ui, std::uint8_t ch, std::uint8_t attr) {
    Text_screen& s = ui.screen;
    // Scrolling waits until a character really needs the new row. Filling the last cell just
    // leaves the cursor below the window, and a full window keeps its top row until more text
    // comes.
    if (s.cursor_row > s.window_bottom) {
        for (int r = s.window_top; r < s.window_bottom; ++r)
            for (int c = s.window_left; c <= s.window_right; ++c)
                s.At(r, c) = s.At(r + 1, c);
        // After the rows moved up, the last one still holds its old content and has to be blanked
        // in the current colour.
        s.Fill(s.window_bottom, s.window_left, s.window_right - s.window_left + 1,
               Cell{' ', s.colour});
        s.cursor_row = s.window_bottom;
    }
    Put_cell(ui, s.cursor_row, s.cursor_column, ch, attr);
    if (++s.cursor_column > s.window_right) {
        s.cursor_column = s.window_left;
        ++s.cursor_row;
        if (s.cursor_row > Text_screen::Rows) s.cursor_row = Text_screen::Rows;
    }
}

void Draw_text_window(Ui& ui, std::string_view text) {
    Window_element& e = Top_window(ui);
    const Text_fields& t = e.record.text;
    Text_screen& s = ui.screen;
    const bool framed = t.frame_style == Frame_single || t.frame_style == Frame_double;
    if (framed) {
        Draw_frame(ui, t.top - 1, t.left - 1, t.bottom + 1, t.right + 1,
                   t.frame_style == Frame_double ? Double_frame : Single_frame,
                   t.frame_attribute);
        int offset = t.title_offset;
        // Centring uses the free space halved: "Load file name" has 14 characters between columns
        // 12 and 42, so (30 - 14) / 2 = 8 and it starts at column 20. A title that is too long
        // starts at the left edge.
        if (offset == 0)
            offset = std::max(0, (t.right - t.left - static_cast<int>(t.title.size())) / 2);
        s.Put_text(t.top - 1, t.left + offset, t.title, t.frame_attribute);
        if (!t.footer.empty()) {
            const int at = std::max(0, (t.right - t.left - static_cast<int>(t.footer.size())) / 2);
            s.Put_text(t.bottom + 1, t.left + at, t.footer, t.frame_attribute);
        }
    }
    // These limits steer the wrapping and scrolling in Window_put_char, so they must be set before
    // the text is written below.
    s.window_top = t.top;
    s.window_bottom = t.bottom;
    s.window_left = t.left;
    s.window_right = t.right;
    // The old colour has to be kept before the next line replaces it; Close_window puts it back.
    e.saved_colour = s.colour;
    s.colour = t.text_attribute;
    for (int r = t.top; r <= t.bottom; ++r)
        s.Fill(r, t.left, t.right - t.left + 1, Cell{' ', t.text_attribute});
    s.cursor_row = t.top;
    s.cursor_column = t.left;
    bool highlight_next = false;
    for (char c : text) {
        // In a framed window a $ is not shown but highlights the character after it, and "$$"
        // shows one highlighted $. Without a frame a $ is ordinary text.
        if (framed && c == '$' && !highlight_next) {
            highlight_next = true;
            continue;
        }
        // The opening text never scrolls its own beginning away.
        if (s.cursor_row > t.bottom) break;
        Window_put_char(ui, static_cast<std::uint8_t>(c),
                        highlight_next ? t.highlight_attribute : t.text_attribute);
        highlight_next = false;
    }
    // Back to the first cell, so later output through Text_window_write starts at the top, over
    // the opening text.
    s.cursor_row = t.top;
    s.cursor_column = t.left;
    if (t.accept_key != 0) {
        s.cursor_start = 6;
        s.cursor_end = 7;
    }
}

// Opening of a field dialog: the frame and text for styles 1 and 2.
void Draw_field_dialog(Ui& ui, std::string_view text) {
    Window_element& e = Top_window(ui);
    const Dialog_fields& d = e.record.dialog;
    Text_screen& s = ui.screen;
    // This style lies over cells already on the screen: it changes their colours and marks the
    // cursor cell, without frame or text. Open_window accordingly asks Save_area for an
    // attributes-only restore.
    if (d.style == Style_cell_cursor) {
        for (int r = d.top; r <= d.bottom; ++r)
            for (int c = d.left; c <= d.right; ++c) Set_attr(ui, r, c, d.normal_attribute);
        Set_attr(ui, d.cursor_row, d.cursor_column, d.Cursor_attribute);
        return;
    }
    // Unlike in text windows, the four edges of a dialog are the frame itself, and the inner area
    // has edges of its own.
    Draw_frame(ui, d.top, d.left, d.bottom, d.right, Single_frame, d.normal_attribute);
    int offset = d.title_offset;
    if (offset == 0)
        offset = std::max(0, (d.right - d.left - static_cast<int>(d.title.size())) / 2);
    s.Put_text(d.top, d.left + offset + 1, d.title, d.normal_attribute);
    for (int r = d.area_top; r <= d.area_bottom; ++r)
        s.Fill(r, d.area_left, d.area_right - d.area_left + 1, Cell{' ', d.normal_attribute});
    // The text goes on a single row from the cursor position and does not wrap. The area was
    // blanked first, so the text must be written after that loop.
    int column = d.cursor_column;
    bool highlight_next = false;
    for (char c : text) {
        if (c == '$' && !highlight_next) {
            highlight_next = true;
            continue;
        }
        Put_cell(ui, d.cursor_row, column++, static_cast<std::uint8_t>(c),
                 highlight_next ? d.Cursor_attribute : d.normal_attribute);
        highlight_next = false;
    }
}

// Also hands the message line the colours of the new Top_window.
void Rebuild_key_hints(Ui& ui) {
    const Window_record& r = Top_window(ui).record;
    Message_state& msg = ui.messages;
    std::vector<Key_hint> pairs;
    switch (r.kind) {
    case Kind_menu_bar:
    case Kind_pull_down: {
        const Menu_fields& m = r.menu;
        msg.Normal_attr = m.normal_attribute;
        msg.Highlight_attr = m.selected_attribute;
        if (m.previous_key != 0 || m.next_key != 0) {
            // The empty label joins this key to the next one, so both arrows share a single "-Pick
            // topic".
            pairs.push_back({m.previous_key, ""});
            pairs.push_back({m.next_key, "-Pick topic  "});
        }
        if (m.select_key != 0) pairs.push_back({m.select_key, "-Go to topic  "});
        if (m.exit_key != 0) pairs.push_back({m.exit_key, "-Exit menu  "});
        if (m.main_key != 0) pairs.push_back({m.main_key, "-Main menu  "});
        // The labels are hot like the menu's letters; $-marked message text
        // keeps the selected attribute.
        Build_key_hints(ui, m.normal_attribute, m.hot_attribute, pairs);
        break;
    }
    case Kind_text_window: {
        const Text_fields& t = r.text;
        msg.Normal_attr = t.frame_attribute;
        msg.Highlight_attr = t.highlight_attribute;
        if (t.no_save_key == 0 && t.main_key == 0 && t.accept_key == 0) {
            // No key works here, so the spots left by the window below must not stay clickable.
            msg.Hot_spots.clear();
            break;
        }
        if (t.no_save_key != 0) pairs.push_back({t.no_save_key, "-No Save  "});
        if (t.main_key != 0) pairs.push_back({t.main_key, "-Main menu  "});
        if (t.accept_key != 0) pairs.push_back({t.accept_key, "-Save  "});
        Build_key_hints(ui, t.frame_attribute, t.highlight_attribute, pairs);
        break;
    }
    default: {
        const Dialog_fields& d = r.dialog;
        msg.Normal_attr = d.normal_attribute;
        msg.Highlight_attr = d.Cursor_attribute;
        msg.Cursor_attr = d.Cursor_attribute;
        if (!d.arrows_text.empty()) {
            pairs.push_back({Key_left, ""});
            pairs.push_back({Key_right, d.arrows_text});
        }
        // A key is announced only if it has both a code and a label, so a dialog can have a
        // working key without a hint.
        if (d.key_1 != 0 && !d.key_1_text.empty()) pairs.push_back({d.key_1, d.key_1_text});
        if (d.key_2 != 0 && !d.key_2_text.empty()) pairs.push_back({d.key_2, d.key_2_text});
        if (d.key_4 != 0 && !d.key_4_text.empty()) pairs.push_back({d.key_4, d.key_4_text});
        if (d.main_key != 0 && !d.main_key_text.empty())
            pairs.push_back({d.main_key, d.main_key_text});
        Build_key_hints(ui, d.normal_attribute, d.Cursor_attribute, pairs);
        break;
    }
    }
}

// One key of a menu; the code when it chose one.
std::optional<Action> Menu_turn(Ui& ui) {
    const int k = Next_menu_key(ui);
    const Menu_fields& m = Top_window(ui).record.menu;
    // Letters are compared before the movement keys, and a match chooses the item at once, without
    // Return.
    for (int i = 1; i <= Max_menu_items; ++i) {
        if (k == m.letters[i - 1]) {
            const Action code = m.actions[i - 1];
            if (i <= m.count) Highlight_item(ui, i);
            return code;
        }
    }
    if (k == m.previous_key) {
        // The selection wraps round: from item 1 of 9 this key goes to 9, and the next key goes
        // from 9 to 1.
        Highlight_item(ui, m.selection <= 1 ? m.count : m.selection - 1);
    } else if (k == m.next_key) {
        Highlight_item(ui, m.selection >= m.count ? 1 : m.selection + 1);
    } else if (k == m.select_key) {
        return m.actions[std::clamp<int>(m.selection, 1, Max_menu_items) - 1];
    } else if (k == m.exit_key) {
        // The record that m refers to leaves the stack here, so nothing after this may use m. With
        // no code returned, Select_action goes on with the window underneath.
        Close_window(ui);
    } else if (k == m.main_key) {
        Close_to_menu_bar(ui);
    } else if (k == m.previous_menu_key || k == m.next_menu_key) {
        const int exit_key = m.exit_key;
        // The key pushed last is read first. Right therefore becomes Escape to close this menu,
        // Right to move along the bar and Return to open the neighbour; in another order the arrow
        // would reach the wrong window.
        Push_key(ui, m.reopen_key);
        Push_key(ui, k);
        Push_key(ui, exit_key);
    } else if (k == Key_home) {
        Highlight_item(ui, 1);
    } else if (k == Key_end) {
        Highlight_item(ui, m.count);
    }
    return std::nullopt;
}

// The editor loops while its result is 0, so no value here may be 0.
enum Line_result { Line_main = 1, Line_no_save = 2, Line_accept = 3 };

// The line editor of text windows; the text lives only on the screen.
int Line_editor(Ui& ui) {
    const Text_fields t = Top_window(ui).record.text;
    Text_screen& s = ui.screen;
    const int row = t.top, first = t.left;
    // One less than the visible width, so the cursor still fits behind a full line. Open_window
    // cuts the offered text by the same rule.
    const int max_length = t.right - t.left;
    int length = std::min(static_cast<int>(ui.Message_text.size()), max_length);
    // The cursor position counts from 1 and may reach length + 1, the place behind the last
    // character.
    int p = 1;
    bool edited = false;
    ui.Message_text.clear();
    const bool input_line = t.accept_key != 0;
    // Typing replaces the offered text. A cursor key or an edit first keeps
    // it; a key that does nothing (a refused one, Backspace at the start)
    // leaves the offer standing.
    bool offer_stands = true;
    auto at = [&](int position) -> Cell& { return s.At(row, first + position - 1); };
    // In "Name, from, to" only the name keeps its case: the rest are hex numbers.
    auto keeps_case = [&](int position) {
        // Blanks and commas in front of the name do not end it; the first one after it does. For
        // "ab 10" position 2 still keeps its case, while position 4 does not, as the blank at 3
        // follows a name.
        if (t.letters != Letters_name_first) return t.letters == Letters_as_typed;
        bool in_name = false;
        for (int i = 1; i < position; ++i) {
            const bool separator = at(i).ch == ' ' || at(i).ch == ',';
            if (separator && in_name) return false;
            in_name = in_name || !separator;
        }
        return true;
    };
    auto delete_at_cursor = [&] {
        // Needs p to be at most length. Deleting at position 2 of "ABC" moves C to position 2,
        // blanks position 3 and leaves length 2.
        for (int i = p; i < length; ++i) at(i).ch = at(i + 1).ch;
        at(length).ch = ' ';
        --length;
        edited = true;
    };
    int result = 0;
    while (result == 0) {
        s.cursor_row = row;
        s.cursor_column = first + p - 1;
        if (input_line) {
            s.cursor_start = 6;
            s.cursor_end = 7;
        }
        const int k = Next_menu_key(ui);
        // A hardcopy leaves the text and the offer to replace it as they were.
        if (ui.windows.Hardcopy_space) continue;
        // The offer is withdrawn first and given back only by the branches that changed nothing,
        // so a new branch that should leave it standing must restore it itself.
        const bool offered = offer_stands;
        offer_stands = false;
        // The two leaving keys are tested before input_line, because information windows are
        // closed by them as well.
        if (k == t.main_key) {
            result = Line_main;
        } else if (k == t.no_save_key) {
            result = Line_no_save;
        } else if (!input_line) {
            // an information window ignores every other key
        } else if (k == t.accept_key) {
            result = Line_accept;
        } else if (k == Key_del) {
            if (p <= length) delete_at_cursor();
        } else if (k == Key_left) {
            if (p > 1) --p;
        } else if (k == Key_right) {
            if (p <= length) ++p;
        } else if (k == Key_backspace) {
            if (p > 1) {
                --p;
                delete_at_cursor();
            } else {
                offer_stands = offered;
            }
        } else if (k == Key_home) {
            p = 1;
        } else if (k == Key_end) {
            p = length + 1;
        } else if (Input_line_character(k) && (length < max_length || offered)) {
            if (offered) {
                for (int i = 1; i <= length; ++i) at(i).ch = ' ';
                length = 0;
                p = 1;
            }
            // Moving from the end backwards keeps each character from being overwritten before it
            // was copied. To put B at position 2 of "AC", C goes to position 3 first.
            for (int i = length; i >= p; --i) at(i + 1).ch = at(i).ch;
            at(p) = Cell{static_cast<std::uint8_t>(keeps_case(p) ? Typed_case(ui, k) : k),
                         t.text_attribute};
            ++length;
            ++p;
            edited = true;
        } else {
            Error_beep(ui);
            offer_stands = offered;
        }
    }
    // The text is read back from the screen for every result, so Message_text holds the edited
    // line even after the no-save key. Whoever closes the window decides whether to use it.
    std::string text;
    for (int i = 1; i <= length; ++i) text.push_back(static_cast<char>(at(i).ch));
    ui.Message_text = text;
    // Any insertion or deletion counts as a change, even when the line ends up reading the same as
    // the offer.
    ui.windows.Offer_unchanged = !edited;
    return result;
}

}  // namespace

// The stack must not be empty. The reference points into the vector, so it must not be used after
// a window was opened or closed.
Window_element& Top_window(Ui& ui) { return ui.windows.stack.back(); }
const Window_element& Top_window(const Ui& ui) { return ui.windows.stack.back(); }
int Window_depth(const Ui& ui) { return ui.windows.depth; }

// Leaves two elements: a base at depth 0 that was never opened and saved no cells, and the bar
// opened over it at depth 1. The base keeps Top_window valid, and a first pull-down then gets
// depth 2. Keys still queued for the old windows are dropped.
void Reset_window_stack(Ui& ui, Window_id bar) {
    Window_state& w = ui.windows;
    w.stack.clear();
    ui.keys.Key_queue.clear();
    w.depth = 0;
    Window_element bottom;
    bottom.record = w.Description(bar);
    bottom.source = bar;
    bottom.depth = 0;
    w.stack.push_back(std::move(bottom));
    ui.Message_text.clear();
    Open_window(ui, bar, ui.Message_text);
}

void Open_window(Ui& ui, Window_id id) {
    // Offers whatever Message_text holds at the moment, such as a text set by the caller or left
    // by the last line editor.
    const std::string text = ui.Message_text;
    Open_window(ui, id, text);
}

void Open_window(Ui& ui, Window_id id, std::string_view text) {
    Window_state& w = ui.windows;
    Window_element e;
    // The window works on its own copy of the description; changes reach the table only when it
    // closes.
    e.record = w.Description(id);
    e.source = id;
    e.depth = ++w.depth;
    const Window_record& r = e.record;
    // The cells must be saved before anything is drawn, and the area has to cover everything the
    // drawing for this kind touches, including the frame.
    switch (r.kind) {
    case Kind_menu_bar:
        Save_area(ui, e, r.menu.row, 1, r.menu.row, Text_screen::Columns, false);
        break;
    case Kind_pull_down:
        Save_area(ui, e, r.menu.row, r.menu.column, r.menu.row + r.menu.count + 1,
                  r.menu.column + r.menu.width + 1, false);
        break;
    case Kind_text_window:
        if (r.text.frame_style == Frame_none)
            Save_area(ui, e, r.text.top, r.text.left, r.text.bottom, r.text.right, false);
        else
            Save_area(ui, e, r.text.top - 1, r.text.left - 1, r.text.bottom + 1,
                      r.text.right + 1, false);
        break;
    default:
        if (r.dialog.style == Style_cell_cursor)
            Save_area(ui, e, r.dialog.top, r.dialog.left, r.dialog.bottom, r.dialog.right, true);
        else
            Save_area(ui, e, r.dialog.top - 1, r.dialog.left - 1, r.dialog.bottom + 1,
                      r.dialog.right + 1, false);
        break;
    }
    // Text windows and dialogs carry their text in Message_text (the line
    // editor and the click mapping read it there).
    std::string shown(text);
    // An input line offers no more than it can edit.
    if (r.kind == Kind_text_window && r.text.accept_key != 0)
        shown = shown.substr(0, static_cast<std::size_t>(std::max(0, r.text.right - r.text.left)));
    // Menus leave Message_text alone, so a text waiting there outlives the opening of a menu.
    if (r.kind == Kind_text_window || r.kind == Kind_field_dialog) ui.Message_text = shown;
    w.stack.push_back(std::move(e));
    // The record was moved into the stack, so it is looked up there again; r no longer describes
    // it.
    switch (Top_window(ui).record.kind) {
    case Kind_menu_bar: Draw_menu_bar(ui); break;
    case Kind_pull_down: Draw_pull_down(ui); break;
    case Kind_text_window: Draw_text_window(ui, shown); break;
    default: Draw_field_dialog(ui, shown); break;
    }
    Rebuild_key_hints(ui);
}

void Close_window(Ui& ui) {
    Window_state& w = ui.windows;
    // The base element saved no screen area and must stay, so an attempt to close it only gives a
    // message.
    if (w.stack.size() <= 1) {
        Alert_line(ui, "IE11: chyba POP menu ");
        return;
    }
    // The element is taken out before the pop because its saved cells and its record are still
    // needed below.
    Window_element e = std::move(w.stack.back());
    w.stack.pop_back();
    Restore_area(ui, e);
    if (e.record.kind == Kind_text_window) ui.screen.colour = e.saved_colour;
    // Writing the record back makes a menu remember its selection: closed on item 3, it opens on
    // item 3 again.
    w.Description(e.source) = e.record;
    --w.depth;
    Text_screen& s = ui.screen;
    const Window_record& top = Top_window(ui).record;
    // A text window that is uncovered gets its scrolling limits back; otherwise the limits become
    // the whole screen. The cursor position is not restored, and Line_editor sets it again before
    // each key.
    if (top.kind == Kind_text_window) {
        s.window_top = top.text.top;
        s.window_bottom = top.text.bottom;
        s.window_left = top.text.left;
        s.window_right = top.text.right;
    } else {
        s.window_top = 1;
        s.window_left = 1;
        s.window_bottom = Text_screen::Rows;
        s.window_right = Text_screen::Columns;
        s.cursor_start = 32;
    }
    // The hints describe the top window, so they can be rebuilt only after the pop.
    Rebuild_key_hints(ui);
}

// Stops at depth 1, where Reset_window_stack opened the bar; windows above it close one by one so
// that each restores its own cells.
void Close_to_menu_bar(Ui& ui) {
    while (ui.windows.stack.size() > 1 && Top_window(ui).depth > 1) Close_window(ui);
}

void Highlight_item(Ui& ui, int n) {
    Menu_fields& m = Top_window(ui).record.menu;
    // The bounds are those of the arrays, not of the item count, so callers must keep n within
    // count. An empty menu asks for item 0 when wrapping and gets 1.
    if (n < 1) n = 1;
    if (n > Max_menu_items) n = Max_menu_items;
    const int old = std::clamp<int>(m.selection, 1, Max_menu_items);
    if (Top_window(ui).record.kind == Kind_menu_bar) {
        const int c = Item_column(m, old);
        // The old item is put back to its normal colours before the new one is marked. In this
        // order the call also works when both are the same, as when a menu is first drawn.
        for (int k = 0; k < m.width; ++k) Set_attr(ui, m.row, c + k, m.normal_attribute);
        Set_attr(ui, m.row, c + m.hot_positions[old - 1] - 1, m.hot_attribute);
        const int nc = Item_column(m, n);
        // On the bar only the characters that are not blanks change colour, so the mark covers the
        // word without its padding. In a pull-down the full width is marked.
        for (int k = 0; k < m.width; ++k)
            if (Text_screen::Inside(m.row, nc + k) && ui.screen.At(m.row, nc + k).ch != ' ')
                ui.screen.At(m.row, nc + k).attr = m.selected_attribute;
    } else {
        for (int k = 1; k <= m.width; ++k) Set_attr(ui, m.row + old, m.column + k, m.normal_attribute);
        Set_attr(ui, m.row + old, m.column + m.hot_positions[old - 1], m.hot_attribute);
        for (int k = 1; k <= m.width; ++k)
            Set_attr(ui, m.row + n, m.column + k, m.selected_attribute);
    }
    m.selection = static_cast<std::uint8_t>(n);
}

int Next_menu_key(Ui& ui) {
    ui.windows.Hardcopy_space = false;
    // Queued keys go out exactly as they were pushed and skip the translations below, so
    // replacement keys are not translated a second time.
    if (!Key_queue_empty(ui)) {
        ui.keys.Last_raw_key = 0;  // a queued key was never typed as it is
        return Pop_key(ui);
    }
    int key = 0;
    while (key == 0) {
        key = Read_key(ui);
        if (key == Key_alt_u) {
            Screen_hardcopy(ui);
            // The flag distinguishes this space from a typed one: Line_editor skips it, and none
            // of the menus use a space as a letter.
            ui.windows.Hardcopy_space = true;
            return Key_space;
        }
        // The serial terminal gives 0 when left, or Alt-G to run Go.
        if (key == Key_alt_e && (key = Serial_view(ui)) == 0) continue;
        // The C source view likewise.
        if (key == Key_alt_v && (key = Source_view(ui)) == 0) continue;
        // A key handed back by one of the views runs through the translations below like a typed
        // one, so Alt-G from there still becomes the keys for Go.
        const std::uint8_t kind =
            ui.windows.stack.empty() ? std::uint8_t{Kind_menu_bar} : Top_window(ui).record.kind;
        switch (kind) {
        case Kind_menu_bar:
            // Down on the bar opens the selected menu, as Return does.
            if (key == Key_down) key = Key_return;
            break;
        case Kind_pull_down:
            if (key == Key_pgup || key == Key_pgdn) {
                // Page keys move one item and then open it: the movement is returned now and the
                // queued Return follows.
                key = key == Key_pgup ? Key_up : Key_down;
                Push_key(ui, Key_return);
            }
            break;
        case Kind_text_window:
        case Kind_field_dialog:
            if (key == Key_pgup || key == Key_pgdn) {
                // Return is pushed first and so read last. PgDn in a text window becomes Return to
                // accept the line, Down to move on in the menu below and Return to open the next
                // item; a dialog is left with Escape instead.
                Push_key(ui, Key_return);
                Push_key(ui, key == Key_pgup ? Key_up : Key_down);
                key = kind == Kind_text_window ? Key_return : Key_escape;
            }
            break;
        default:
            break;
        }
        for (const Hot_key_entry& h : Hot_keys) {
            if (key != h.key) continue;
            key = h.replacement;
            // The list is stored backwards, as the last key pushed is read first. Alt-S gives
            // Escape to leave the current window, F10 to get back to the bar, R for the Run menu
            // and S for Step. A 0 ends the list.
            for (std::uint8_t k : h.pushed) {
                if (k == 0) break;
                Push_key(ui, k);
            }
            break;
        }
    }
    return key;
}

// Keeps giving turns until one yields an action, so keys that only move, open nothing or close a
// window never return to the caller. A menu is still open when its action is returned, whereas an
// accepted text window has already been closed.
Action Select_action(Ui& ui) {
    for (;;) {
        switch (Top_window(ui).record.kind) {
        case Kind_menu_bar:
        case Kind_pull_down:
            if (const std::optional<Action> code = Menu_turn(ui)) return *code;
            break;
        case Kind_text_window:
            switch (Line_editor(ui)) {
            case Line_main: Close_to_menu_bar(ui); break;
            case Line_no_save: Close_window(ui); break;
            default: {
                // The action must be read before the window is closed, since its record leaves the
                // stack then. The entered text stays available in Message_text.
                const Action code = Top_window(ui).record.text.action;
                Close_window(ui);
                return code;
            }
            }
            break;
        default:
            if (const std::optional<Action> code = Dialog_select_turn(ui)) return *code;
            break;
        }
    }
}

// Only opens the window and does not wait for a key. It stays on top until a later turn or an
// explicit close removes it.
void Error_box(Ui& ui, std::string_view text) { Open_window(ui, Window_id::Error_window, text); }

// Writes within the limits and in the colour set by Draw_text_window, from wherever the cursor
// stands. A $ has no special meaning here.
void Text_window_write(Ui& ui, std::string_view text) {
    Text_screen& s = ui.screen;
    for (char c : text) {
        if (c == '\n') {
            s.cursor_column = s.window_left;
            // A newline on the last row may leave the cursor one row below the window; the
            // scrolling happens when the next character is written, so a closing newline costs no
            // row.
            if (s.cursor_row <= s.window_bottom) ++s.cursor_row;
            if (s.cursor_row > Text_screen::Rows) s.cursor_row = Text_screen::Rows;
        } else if (c == '\r') {
            // Only the column goes back, so the text that follows overwrites the current row.
            s.cursor_column = s.window_left;
        } else {
            Window_put_char(ui, static_cast<std::uint8_t>(c), s.colour);
        }
    }
}

}  // namespace tavro
