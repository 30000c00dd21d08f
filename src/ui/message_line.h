// Row 25: messages with key markup and hot spots, prompts, alerts.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text_screen.h"

namespace tavro {

struct Ui;

constexpr int Message_row = 25;
constexpr int Max_hot_spots = 10;
constexpr int Message_stack_depth = 5;

struct Hot_spot {
    int first_column = 0, last_column = 0;
    int key = 0;
    bool operator==(const Hot_spot&) const = default;
};

struct Saved_message_line {
    std::array<Cell, Text_screen::Columns> row{};
    std::vector<Hot_spot> hot_spots;
};

struct Message_state {
    // The live Hot_spot_table: what row 25 shows now; at most Max_hot_spots.
    std::vector<Hot_spot> Hot_spots;
    // Message_stack: level i (1..Depth) at index i - 1.
    std::array<Saved_message_line, Message_stack_depth> Message_stack{};
    int Depth = 0;
    // Colours of the Top_window for messages; the window system keeps them up
    // to date whenever the top window changes (menus 70/4F, text windows 70/74,
    // field dialogs normal/cursor attribute).
    std::uint8_t Normal_attr = 0x70;
    std::uint8_t Highlight_attr = 0x4F;
    // Cursor attribute of the Top_window field dialog, for Add_hot_label.
    std::uint8_t Cursor_attr = 0x4F;
};

struct Key_hint {
    int key = 0;
    std::string_view text;
};

// Printable name of a key on the hint line (CP437 bytes); empty for none.
std::string_view Key_label(int key);

void Show_message(Ui& ui, std::string_view text);
void Restore_message(Ui& ui);
// Shows text and waits for one of keys (any key or click when empty or both
// 0); returns the last key read.
int Prompt(Ui& ui, std::string_view text, std::initializer_list<int> keys);
int Press_any_key(Ui& ui);
// One more clickable label on the line now shown (key = its first character).
void Add_hot_label(Ui& ui, std::string_view text, int first_column, int last_column);
// Rebuilds row 25 as the key hint line of the pairs that have a Key_label.
void Build_key_hints(Ui& ui, std::uint8_t line_attr, std::uint8_t label_attr,
                     std::span<const Key_hint> pairs);
void Build_key_hints(Ui& ui, std::uint8_t line_attr, std::uint8_t label_attr,
                     std::initializer_list<Key_hint> pairs);
// The key of the first hot spot of row 25 that holds the column, or 0.
int Hot_spot_key(const Ui& ui, int column);
void Alert_line(Ui& ui, std::string_view text);
void Error_beep(Ui& ui);
void Click_sound(Ui& ui);

}  // namespace tavro
