#include "ui/state_display.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "core/hex_digits.h"
#include "core/sfr_access.h"
#include "core/sfr_table.h"
#include "debug/disassembler.h"
#include "link/board.h"
#include "ui/ui.h"

namespace tavro {

namespace {

using L = Screen_layout;

constexpr std::uint8_t Ch_vertical = 179, Ch_horizontal = 196, Ch_block = 219;

std::string Hex2(unsigned value) { return Hex_text(value, 2); }
std::string Hex4(unsigned value) { return Hex_text(value, 4); }

void Put(Ui& ui, int row, int column, std::string_view text, std::uint8_t attribute) {
    ui.screen.Put_text(row, column, text, attribute);
}
void Blank(Ui& ui, int row, int column, int count) {  // spaces, attributes kept
    for (int i = 0; i < count; ++i)
        if (Text_screen::Inside(row, column + i)) ui.screen.At(row, column + i).ch = ' ';
}
void Fill_blank(Ui& ui, int row, int column, int count, std::uint8_t attribute) {
    ui.screen.Fill(row, column, count, Cell{' ', attribute});
}

// Arms of a line character: up 1, right 2, down 4, left 8.
int Arms(std::uint8_t ch) {
    switch (ch) {
    case 179: return 5;
    case 196: return 10;
    case 192: return 3;
    case 218: return 6;
    case 191: return 12;
    case 217: return 9;
    case 195: return 7;
    case 180: return 13;
    case 194: return 14;
    case 193: return 11;
    case 197: return 15;
    default: return 0;
    }
}
std::uint8_t Line_char(int arms) {
    static constexpr std::array<std::uint8_t, 16> chars{
        ' ', 179, 196, 192, 179, 179, 218, 195, 196, 217, 196, 193, 191, 180, 194, 197};
    return chars[arms & 15];
}

void Merge_cell(Text_screen& screen, int row, int column, std::uint8_t ch,
                std::uint8_t attribute) {
    if (!Text_screen::Inside(row, column)) return;
    Cell& cell = screen.At(row, column);
    cell = Cell{Merge_line_char(cell.ch, ch), attribute};
}

// A corner whose neighbours changed: its arms are those its neighbours reach.
void Join_cell(Text_screen& screen, int row, int column) {
    auto reaches = [&](int r, int c, int arm) {
        return Text_screen::Inside(r, c) && (Arms(screen.At(r, c).ch) & arm) != 0;
    };
    int arms = 0;
    if (reaches(row - 1, column, 4)) arms |= 1;
    if (reaches(row, column + 1, 8)) arms |= 2;
    if (reaches(row + 1, column, 1)) arms |= 4;
    if (reaches(row, column - 1, 2)) arms |= 8;
    screen.At(row, column) = Cell{Line_char(arms), Attr_label};
}

std::uint8_t Current_psw(const Ui& ui) { return Psw_value(ui.sim.m); }
std::uint8_t Register(const Ui& ui, int n) {
    return ui.sim.m.Iram[(ui.sim.m.Bank_base + n) & 0x7F];
}

bool Port_shown(const Ui& ui, int port) {
    const auto map = ui.sim.s.Port_map[port];
    return map == Map_pc || map == Map_board;
}

// The SFR panel's registers, in Rsf_register order.
constexpr std::array<std::string_view, Rsf_count> Rsf_names{
    "P0", "P1", "P2", "P3", "IP", "IE", "PCON", "TH0", "TL0", "TH1", "TL1", "TMOD", "TCON", "SCON"};

const Sfr_entry& Rsf_entry(int reg) { return *Find_sfr(Rsf_names[static_cast<std::size_t>(reg)], false); }

// The value of one SFR panel entry as the chip holds it.
std::uint8_t Sfr_value(const Ui& ui, int reg) { return Rsf_entry(reg).value(ui.sim.m); }

int Sfr_row(int reg) { return L::Sfr_first_row + reg % 7; }
int Sfr_label_column(int reg) { return reg < 7 ? L::Sfr_label_column_1 : L::Sfr_label_column_2; }
int Sfr_value_column(int reg) { return reg < 7 ? L::Sfr_value_column_1 : L::Sfr_value_column_2; }

std::string Sfr_label(int reg) {
    std::string label(Rsf_entry(reg).name);
    label.resize(5, ' ');
    return label + "..";
}

// The value in the two cells of an SFR panel entry; -1 when they hold no number.
int Panel_value(const Ui& ui, int reg) {
    const int row = Sfr_row(reg), column = Sfr_value_column(reg);
    const int high = Hex_digit(ui.screen.At(row, column).ch, Hex_case::Either);
    const int low = Hex_digit(ui.screen.At(row, column + 1).ch, Hex_case::Either);
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

// ---- SFR detail panels ----

enum class Meaning : std::uint8_t {
    None, Enable, Priority, Port3, Gate1, Gate0, Counter, Mode_high, Mode_low, Timer_mode
};

struct Detail_line {
    int row;
    std::string label;
    int bit;  // -1: label only
    Meaning meaning = Meaning::None;
};

std::vector<Detail_line> Port_panel(int port) {
    static constexpr int pins[4] = {32, 1, 21, 10};
    const int base = Port_addresses[static_cast<std::size_t>(port)];
    std::vector<Detail_line> lines{
        {11, "PORT" + std::to_string(port) + " ADDRESS " + Hex2(base), -1},
        {12, "BIT NUM SIGNAL", -1},
        {13, "ADR PIN VALUE ", -1}};
    for (int bit = 0; bit < 8; ++bit) {
        char pin[3];
        std::snprintf(pin, sizeof pin, "%02d", pins[port] + bit);
        lines.push_back({bit < 4 ? 15 + bit : 16 + bit,
                         Hex2(base + bit) + " " + pin + " P" + std::to_string(port) + "." +
                             std::to_string(bit) + "=",
                         bit, port == 3 ? Meaning::Port3 : Meaning::None});
    }
    return lines;
}

std::vector<Detail_line> Timer_panel(int timer, bool high) {
    const std::string name = std::string(high ? "TH" : "TL") + std::to_string(timer);
    std::vector<Detail_line> lines{
        {11, "Timer/Counter " + std::to_string(timer), -1},
        {12, "mode = ", 0, Meaning::Timer_mode},
        {13, timer == 0 ? "TH0 hi byte 8C " : "TH1 hi byte 8D ", -1},
        {14, timer == 0 ? "TL0 lo byte 8A " : "TL1 lo byte 8B ", -1}};
    for (int bit = 7; bit >= 0; --bit)
        lines.push_back({bit >= 4 ? 22 - bit : 23 - bit,
                         name + " bit " + std::to_string(bit) + " = ", bit});
    return lines;
}

// A register's panel: a title, then one line per bit from bit 7 down whose
// label the SFR table gives ("AF IE.7 EA =", "PCON.3 GF1 = ", "7 GATE=");
// a bit without a name shows "--".
struct Bit_line {
    int row;
    Meaning meaning = Meaning::None;
};

struct Heading_line {
    int row = 0;  // 0: none
    std::string_view text;
};

struct Bit_panel_text {
    std::uint8_t address;
    std::string_view title;  // then the address, then title_end
    bool register_name;      // "NAME.n", else the digit alone
    std::size_t name_width;
    std::string_view equals;
    std::array<Bit_line, 8> bits;  // bit 7 first
    std::string_view title_end = "";
    std::array<Heading_line, 2> headings{};
};

constexpr Bit_panel_text Ie_panel{
    Ie_address, "INT. ENABLE  ", true, 3, "=",
    {{{13, Meaning::Enable}, {15}, {16}, {18, Meaning::Enable}, {20, Meaning::Enable},
      {21, Meaning::Enable}, {22, Meaning::Enable}, {23, Meaning::Enable}}}};
constexpr Bit_panel_text Ip_panel{
    Ip_address, "INT.PRIORITY ", true, 3, "=",
    {{{13}, {14}, {15}, {17, Meaning::Priority}, {19, Meaning::Priority},
      {20, Meaning::Priority}, {22, Meaning::Priority}, {23, Meaning::Priority}}}};
constexpr Bit_panel_text Pcon_panel{
    Pcon_address, "POWER CNTRL  ", true, 4, "= ",
    {{{13}, {15}, {16}, {17}, {19}, {20}, {22}, {23}}}};
constexpr Bit_panel_text Tmod_panel{
    Tmod_address, "T/C MODE   ", false, 4, "=",
    {{{14, Meaning::Gate1}, {15, Meaning::Counter}, {16, Meaning::Mode_high}, {17},
      {20, Meaning::Gate0}, {21, Meaning::Counter}, {22, Meaning::Mode_low}, {23}}},
    "  ",
    {{{13, "TIMER/COUNTER 1"}, {19, "TIMER/COUNTER 0"}}}};
constexpr Bit_panel_text Tcon_panel{
    Tcon_address, "T/C CONTROL  ", true, 3, "=",
    {{{13}, {14}, {16}, {17}, {19}, {20}, {22}, {23}}}};
constexpr Bit_panel_text Scon_panel{
    Scon_address, "SERIAL CNTRL ", true, 3, "=",
    {{{13}, {14}, {16}, {17}, {19}, {20}, {22}, {23}}}};

std::vector<Detail_line> Bit_panel(const Bit_panel_text& p) {
    // The panel shows the 8051's bits in every mode.
    const Sfr_entry& r = *Find_sfr(p.address, false);
    std::vector<Detail_line> lines{
        {11, std::string(p.title) + Hex2(p.address) + std::string(p.title_end), -1}};
    for (const Heading_line& h : p.headings)
        if (h.row != 0) lines.push_back({h.row, std::string(h.text), -1});
    for (int bit = 7; bit >= 0; --bit) {
        const Bit_line& b = p.bits[static_cast<std::size_t>(7 - bit)];
        std::string label = Bit_addressable(r) ? Hex2(p.address + static_cast<unsigned>(bit)) + " " : "";
        if (p.register_name) label += std::string(r.name) + ".";
        label += static_cast<char>('0' + bit);
        const std::string_view name = r.bits[static_cast<std::size_t>(bit)];
        if (name.empty()) {
            lines.push_back({b.row, label + "  --", -1});
            continue;
        }
        std::string padded(name);
        padded.resize(p.name_width, ' ');
        lines.push_back({b.row, label + " " + padded + std::string(p.equals), bit, b.meaning});
    }
    std::sort(lines.begin(), lines.end(),
              [](const Detail_line& x, const Detail_line& y) { return x.row < y.row; });
    return lines;
}

std::vector<Detail_line> Detail_panel(int reg) {
    switch (reg) {
    case Rsf_p0: case Rsf_p1: case Rsf_p2: case Rsf_p3: return Port_panel(reg);
    case Rsf_ie: return Bit_panel(Ie_panel);
    case Rsf_ip: return Bit_panel(Ip_panel);
    case Rsf_pcon: return Bit_panel(Pcon_panel);
    case Rsf_th0: return Timer_panel(0, true);
    case Rsf_tl0: return Timer_panel(0, false);
    case Rsf_th1: return Timer_panel(1, true);
    case Rsf_tl1: return Timer_panel(1, false);
    case Rsf_tmod: return Bit_panel(Tmod_panel);
    case Rsf_tcon: return Bit_panel(Tcon_panel);
    default: return Bit_panel(Scon_panel);
    }
}

// The value text of one detail line: the bit, then its meaning.
std::string Detail_value(const Detail_line& line, int value) {
    static constexpr std::string_view port3[8] = {" RxD", " TxD", " IT0", " IT1",
                                                  " T0 ", " T1 ", " WR ", " RD "};
    const int bit = value < 0 ? -1 : (value >> line.bit) & 1;
    std::string text = bit < 0 ? "." : std::string(1, static_cast<char>('0' + bit));
    auto pick = [&](std::string_view set, std::string_view clear) {
        text += bit < 0 ? std::string(set.size(), ' ') : std::string(bit ? set : clear);
    };
    switch (line.meaning) {
    case Meaning::Enable: pick(" EN", " DI"); break;
    case Meaning::Priority: pick(" HI", " LO"); break;
    case Meaning::Port3: text += port3[line.bit]; break;
    case Meaning::Gate1: pick("INT1&TR1", " INT1   "); break;
    case Meaning::Gate0: pick("INT0&TR0", " INT0   "); break;
    case Meaning::Counter: pick(" COUNTER", " TIMER  "); break;
    case Meaning::Mode_high:
    case Meaning::Mode_low:
        if (value < 0) {
            text += "       ";
        } else {
            const int shift = line.meaning == Meaning::Mode_high ? 4 : 0;
            text += " mode " + std::to_string((value >> shift) & 3);
        }
        break;
    default: break;
    }
    return text;
}

}  // namespace

std::uint8_t Merge_line_char(std::uint8_t old_ch, std::uint8_t new_ch) {
    return Line_char(Arms(old_ch) | Arms(new_ch));
}

void Draw_box(Text_screen& screen, int top, int left, int bottom, int right,
              std::uint8_t attribute) {
    for (int c = left + 1; c < right; ++c) {
        Merge_cell(screen, top, c, Ch_horizontal, attribute);
        Merge_cell(screen, bottom, c, Ch_horizontal, attribute);
    }
    for (int r = top + 1; r < bottom; ++r) {
        Merge_cell(screen, r, left, Ch_vertical, attribute);
        Merge_cell(screen, r, right, Ch_vertical, attribute);
    }
    Merge_cell(screen, top, left, 218, attribute);
    Merge_cell(screen, top, right, 191, attribute);
    Merge_cell(screen, bottom, left, 192, attribute);
    Merge_cell(screen, bottom, right, 217, attribute);
}

// ---- whole screen ----

void Load_layout_defaults(Ui& ui) {
    ui.layout.Display_style = 0;
    for (int i = 0; i < 3; ++i) ui.layout.Mem_windows[i] = Initial_mem_window(i);
}

void Draw_main_screen(Ui& ui) {
    Text_screen& s = ui.screen;
    s.colour = Attr_value;
    s.Clear(Attr_value);
    Draw_box(s, 2, 1, 4, 30, Attr_label);
    Draw_box(s, 4, 1, 17, 30, Attr_label);
    Draw_box(s, 15, 1, 17, 30, Attr_label);
    Draw_box(s, 17, 1, 24, 30, Attr_label);
    Draw_box(s, 2, 30, 4, 63, Attr_label);
    Draw_box(s, 4, 30, 7, 63, Attr_label);
    Draw_box(s, 7, 30, 10, 63, Attr_label);
    Draw_box(s, L::Sfr_box_top, L::Sfr_box_left, L::Sfr_box_bottom, L::Sfr_box_right, Attr_label);
    Draw_box(s, 10, 30, 24, 80, Attr_label);

    Put(ui, 3, 2, "LEVEL OF INTR:  ", Attr_label);
    Put(ui, L::Level_row, L::Level1_column, "...", Attr_label);
    Put(ui, L::Level_row, L::Level2_column, "...", Attr_label);
    Put(ui, 5, 2, "PROGRAM CODE ANALYSIS", Attr_label);
    Put(ui, 6, 2, "ADR  CODE   INSTR  OP", Attr_label);
    Put(ui, 16, 2, "NESTING:", Attr_label);
    Put(ui, 3, 31, "EXECUTION TIME: ", Attr_label);
    Put(ui, 5, 31, " PC  A  R0 R1 R2 R3 R4 R5 R6 R7", Attr_label);
    Put(ui, 8, 31, "PSW C A F 1 0 V X P  DPTR SP B ", Attr_label);
    s.At(8, 47).ch = Ch_block;
    for (int reg = 0; reg < Rsf_count; ++reg)
        Put(ui, Sfr_row(reg), Sfr_label_column(reg), Sfr_label(reg), Attr_label);
    Put(ui, 11, 31, "0 1 2 3 4 5 6 7 8 9 A B C D E F  0123456789ABCDEF", Attr_label);
    for (int row : {12, 16, 20}) Put(ui, row, 31, "mem:..... pos:.... adr.from:....", Attr_label);
    if (!ui.layout.Mem_ascii_print) Mem_ascii_print_off(ui);
    Show_title(ui);
    Fill_blank(ui, L::Message_row, 1, Text_screen::Columns,
               ui.layout.Monochrome ? 0x78 : 0x7F);
}

void Draw_first_screen(Ui& ui) {
    ui.layout.Display_style = 0;
    Draw_main_screen(ui);
    Refresh_state(ui, true);
    Show_go_mode(ui);
    Show_trace_mode(ui);
    Show_break_cond(ui);
    Show_title(ui);
    ui.layout.Code_line = L::Code_first_row - 1;
}

void Refresh_state(Ui& ui, bool full) {
    Show_execution_time(ui);
    Show_registers(ui);
    Show_psw(ui);
    Show_nesting(ui);
    if (ui.layout.Display_style == 1) {
        ui.layout.Mem_ascii_print = 1;
        Show_sfr_values(ui, Attr_value);
        return;
    }
    Show_memory_windows(ui);
    Show_go_mode(ui);
    Show_sfr_detail(ui, full);
    if (full) Mark_sfr_panel(ui);
}

void Clear_state_display(Ui& ui, bool keep_code_list) {
    Blank(ui, L::Time_row, L::Time_column, L::Time_width);
    Blank(ui, L::Registers_row, L::Registers_column, L::Registers_width);
    Blank(ui, L::Psw_row, L::Psw_column, L::Psw_width);
    if (ui.layout.Display_style == 1) {
        if (!keep_code_list) {
            Clear_code_list(ui);
            Blank(ui, L::Nesting_row, L::Nesting_column, L::Nesting_width);
        }
        return;
    }
    for (const Mem_window& w : ui.layout.Mem_windows) {
        Blank(ui, w.Name_row, w.Name_column, 5);
        Blank(ui, w.Position_row, w.Position_column, 4);
        Blank(ui, w.Address_row, w.Address_column, 4);
        for (int row = w.First_data_row; row <= w.Last_data_row; ++row) {
            Blank(ui, row, w.First_data_column, w.Last_data_column - w.First_data_column + 1);
            if (ui.layout.Mem_ascii_print) Blank(ui, row, L::Ascii_column, 16);
        }
    }
    if (!keep_code_list) {
        Clear_code_list(ui);
        Blank(ui, L::Nesting_row, L::Nesting_column, L::Nesting_width);
        for (int reg = 0; reg < Rsf_count; ++reg) Blank(ui, Sfr_row(reg), Sfr_value_column(reg), 2);
    }
    if (!ui.layout.Mem_ascii_print) {
        for (int row = L::Detail_first_row; row <= L::Detail_last_row; ++row)
            for (int column = 63; column <= 80; ++column) {
                Cell& cell = ui.screen.At(row, column);
                if (cell.attr == Attr_value) cell.ch = ' ';
            }
    }
}

void Redraw_after_reset(Ui& ui) {
    ui.serial_view.line.Clear_output();  // the terminal shows the output since reset
    Clear_code_list(ui);
    Blank(ui, L::Nesting_row, L::Nesting_column, L::Nesting_width);
    Clear_interrupt_level(ui, 1);
    Clear_interrupt_level(ui, 2);
    Status_row(ui, L::Report_first_row, " ", Attr_value);
    Status_row(ui, L::Report_last_row, " ", Attr_value);
    Refresh_state(ui, false);
}

// ---- panels ----

void Show_registers(Ui& ui) {
    std::string text = Hex4(ui.sim.m.PC) + " " + Hex2(ui.sim.m.ACC) + " ";
    for (int n = 0; n < 8; ++n) text += Hex2(Register(ui, n)) + " ";
    Put(ui, L::Registers_row, L::Registers_column, text, Attr_value);
}

void Show_psw(Ui& ui) {
    const Machine_state& m = ui.sim.m;
    const std::uint8_t psw = Current_psw(ui);
    std::string text = Hex2(psw) + "  ";
    for (int bit = 7; bit >= 0; --bit) text += ((psw >> bit) & 1) ? "1 " : "0 ";
    text.append(" ").append(Hex4(m.DPTR)).append(" ").append(Hex2(m.SP));
    text.append(" ").append(Hex2(m.B));
    Put(ui, L::Psw_row, L::Psw_column, text, Attr_value);
}

std::string Execution_time_text(long double t) {
    std::string_view unit;
    if (t >= 3600) {
        t /= 3600, unit = "hod ";
    } else if (t >= 60) {
        t /= 60, unit = "min ";
    } else if (t >= 1) {
        unit = "sec ";
    } else {
        t *= 1000;
        if (t >= 1) {
            unit = "msec";
        } else {
            t *= 1000;
            unit = "usec";
        }
    }
    char field[64];
    std::snprintf(field, sizeof field, "%10.3Lf ", t);
    return std::string(field) + std::string(unit);
}

void Show_execution_time(Ui& ui) {
    const long double t = static_cast<long double>(Total_cycles(ui.sim.m)) * ui.sim.m.Tcy;
    Put(ui, L::Time_row, L::Time_value_column, Execution_time_text(t), Attr_value);
}

void Show_memory_window(Ui& ui, Mem_window& w, std::uint8_t label_attribute,
                        std::uint8_t value_attribute) {
    Simulator& sim = ui.sim;
    const int space = w.Space <= Space_code ? w.Space : int{Space_code};
    w.Start_address[space] = w.Current_address;
    static constexpr std::string_view names[3] = {"IDATA", "XDATA", "CODE "};
    Put(ui, w.Name_row, w.Name_column, names[space], label_attribute);
    if (space == Space_idata) {
        Put(ui, w.Position_row, w.Position_column, "..  ", label_attribute);
        Put(ui, w.Address_row, w.Address_column, Hex2(w.Current_address & 0xFF), value_attribute);
        Put(ui, w.Address_row, w.Address_column + 2, "  ", label_attribute);
    } else {
        Put(ui, w.Position_row, w.Position_column, "....", label_attribute);
        Put(ui, w.Address_row, w.Address_column, Hex4(w.Current_address), value_attribute);
    }
    const bool ascii = ui.layout.Mem_ascii_print != 0;
    std::uint16_t address = w.Current_address;
    for (int row = w.First_data_row; row <= w.Last_data_row; ++row) {
        for (int k = 0; k < 16; ++k) {
            int value = -1;
            std::uint8_t attribute = value_attribute;
            if (space == Space_idata) {
                address &= sim.m.Timer2 ? 0xFF : 0x7F;  // the window wraps at the end of IRAM
                value = sim.m.Iram[address];
            } else if (space == Space_xdata) {
                const auto map = sim.s.Xdata_map[address >> 8];
                if (map == Map_pc) value = sim.m.Xdata_memory[address];
                else if (map == Map_board) value = Board_read_xdata(*sim.link, address);
            } else {
                const auto map = sim.s.Code_map[address >> 10];
                if (map == Map_pc || map == Map_board) value = Code_peek(sim, address);
                // Board CODE is not written from the windows, so it is no field.
                if (map == Map_board) attribute = label_attribute;
            }
            const int column = w.First_data_column + 2 * k;
            if (value < 0) Put(ui, row, column, "..", label_attribute);
            else Put(ui, row, column, Hex2(static_cast<unsigned>(value)), attribute);
            if (ascii) {
                const char ch = value < 32 ? '.' : static_cast<char>(value);
                Put(ui, row, L::Ascii_column + k, std::string_view(&ch, 1), label_attribute);
            }
            address = static_cast<std::uint16_t>(address + 1);
        }
    }
}

void Show_memory_windows(Ui& ui) {
    for (Mem_window& w : ui.layout.Mem_windows) Show_memory_window(ui, w, Attr_label, Attr_value);
}

void Mem_ascii_print_on(Ui& ui) {
    for (int row = 11; row <= 23; ++row) Fill_blank(ui, row, 63, 17, Attr_label);
    Draw_box(ui.screen, L::Sfr_box_top, L::Sfr_box_left, L::Sfr_box_bottom, L::Sfr_box_right,
             Attr_label);
    // Merging alone would keep the divider's arms at both ends of column 63.
    Join_cell(ui.screen, 10, 63);
    Put(ui, 11, 31, "0 1 2 3 4 5 6 7 8 9 A B C D E F  0123456789ABCDEF", Attr_label);
    ui.layout.Mem_ascii_print = 1;
}

void Mem_ascii_print_off(Ui& ui) {
    for (int row = 10; row <= 23; ++row) Fill_blank(ui, row, 64, 16, Attr_label);
    for (int row = 11; row <= 23; ++row) ui.screen.At(row, 63) = Cell{Ch_vertical, Attr_label};
    ui.screen.At(10, 80) = Cell{Ch_vertical, Attr_label};
    Join_cell(ui.screen, 10, 63);
    ui.layout.Mem_ascii_print = 0;
}

void Show_timer2_side_panel(Ui& ui) {
    Text_screen& screen = ui.screen;
    const Machine_state& m = ui.sim.m;
    screen.side_used = m.Timer2;
    if (!m.Timer2) return;
    constexpr int width = Text_screen::Side_columns, rows = Text_screen::Side_rows;
    const auto put = [&](int row, int column, std::string_view text, std::uint8_t attribute) {
        for (char c : text) screen.Side_at(row, column++) = Cell{static_cast<std::uint8_t>(c), attribute};
    };
    screen.side.fill(Cell{' ', Attr_label});
    for (int c = 2; c < width; ++c) screen.Side_at(1, c) = screen.Side_at(rows, c) = Cell{Ch_horizontal, Attr_label};
    for (int r = 2; r < rows; ++r) screen.Side_at(r, 1) = screen.Side_at(r, width) = Cell{Ch_vertical, Attr_label};
    screen.Side_at(1, 1) = Cell{218, Attr_label};
    screen.Side_at(1, width) = Cell{191, Attr_label};
    screen.Side_at(rows, 1) = Cell{192, Attr_label};
    screen.Side_at(rows, width) = Cell{217, Attr_label};
    put(1, 3, "TIMER 2", Attr_label);
    const std::pair<std::string_view, std::uint8_t> lines[5] = {
        {"T2CON ", T2con_value(m)}, {"RCAP2H", m.RCAP2H}, {"RCAP2L", m.RCAP2L}, {"TH2   ", m.TH2}, {"TL2   ", m.TL2}};
    for (int i = 0; i < 5; ++i) {
        put(i + 2, 3, lines[i].first, Attr_label);
        put(i + 2, 11, Hex2(lines[i].second), Attr_value);
    }
}

void Show_sfr_values(Ui& ui, std::uint8_t attribute) {
    for (int reg = 0; reg < Rsf_count; ++reg) {
        const bool shown = reg > Rsf_p3 || Port_shown(ui, reg);
        Put(ui, Sfr_row(reg), Sfr_value_column(reg), shown ? Hex2(Sfr_value(ui, reg)) : "..",
            attribute);
    }
    Show_timer2_side_panel(ui);
}

void Show_sfr_detail_panel(Ui& ui, int reg, bool full) {
    if (reg < 0 || reg >= Rsf_count) return;
    if (full)
        for (int row = L::Detail_first_row; row <= L::Detail_last_row; ++row)
            Fill_blank(ui, row, L::Detail_column, 16, Attr_label);
    int value = Panel_value(ui, reg);
    if (reg <= Rsf_p3 && !Port_shown(ui, reg)) value = -1;
    const int tmod = Panel_value(ui, Rsf_tmod);
    for (const Detail_line& line : Detail_panel(reg)) {
        const int column = L::Detail_column + static_cast<int>(line.label.size());
        if (full) Put(ui, line.row, L::Detail_column, line.label, Attr_label);
        if (line.bit < 0) continue;
        std::string text;
        if (line.meaning == Meaning::Timer_mode) {
            const int shift = (reg == Rsf_th0 || reg == Rsf_tl0) ? 0 : 4;
            text = tmod < 0 ? ".." : Hex2((tmod >> shift) & 3);
        } else {
            text = Detail_value(line, value);
        }
        Put(ui, line.row, column, text, Attr_value);
    }
}

void Show_sfr_detail(Ui& ui, bool full) {
    Show_sfr_values(ui, Attr_value);
    if (ui.layout.Mem_ascii_print) return;
    if (full) {
        for (int row = 11; row <= 23; ++row) ui.screen.At(row, 63) = Cell{Ch_vertical, Attr_label};
    }
    Show_sfr_detail_panel(ui, ui.layout.RSF_reg, full);
}

void Mark_sfr_panel(Ui& ui) {
    for (int port = 0; port < 4; ++port)
        ui.screen.Put_chars(Sfr_row(port), 66, ui.sim.s.Port_map[port] == Map_board ? "hw" : "  ");
    for (int reg = 0; reg < Rsf_count; ++reg) {
        const bool marked = !ui.layout.Mem_ascii_print && reg == ui.layout.RSF_reg;
        for (int i = 0; i < 4; ++i)
            ui.screen.At(Sfr_row(reg), Sfr_label_column(reg) + i).attr =
                marked ? Attr_highlight_label : Attr_label;
    }
}

// ---- status rows ----

void Status_row(Ui& ui, int row, int column, std::string_view text, std::uint8_t attribute) {
    if (row < 1 || row > Text_screen::Rows) return;
    Fill_blank(ui, row, L::Status_first_column,
               L::Status_last_column - L::Status_first_column + 1, attribute);
    const int room = L::Status_last_column - column + 1;
    if (room <= 0) return;
    Put(ui, row, column, text.substr(0, static_cast<std::size_t>(room)), attribute);
}

void Show_go_mode(Ui& ui) {
    static constexpr std::string_view modes[3] = {"Mode GO:  fast   ", "Mode GO:  trace  ",
                                                  "Mode GO:  watch  "};
    const auto mode = ui.sim.s.Run_mode <= 2 ? ui.sim.s.Run_mode : 1;
    Status_row(ui, L::Go_mode_row, modes[mode], Attr_value);
}

void Show_trace_mode(Ui& ui) {
    Status_row(ui, L::Trace_row,
               ui.sim.s.Trace_over ? "Trace over procedure" : "Trace in procedure  ", Attr_value);
}

void Show_break_cond(Ui& ui) {
    if (ui.sim.s.Fast_flag) {
        Status_row(ui, L::Break_row, "BR and CR are not used", Attr_value);
        return;
    }
    std::string text = "Break: ";
    int off = 0;
    for (int k = 0; k < 5; ++k) {
        if (ui.sim.dbg.Break_regs[k].ON) text += static_cast<char>('1' + k);
        else ++off;
    }
    text += std::string(off > 0 ? off : 1, ' ') + "Cond: ";
    for (int k = 0; k < 5; ++k)
        if (ui.sim.dbg.Cond_regs[k].Cond_ON) text += static_cast<char>('1' + k);
    Status_row(ui, L::Break_row, text, Attr_value);
}

void Show_nesting(Ui& ui) {
    const Machine_state& m = ui.sim.m;
    if (!ui.sim.s.Nesting_on) {
        Put(ui, L::Nesting_row, L::Nesting_column, " not uses", Attr_value);
        return;
    }
    if (!m.Nesting_valid) return;
    for (int k = 1; k <= 4; ++k) {
        const int column = L::Nesting_column + 5 * (k - 1);
        Put(ui, L::Nesting_row, column,
            m.last_nesting < k ? "    " : Hex4(m.Nesting_table[k].return_address), Attr_value);
    }
    if (m.last_nesting >= 5) {
        char count[16];
        std::snprintf(count, sizeof count, "%5u", static_cast<unsigned>(m.last_nesting));
        Status_row(ui, L::Nesting_count_row, std::string("Nesting Call ") + count, Attr_value);
    } else {
        Status_row(ui, L::Nesting_count_row, "", Attr_value);
    }
}

void Show_interrupt_level(Ui& ui, int source, int level) {
    static constexpr std::string_view names[7] = {"EX0", "CT0", "EX1", "CT1", "ES ", "Cll", "CT2"};
    if (source < 0 || source > 6 || (level != 1 && level != 2)) return;
    Put(ui, L::Level_row, level == 1 ? L::Level1_column : L::Level2_column, names[source],
        Attr_value);
}

void Clear_interrupt_level(Ui& ui, int level) {
    if (level != 1 && level != 2) return;
    Put(ui, L::Level_row, level == 1 ? L::Level1_column : L::Level2_column, "...", Attr_label);
}

// ---- code list ----

std::string Count_field(std::uint64_t count) {
    if (count == 0) return "never ";
    char text[16];
    if (count < 1000000) {
        std::snprintf(text, sizeof text, "%6llu", static_cast<unsigned long long>(count));
    } else if (count < 100000000) {
        std::snprintf(text, sizeof text, "%5lluk", static_cast<unsigned long long>(count / 1000));
    } else {
        std::snprintf(text, sizeof text, "%5lluM", static_cast<unsigned long long>(std::min<std::uint64_t>(count / 1000000, 99999)));
    }
    return text;
}

namespace {

void Next_code_row(Ui& ui) {
    int& line = ui.layout.Code_line;
    if (line < L::Code_first_row - 1) line = L::Code_first_row - 1;
    if (line < L::Code_last_row) {
        ++line;
    } else {
        line = L::Code_last_row;
        for (int row = L::Code_first_row; row < L::Code_last_row; ++row)
            for (int column = L::Code_left_column; column <= L::Code_right_column; ++column)
                ui.screen.At(row, column) = ui.screen.At(row + 1, column);
        --ui.layout.Code_label_row;
    }
    Fill_blank(ui, line, L::Code_left_column, L::Code_width, Attr_label);
}

}  // namespace

Code_name_lookup Code_names(const Ui& ui) {
    if (ui.symbols.Empty()) return {};
    return [&table = ui.symbols](std::uint16_t a) { return table.Name_at(a); };
}

void Add_code_line(Ui& ui, std::uint16_t address, std::uint8_t attribute) {
    // A labelled instruction gets the label on a line of its own above it,
    // once, even when the preview of it is overwritten by its executed line.
    if (const std::string* label = ui.symbols.Name_at(address)) {
        Layout_state& layout = ui.layout;
        if (!(layout.Code_label_row == layout.Code_line && layout.Code_label_address == address &&
              layout.Code_line >= L::Code_first_row)) {
            Next_code_row(ui);
            const std::string text = *label + ":";
            Put(ui, layout.Code_line, L::Code_left_column, std::string_view(text).substr(0, L::Code_width),
                Attr_label);
            layout.Code_label_row = layout.Code_line;
            layout.Code_label_address = address;
        }
    }
    Next_code_row(ui);
    std::string text = Disassemble_named(ui.sim, address, Code_names(ui), L::Code_width);
    if (ui.Show_counts) {
        if (const std::vector<std::uint64_t>* counts = ui.Recording.Counts()) {
            // The count takes the place of the code bytes.
            text.replace(5, 6, Count_field((*counts)[address]));
        }
    }
    Put(ui, ui.layout.Code_line, L::Code_left_column, std::string_view(text).substr(0, L::Code_width),
        attribute);
}

void Code_line_back(Ui& ui) {
    if (ui.layout.Code_line >= L::Code_first_row) --ui.layout.Code_line;
}

void Clear_code_list(Ui& ui) {
    for (int row = L::Code_first_row; row <= L::Code_last_row; ++row)
        Blank(ui, row, L::Code_left_column, L::Code_width);
    ui.layout.Code_line = L::Code_first_row - 1;
    ui.layout.Code_label_row = 0;
}

std::string Trace_listing_line(Ui& ui, std::uint16_t address) {
    const Machine_state& m = ui.sim.m;
    // A label gets a line of its own before its instruction's line.
    std::string text;
    if (const std::string* label = ui.symbols.Name_at(address)) text = *label + ":\r\n";
    text += "PC=" + Disassemble_named(ui.sim, address, Code_names(ui), 80) + "   A=" + Hex2(m.ACC);
    for (int n = 0; n < 8; ++n)
        text += " R" + std::to_string(n) + "=" + Hex2(Register(ui, n));
    text += " PSW=" + Hex2(Current_psw(ui)) + " SP=" + Hex4(m.SP);
    return text;
}

// ---- row 24, logo, snapshots ----

void Show_progress_tag(Ui& ui, std::string_view text, bool with_line) {
    if (with_line)
        for (int column = 64; column <= 78; ++column) ui.screen.At(24, column).ch = Ch_horizontal;
    if (text.size() > 78) text = text.substr(text.size() - 78);
    ui.screen.Put_chars(24, 79 - static_cast<int>(text.size()), text);
}

// The title and the Interrupt menu (its T2CON item) follow the processor mode.
void Show_title(Ui& ui) {
    Window_record& menu = ui.windows.Description(Window_id::Interrupt_menu);
    if ((menu.menu.count == 11) != ui.sim.m.Timer2) {
        const std::uint8_t selection = menu.menu.selection;
        menu = Interrupt_menu_record(ui.sim.m.Timer2);
        menu.menu.selection = static_cast<std::uint8_t>(std::min<int>(selection, menu.menu.count));
    }
    Show_progress_tag(ui, std::string("T A V R O in mode ") + Processor_name(ui.sim.s.Processor_mode),
                      true);
}

namespace {

// The five block letters of the logo, 7 x 9 cells each.
constexpr std::array<std::array<std::string_view, 9>, 5> Logo_letters{{
    {"#######", "#######", "  ###  ", "  ###  ", "  ###  ", "  ###  ", "  ###  ", "  ###  ",
     "  ###  "},
    {"  ###  ", " ## ## ", "##   ##", "##   ##", "#######", "#######", "##   ##", "##   ##",
     "##   ##"},
    {"##   ##", "##   ##", "##   ##", "##   ##", "##   ##", " ## ## ", " ## ## ", "  ###  ",
     "   #   "},
    {"###### ", "##   ##", "##   ##", "##   ##", "###### ", "## ##  ", "##  ## ", "##   ##",
     "##   ##"},
    {" ##### ", "##   ##", "##   ##", "##   ##", "##   ##", "##   ##", "##   ##", "##   ##",
     " ##### "},
}};

constexpr std::array<std::string_view, 5> Logo_lines{
    "       8051  Software Simulator, Ver. 4.6         ",
    "   Cycle-exact simulation of the 8051 and 8031    ",
    "                                                  ",
    "    Timers, serial port, interrupts, debugger     ",
    "         for text terminals, keys and mouse       ",
};

}  // namespace

void Show_logo(Ui& ui) {
    Text_screen prepared;
    prepared.Clear(0x7C);
    static constexpr int columns[5] = {19, 28, 37, 46, 55};
    for (int letter = 0; letter < 5; ++letter)
        for (int row = 0; row < 9; ++row)
            for (int i = 0; i < 7; ++i)
                if (Logo_letters[letter][row][i] == '#')
                    prepared.At(6 + row, columns[letter] + i).ch = 178;
    for (int column = 19; column <= 67; ++column) prepared.At(20, column).ch = Ch_horizontal;

    // Revealed from the outer edges towards the middle, one column pair at a time.
    for (int left = 1, right = Text_screen::Columns; left < right; ++left, --right) {
        for (int row = 1; row <= Text_screen::Rows; ++row) {
            ui.screen.At(row, left) = prepared.At(row, left);
            ui.screen.At(row, right) = prepared.At(row, right);
        }
        ui.terminal.Present(ui.screen, false);
        ui.terminal.Delay_ms(5);
    }
    Draw_box(ui.screen, 1, 1, Text_screen::Rows, Text_screen::Columns, Attr_label);
    Put(ui, 17, 18, Logo_lines[0], 0x7C);
    Put(ui, 18, 18, Logo_lines[1], 0x7C);
    Put(ui, 21, 18, Logo_lines[2], 0x7C);
    Put(ui, 22, 18, Logo_lines[3], 0x7C);
    Put(ui, 23, 18, Logo_lines[4], 0x7C);
    Put(ui, 24, 60, " Press any key ...", 0x70);
    ui.terminal.Present(ui.screen, true);
    // Only a keystroke ends the logo; the mouse is not in use yet.
    for (;;) {
        const Input_event event = ui.terminal.Wait_event(ui.screen);
        if (event.kind != Input_event::Click) break;
    }
    ui.screen.cursor_start = 32;
    ui.screen.colour = Attr_value;
    ui.screen.Clear(Attr_value);
    Draw_box(ui.screen, 2, 1, 24, Text_screen::Columns, Attr_label);
}

void Save_screen_snapshot(const Text_screen& screen, Screen_snapshot& snapshot) {
    for (std::size_t i = 0; i < screen.cells.size(); ++i) {
        snapshot.Characters[i] = screen.cells[i].ch;
        snapshot.Attributes[i] = screen.cells[i].attr;
    }
    snapshot.Cursor_column = screen.cursor_column;
    snapshot.Cursor_row = screen.cursor_row;
    snapshot.Colour = screen.colour;
}

void Restore_screen_snapshot(Text_screen& screen, const Screen_snapshot& snapshot,
                             bool show_cursor) {
    for (std::size_t i = 0; i < screen.cells.size(); ++i)
        screen.cells[i] = Cell{snapshot.Characters[i], snapshot.Attributes[i]};
    screen.cursor_column = snapshot.Cursor_column;
    screen.cursor_row = snapshot.Cursor_row;
    screen.colour = snapshot.Colour;
    screen.cursor_start = show_cursor ? 6 : 32;
    screen.cursor_end = 7;
}

}  // namespace tavro
