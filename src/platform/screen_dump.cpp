#include "platform/screen_dump.h"

#include "platform/cp437.h"

namespace tavro {

std::string Row_text(const Text_screen& screen, int row) {
    std::string line;
    for (int column = 1; column <= Text_screen::Columns; ++column)
        Append_utf8(line, Cp437_to_unicode(screen.At(row, column).ch));
    return line;
}

std::string Dump_text(const Text_screen& screen) {
    std::string out;
    for (int row = 1; row <= Text_screen::Rows; ++row) {
        out += Row_text(screen, row);
        out += '\n';
    }
    return out;
}

std::string Dump_attributes(const Text_screen& screen) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(Text_screen::Rows * Text_screen::Columns * 3);
    for (int row = 1; row <= Text_screen::Rows; ++row) {
        for (int column = 1; column <= Text_screen::Columns; ++column) {
            std::uint8_t a = screen.At(row, column).attr;
            if (column > 1) out += ' ';
            out += Hex[a >> 4];
            out += Hex[a & 15];
        }
        out += '\n';
    }
    return out;
}

}  // namespace tavro
