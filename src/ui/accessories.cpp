#include "ui/accessories.h"

#include "files/file_system.h"
#include "ui/keyboard.h"
#include "ui/message_line.h"
#include "ui/ui.h"
#include "ui/windows.h"

namespace tavro {

namespace {

// The version line, then ten lines of 50 characters about the program.
constexpr std::string_view Information_lines[] = {
    "       TAVRO.EXE,  Version 4.6   1990-1996        ",
    "    Instruction-exact simulator of the 8051/8031  ",
    "     for text terminals, with keyboard and mouse  ",
    " -------------------------------------------------",
    "   Cycle counting, timers, serial port, five      ",
    "   interrupt sources, break and condition         ",
    "   registers, trace listing, emulator board link  ",
    "   and a store of the whole simulation state.     ",
    "                                                  ",
    "   This program comes with no warranty; check     ",
    "   results that matter on the real hardware.      ",
};

constexpr int Name_row = 25, Name_column = 29, Name_length = 30;

// The characters an input line takes as text.
constexpr bool Is_input_char(int key) {
    return key == ' ' || key == '!' || (key >= '#' && key <= '&') || (key >= '(' && key <= ':') ||
           (key >= '<' && key <= 'Z') || key == '\\' || key == '^' || key == '_' ||
           (key >= 'a' && key <= 'z') || key == '|';
}

// Reads the name on row 25; false when the user left with ESC.
bool Read_hardcopy_name(Ui& ui, std::string& name) {
    Text_screen& s = ui.screen;
    s.colour = s.At(Name_row, Text_screen::Columns).attr;
    s.cursor_row = Name_row;
    s.cursor_column = Name_column;
    s.cursor_start = 6, s.cursor_end = 7;
    int typed = 0;
    for (;;) {
        const int key = Read_raw_key(ui);
        if (key == Key_return) break;
        if (key == Key_escape || key == Key_none) return false;
        if ((key == Key_left || key == Key_backspace || key == Key_del) && typed > 0) {
            --typed;
            s.At(Name_row, Name_column + typed) = Cell{' ', s.colour};
        } else if (Is_input_char(key) && typed < Name_length) {
            s.At(Name_row, Name_column + typed) = Cell{static_cast<std::uint8_t>(key), s.colour};
            ++typed;
        } else {
            Error_beep(ui);
        }
        s.cursor_column = Name_column + typed;
    }
    name.clear();
    for (int column = Name_column; column <= Text_screen::Columns; ++column) {
        const auto ch = s.At(Name_row, column).ch;
        if (ch == ' ') break;
        name += static_cast<char>(ch);
    }
    return true;
}

}  // namespace

std::string Hardcopy_text(const Text_screen& screen) {
    std::string text;
    text.reserve(Text_screen::Rows * (Text_screen::Columns + 2) + 3);
    for (int row = 1; row <= Text_screen::Rows; ++row) {
        for (int column = 1; column <= Text_screen::Columns; ++column)
            text += static_cast<char>(screen.At(row, column).ch);
        text += "\r\n";
    }
    text += "\x1A\r\n";
    return text;
}

void Screen_hardcopy(Ui& ui) {
    for (;;) {
        Show_message(ui, "  File name for hardcopy :   ");
        std::string name;
        const bool accepted = Read_hardcopy_name(ui, name);
        Restore_message(ui);
        ui.screen.cursor_start = 32;
        if (!accepted) return;
        if (name.empty()) name = Hardcopy_default_name;
        // The prompt is gone again, so this is the screen the user saw.
        if (Replace_file(name, Hardcopy_text(ui.screen)).ok) return;
        Error_beep(ui);
    }
}

void Information_window(Ui& ui) {
    ui.Message_text.clear();
    Open_window(ui, Window_id::Information);
    bool first = true;
    for (std::string_view line : Information_lines) {
        if (!first) Text_window_write(ui, "\n");
        Text_window_write(ui, line);
        first = false;
    }
}

}  // namespace tavro
