#include "ui/message_line.h"

#include <algorithm>

#include "ui/keyboard.h"
#include "ui/ui.h"

namespace tavro {

namespace {

constexpr int Columns = Text_screen::Columns;
constexpr std::uint8_t Blink = 0x80;
constexpr std::uint8_t Alert_attr = 0x7F;

void Save_row(const Text_screen& s, std::array<Cell, Columns>& into) {
    for (int c = 1; c <= Columns; ++c) into[c - 1] = s.At(Message_row, c);
}

void Put_row(Text_screen& s, const std::array<Cell, Columns>& from) {
    for (int c = 1; c <= Columns; ++c) s.At(Message_row, c) = from[c - 1];
}

// The three characters after "$": a decimal key code, leading blanks allowed.
int Markup_key(std::string_view digits) {
    int value = 0;
    for (char ch : digits) {
        if (ch == ' ' && value == 0) continue;
        if (ch < '0' || ch > '9') break;
        value = value * 10 + (ch - '0');
    }
    return value;
}

}  // namespace

std::string_view Key_label(int key) {
    static constexpr std::string_view F_labels[] = {"F1", "F2", "F3", "F4", "F5",
                                                    "F6", "F7", "F8", "F9", "F10"};
    switch (key) {
        case Key_return: return "<\xD9";
        case Key_escape: return "ESC";
        case Key_space: return "SP";
        case Key_up: return "\x18";
        case Key_left: return "<-";
        case Key_right: return "->";
        case Key_down: return "\x19";
        default: break;
    }
    if (key >= Key_F1 && key <= Key_F10) return F_labels[key - Key_F1];
    return {};
}

void Show_message(Ui& ui, std::string_view text) {
    Message_state& m = ui.messages;
    Text_screen& s = ui.screen;
    text = text.substr(0, Columns);
    const std::uint8_t normal = m.Normal_attr, highlight = m.Highlight_attr;
    if (m.Depth >= Message_stack_depth) {
        Alert_line(ui, "IEC10: pretekl bufr pro radek 25");
        return;
    }
    Saved_message_line& level = m.Message_stack[m.Depth++];
    Save_row(s, level.row);
    level.hot_spots = m.Hot_spots;
    m.Hot_spots.clear();
    s.Fill(Message_row, 1, Columns, Cell{' ', normal});

    int c = 0;  // characters written so far
    bool in_markup = false;
    bool spot_taken = false;  // the open markup got a table entry
    for (std::size_t i = 0; i < text.size(); ++i) {
        char ch = text[i];
        if (ch != '$') {
            if (c < Columns) s.At(Message_row, c + 1) = Cell{static_cast<std::uint8_t>(ch),
                                                            in_markup ? highlight : normal};
            ++c;
        } else if (!in_markup) {
            spot_taken = static_cast<int>(m.Hot_spots.size()) < Max_hot_spots;
            if (spot_taken)
                m.Hot_spots.push_back(Hot_spot{c + 1, c, Markup_key(text.substr(i + 1, 3))});
            i += 3;
            in_markup = true;
        } else {
            if (spot_taken) m.Hot_spots.back().last_column = c;
            in_markup = false;
        }
    }
    if (in_markup && spot_taken) m.Hot_spots.back().last_column = c;  // unclosed label
    if (c >= 4)
        for (int col = c - 2; col <= c; ++col) s.At(Message_row, col).attr |= Blink;
}

void Restore_message(Ui& ui) {
    Message_state& m = ui.messages;
    if (m.Depth == 0) return;
    Saved_message_line& level = m.Message_stack[--m.Depth];
    Put_row(ui.screen, level.row);
    m.Hot_spots = level.hot_spots;
}

int Prompt(Ui& ui, std::string_view text, std::initializer_list<int> keys) {
    Show_message(ui, text);
    const int first = keys.size() > 0 ? *keys.begin() : 0;
    const int second = keys.size() > 1 ? *(keys.begin() + 1) : first;
    int key = Read_key(ui);
    if (first != 0)
        while (key != first && key != second) key = Read_key(ui);
    Restore_message(ui);
    return key;
}

int Press_any_key(Ui& ui) {
    return Prompt(ui, ui.Language == 1 ? " Press any key ..." : " Stiskni ...", {});
}

void Add_hot_label(Ui& ui, std::string_view text, int first_column, int last_column) {
    Text_screen& s = ui.screen;
    if (text.empty() || !Text_screen::Inside(Message_row, first_column)) return;
    s.At(Message_row, first_column).attr = ui.messages.Cursor_attr;
    s.Put_chars(Message_row, first_column, text);
    if (static_cast<int>(ui.messages.Hot_spots.size()) < Max_hot_spots)
        ui.messages.Hot_spots.push_back(
            Hot_spot{first_column, last_column, static_cast<unsigned char>(text[0])});
}

void Build_key_hints(Ui& ui, std::uint8_t line_attr, std::uint8_t label_attr,
                     std::span<const Key_hint> pairs) {
    Text_screen& s = ui.screen;
    auto& spots = ui.messages.Hot_spots;
    s.Fill(Message_row, 1, Columns, Cell{' ', line_attr});
    spots.clear();
    int next = 3;
    for (const Key_hint& pair : pairs) {
        std::string_view label = Key_label(pair.key);
        if (label.empty()) continue;
        const int start = next;
        for (char ch : label) {
            if (next <= Columns)
                s.At(Message_row, next) = Cell{static_cast<std::uint8_t>(ch), label_attr};
            ++next;
        }
        s.Put_chars(Message_row, next, pair.text);
        next += static_cast<int>(pair.text.size());
        if (start <= Columns && static_cast<int>(spots.size()) < Max_hot_spots)
            spots.push_back(Hot_spot{start, std::min(next - 1, Columns), pair.key});
    }
}

void Build_key_hints(Ui& ui, std::uint8_t line_attr, std::uint8_t label_attr,
                     std::initializer_list<Key_hint> pairs) {
    Build_key_hints(ui, line_attr, label_attr,
                    std::span<const Key_hint>(pairs.begin(), pairs.size()));
}

int Hot_spot_key(const Ui& ui, int column) {
    for (const Hot_spot& spot : ui.messages.Hot_spots)
        if (column >= spot.first_column && column <= spot.last_column) return spot.key;
    return 0;
}

void Alert_line(Ui& ui, std::string_view text) {
    Text_screen& s = ui.screen;
    std::array<Cell, Columns> saved;
    Save_row(s, saved);
    std::string line(text.substr(0, Columns));
    line.resize(Columns, ' ');
    s.Put_text(Message_row, 1, line, Alert_attr);
    Read_raw_key(ui);
    Put_row(s, saved);
}

void Error_beep(Ui& ui) { ui.terminal.Beep(); }

void Click_sound(Ui& ui) { ui.terminal.Beep(); }

}  // namespace tavro
