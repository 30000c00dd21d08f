// The 80x25 text screen as a value: code-page-437 characters and attribute
// bytes, the cursor, and the screen library's text window and current colour.
// All drawing, saving and attribute searching works on this buffer; only the
// terminal backend turns it into output.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tavro {

struct Cell {
    std::uint8_t ch = ' ';
    std::uint8_t attr = 0x07;
    bool operator==(const Cell&) const = default;
};

struct Text_screen {
    static constexpr int Rows = 25;
    static constexpr int Columns = 80;

    std::array<Cell, Rows * Columns> cells{};

    // Cursor, 1-based; shape as the BIOS scan lines (start 32 = hidden).
    int cursor_row = 1;
    int cursor_column = 1;
    std::uint8_t cursor_start = 6;
    std::uint8_t cursor_end = 7;

    // Text window of the screen library (1-based, inclusive) and colour.
    int window_left = 1, window_top = 1, window_right = Columns, window_bottom = Rows;
    std::uint8_t colour = 0x07;

    // A small panel shown beside the 80x25 cells (right of them, else below)
    // on a terminal that has room for it; nothing on an 80x25 one.
    static constexpr int Side_rows = 7;
    static constexpr int Side_columns = 14;
    std::array<Cell, Side_rows * Side_columns> side{};
    bool side_used = false;
    Cell& Side_at(int row, int column) { return side[(row - 1) * Side_columns + (column - 1)]; }
    const Cell& Side_at(int row, int column) const {
        return side[(row - 1) * Side_columns + (column - 1)];
    }

    static constexpr bool Inside(int row, int column) {
        return row >= 1 && row <= Rows && column >= 1 && column <= Columns;
    }
    // Row and column are 1-based; callers stay inside the screen.
    Cell& At(int row, int column) { return cells[(row - 1) * Columns + (column - 1)]; }
    const Cell& At(int row, int column) const {
        return cells[(row - 1) * Columns + (column - 1)];
    }

    // Writes text from (row, column) in one attribute, cut at the right edge.
    void Put_text(int row, int column, std::string_view text, std::uint8_t attribute) {
        if (row < 1 || row > Rows) return;
        for (char c : text) {
            if (column > Columns) break;
            if (column >= 1) At(row, column) = Cell{static_cast<std::uint8_t>(c), attribute};
            ++column;
        }
    }
    // Writes text keeping the attributes already on the screen.
    void Put_chars(int row, int column, std::string_view text) {
        if (row < 1 || row > Rows) return;
        for (char c : text) {
            if (column > Columns) break;
            if (column >= 1) At(row, column).ch = static_cast<std::uint8_t>(c);
            ++column;
        }
    }
    void Fill(int row, int column, int count, Cell cell) {
        for (int i = 0; i < count; ++i)
            if (Inside(row, column + i)) At(row, column + i) = cell;
    }
    void Clear(std::uint8_t attribute) { cells.fill(Cell{' ', attribute}); }
    bool Cursor_hidden() const { return cursor_start >= 32; }
};

}  // namespace tavro
