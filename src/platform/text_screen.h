// The 80x25 text screen as a value: code-page-437 characters and attribute
// bytes, the cursor, and the screen library's text window and current colour.
// All drawing, saving and attribute searching works on this buffer; only the
// terminal backend turns it into output.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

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

    // Larger panes beside the screen (the program's source, the serial
    // terminal), placed by Lay_out_beside; none on an 80x25 terminal.
    struct Pane {
        int top = 0, left = 0;  // 0-based terminal cell of its first cell
        int rows = 0, columns = 0;
        std::vector<Cell> cells;  // rows x columns, row by row
        bool operator==(const Pane&) const = default;
    };
    std::vector<Pane> panes;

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

// Where the space beside the 80x25 cells goes on a terminal of rows x
// columns: the small side panel (right of the screen from row 2, else under
// its right end), the source pane right of the screen (under the side panel
// when that is used), the serial terminal under the screen; without room to
// the right both share the rows below. A place with no rows is not there.
struct Beside_place {
    int top = 0, left = 0, rows = 0, columns = 0;
    bool Used() const { return rows > 0 && columns > 0; }
};
struct Beside_layout {
    Beside_place side, source, serial;
};

inline Beside_layout Lay_out_beside(int rows, int columns, bool side_used) {
    constexpr int W = Text_screen::Columns, H = Text_screen::Rows;
    constexpr int Min_source_columns = 30, Min_rows = 4;
    Beside_layout l;
    if (columns >= W + 1 + Text_screen::Side_columns)
        l.side = {1, W + 1, Text_screen::Side_rows, Text_screen::Side_columns};
    else if (rows >= H + Text_screen::Side_rows)
        l.side = {H, W - Text_screen::Side_columns, Text_screen::Side_rows, Text_screen::Side_columns};
    const bool side_right = side_used && l.side.Used() && l.side.top < H;
    const bool side_below = side_used && l.side.Used() && l.side.top >= H;
    if (columns - (W + 1) >= Min_source_columns) {
        const int top = side_right ? l.side.top + l.side.rows + 1 : 0;
        l.source = {top, W + 1, std::min(rows, H) - top, columns - (W + 1)};
    }
    const int below = side_below ? H + Text_screen::Side_rows : H;
    const int spare = rows - below;
    if (spare >= Min_rows) {
        if (l.source.Used()) {
            l.serial = {below, 0, spare, columns};
        } else if (spare >= 2 * Min_rows + 4) {
            l.source = {below, 0, spare / 2, columns};
            l.serial = {below + spare / 2, 0, spare - spare / 2, columns};
        } else {
            l.source = {below, 0, spare, columns};
        }
    }
    return l;
}

}  // namespace tavro
