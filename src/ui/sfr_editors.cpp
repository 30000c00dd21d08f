// The IE, IP, TCON, TMOD, PCON and SCON editors: one row per bit from bit 7
// down, bit address, symbol, value and what the bit and its value mean, in
// Czech or English as Language says.
#include <array>
#include <cstdio>
#include <string>

#include "core/sfr_table.h"
#include "ui/message_line.h"
#include "ui/register_editors.h"
#include "ui/state_display.h"
#include "ui/ui.h"
#include "ui/windows.h"

namespace tavro {
namespace {

using Field = std::uint8_t Machine_state::*;

constexpr int First_bit_row = 9;
constexpr int Header_row = 5, Heading_row = 7, Rule_row = 8;
constexpr int Label_column = 8, Address_column = 15, Symbol_column = 19, Value_column = 24,
              Explanation_column = 27, Meaning_column = 61;
constexpr int Explanation_width = 34, Meaning_width = 15;

// Rows whose texts follow a two-bit mode field rather than the row's own bit.
enum class Row_text : std::uint8_t { Plain, Mode_line_1, Mode_line_2, Serial_mode, Serial_rate };

// Label, bit address and symbol come from the register's entry in the SFR
// table; a row holds what the editor says about the bit.
struct Bit_row {
    Field field;  // null: a bit without a function, shown as a fixed 1
    int bit;      // the bit of that field the row shows and flips
    Bilingual explanation;
    Bilingual meaning_0{}, meaning_1{};
    Row_text text = Row_text::Plain;
    int timer = 0;                // Mode_line rows: 1 or 0
    std::string_view symbol = {};  // the editor's own where the bit's name does not fit
};

// "IE.7" or " 7    ".
enum class Label_style : std::uint8_t { Register_dot_bit, Bit_digit };

struct Editor {
    Window_id window;
    std::uint8_t address;
    Label_style labels;
    std::size_t symbol_width;
    std::string_view no_function_symbol;
    Bilingual header;
    std::array<Bit_row, 8> rows;  // bit 7 first
};

constexpr Bilingual Blank{"", ""};

constexpr Bit_row Reserved(Bilingual explanation) { return Bit_row{nullptr, 0, explanation}; }

constexpr Bit_row Flag(Field field, Bilingual explanation, Bilingual meaning_0, Bilingual meaning_1) {
    return Bit_row{field, 0, explanation, meaning_0, meaning_1};
}

// An editor of the 8052/8032 made from the 8051's: the rows of bits that
// timer 2 gives a function.
constexpr Editor With_row(Editor e, int bit, Bit_row row) {
    e.rows[static_cast<std::size_t>(7 - bit)] = row;
    return e;
}

constexpr Bilingual Ie_off{"  zakazano", "  Disable"}, Ie_on{"  povoleno", "  Enable"};

constexpr Editor Ie_editor{
    Window_id::Ie_dialog, Ie_address, Label_style::Register_dot_bit, 3, "--",
    {"Registr povoleni preruseni IE, adresa A8H, hodnota ",
     "Interrupt Enable Register IE,  address A8H, value "},
    {Flag(&Machine_state::EA, {"Zakazuje vsechna preruseni", "All interrupts"},
          {"  zakazana", "  Disable"}, {"  povolena", "  Enable"}),
     Reserved({"rezerva", "reserved"}),
     Reserved({"rezerva (Casovac/citac 2 8052)", "reserved ( Timer 2 8052)"}),
     Flag(&Machine_state::ES,
          {"Preruseni od serioveho portu  23H", "Serial Port interrupt         23H"}, Ie_off,
          Ie_on),
     Flag(&Machine_state::ET1,
          {"Preruseni od cas/citace 1     1BH", "Tim/Cnt 1 Overflow interrupt  1BH"}, Ie_off,
          Ie_on),
     Flag(&Machine_state::EX1,
          {"Vnejsi preruseni EX1          13H", "External 1 interrupt          13H"}, Ie_off,
          Ie_on),
     Flag(&Machine_state::ET0,
          {"Preruseni od cas/citace CT0   0BH", "Tim/Cnt 0 Overflow interrupt  0BH"}, Ie_off,
          Ie_on),
     Flag(&Machine_state::EX0,
          {"Vnejsi preruseni EX0          03H", "External 0 interrupt          03H"}, Ie_off,
          Ie_on)}};

constexpr Editor Ie_editor_timer2 =
    With_row(Ie_editor, 5,
             Flag(&Machine_state::ET2,
                  {"Preruseni od cas/citace 2     2BH", "Tim/Cnt 2 interrupt           2BH"},
                  Ie_off, Ie_on));

constexpr Bilingual Low_priority{" nizsi priorita", " Low  priority"},
    High_priority{" vyssi priorita", " High priority"};

constexpr Editor Ip_editor{
    Window_id::Ip_dialog, Ip_address, Label_style::Register_dot_bit, 3, "--",
    {"Registr priority preruseni IP, adresa B8H, hodnota ",
     "Interrupt Priority Register IP, address B8H, value "},
    {Reserved({"Rezerva", "Reserved"}),
     Reserved({"Rezerva", "Reserved"}),
     Reserved({"Rezerva   (Casovac 2 u 8052)", "Reserved  (Timer 2 8052)"}),
     Flag(&Machine_state::PS, {"Uroven preruseni od ser.portu", "Serial Port interrupt priority"},
          Low_priority, High_priority),
     Flag(&Machine_state::PT1,
          {"Uroven preruseni od casovace CT1", "Timer 1 interrupt priority level"}, Low_priority,
          High_priority),
     Flag(&Machine_state::PX1, {"Uroven vnejsiho preruseni INT1", "External Int.1 priority level"},
          Low_priority, High_priority),
     Flag(&Machine_state::PT0,
          {"Uroven preruseni od casovace CT0", "Timer 0 interrupt priority level"}, Low_priority,
          High_priority),
     Flag(&Machine_state::PX0, {"Uroven vnejsiho preruseni INT0", "External Int.0 priority level"},
          Low_priority, High_priority)}};

constexpr Editor Ip_editor_timer2 =
    With_row(Ip_editor, 5,
             Flag(&Machine_state::PT2,
                  {"Uroven preruseni od casovace CT2", "Timer 2 interrupt priority level"},
                  Low_priority, High_priority));

constexpr Bilingual Level_trigger{" prerus.urovni", " low level trig"},
    Edge_trigger{" prerus.hranou", " edge triggered"};

constexpr Editor Tcon_editor{
    Window_id::Tcon_dialog, Tcon_address, Label_style::Register_dot_bit, 3, "",
    {"Registr rizeni casovacu/citacu TCON, adresa 88H, hodnota ",
     "Timer/Counter Control Register TCON, address 88H, value "},
    {Flag(&Machine_state::TF1, {"Priznak preteceni casovace 1", "Timer 1 overflow Flag"}, Blank,
          {" CT1 pretekl", " CT1 overflow"}),
     Flag(&Machine_state::TR1, {"Ridici bit behu cas/citace 1", "Timer 1 Run control bit"},
          {" CT1 zastaven", " CT1 off"}, {" CT1 bezi", " CT1 on"}),
     Flag(&Machine_state::TF0, {"Priznak preteceni casovace 0", "Timer 0 overflow Flag"}, Blank,
          {" CT0 pretekl", " CT0 overflow"}),
     Flag(&Machine_state::TR0, {"Ridici bit behu cas/citace 0", "Timer 0 Run control bit"},
          {" CT0 zastaven", " CT0 off"}, {" CT0 bezi", " CT0 on"}),
     Flag(&Machine_state::IE1, {"Priznak vnejsiho preruseni 1", "Interrupt 1 Edge flag"}, Blank,
          {" EX1 detekovano", " EX1 detected"}),
     Flag(&Machine_state::IT1, {"Ridici bit typu preruseni 1", "Interrupt 1 Type control bit"},
          Level_trigger, Edge_trigger),
     Flag(&Machine_state::IE0, {"Priznak vnejsiho preruseni 0", "Interrupt 0 Edge flag"}, Blank,
          {" EX0 detekovano", " EX0 detected"}),
     Flag(&Machine_state::IT0, {"Ridici bit typu preruseni 0", "Interrupt 0 Type control bit"},
          Level_trigger, Edge_trigger)}};

constexpr Bit_row Mode_bit(Field field, int bit, Row_text text, int timer) {
    return Bit_row{field, bit, Blank, Blank, Blank, text, timer};
}

constexpr Bilingual Timer_selector{"Vyber casovac/citac", "Timer or Counter Selector"},
    Timer_choice{" casovac", " timer"}, Counter_choice{" citac", " counter"};

constexpr Editor Tmod_editor{
    Window_id::Tmod_dialog, Tmod_address, Label_style::Bit_digit, 4, "",
    {"Registr rizeni modu casovacu/citacu TMOD, adresa 89H, hodnota ",
     "Timer/Counter Mode Control Register TMOD, address 89H, value "},
    {Flag(&Machine_state::GATE1, {"Rizeni hradlovani cas/citace 1", "Getting control Timer 1"},
          {" TR1", " TR1"}, {" INT1\\ & TR1", " INT1\\ & TR1"}),
     Flag(&Machine_state::CT1, Timer_selector, Timer_choice, Counter_choice),
     Mode_bit(&Machine_state::T1_mode, 1, Row_text::Mode_line_1, 1),
     Mode_bit(&Machine_state::T1_mode, 0, Row_text::Mode_line_2, 1),
     Flag(&Machine_state::GATE0, {"Rizeni hradlovani cas/citace 0", "Getting control Timer 0"},
          {" TR0", " TR0"}, {" INT0\\ & TR0", " INT0\\ & TR0"}),
     Flag(&Machine_state::CT0, Timer_selector, Timer_choice, Counter_choice),
     Mode_bit(&Machine_state::T0_mode, 1, Row_text::Mode_line_1, 0),
     Mode_bit(&Machine_state::T0_mode, 0, Row_text::Mode_line_2, 0)}};

constexpr Bilingual Gf_explanation{"Priznakovy bit pro obecne pouziti", "General-purpose flag bit"},
    Normal_mode{" normalni rezim", " Normal mode"};

constexpr Editor Pcon_editor{
    Window_id::Pcon_dialog, Pcon_address, Label_style::Bit_digit, 4, "",
    {"Ridici registr napajeni PCON, adresa 87H, hodnota ",
     "Power Control Register PCON, adress 87H, value "},
    {Flag(&Machine_state::SMOD, {"Bit dvojnasob.prenosove rychlosti", "Double Baud rate bit"},
          {" v modu 1,2,3", ""}, {" v modu 1,2,3", ""}),
     Reserved({"rezerva", "Reserved"}),
     Reserved({"rezerva", "Reserved"}),
     Reserved({"rezerva", "Reserved"}),
     Flag(&Machine_state::GF1, Gf_explanation, Blank, Blank),
     Flag(&Machine_state::GF0, Gf_explanation, Blank, Blank),
     Flag(&Machine_state::PD, {"Bit rezimu se snizenym napajenim", "Power Down bit"}, Normal_mode,
          {" sniz.napajeni", " Power down"}),
     Flag(&Machine_state::IDL, {"Bit rezimu cekani", "Idle mode bit"}, Normal_mode,
          {" rezim cekani", " Idle mode"})}};

constexpr Bilingual Timer_1_clock{" casovac 1", " Timer 1"}, Timer_2_clock{" casovac 2", " Timer 2"};

// 8052/8032 only.
constexpr Editor T2con_editor{
    Window_id::T2con_dialog, T2con_address, Label_style::Bit_digit, 4, "",
    {"Registr rizeni casovace/citace 2 T2CON, adresa C8H, hodnota ",
     "Timer/Counter 2 Control Register T2CON, address C8H, value "},
    {Flag(&Machine_state::TF2, {"Priznak preteceni casovace 2", "Timer 2 overflow Flag"}, Blank,
          {" CT2 pretekl", " CT2 overflow"}),
     Flag(&Machine_state::EXF2, {"Priznak vnejsiho vstupu T2EX", "Timer 2 external Flag"}, Blank,
          {" hrana T2EX", " T2EX edge"}),
     Flag(&Machine_state::RCLK, {"Hodiny prijmu v modu 1 a 3", "Receive clock in modes 1, 3"},
          Timer_1_clock, Timer_2_clock),
     Flag(&Machine_state::TCLK, {"Hodiny vysilani v modu 1 a 3", "Transmit clock in modes 1, 3"},
          Timer_1_clock, Timer_2_clock),
     Flag(&Machine_state::EXEN2, {"Povoleni vnejsiho vstupu T2EX", "Timer 2 external enable"},
          {" T2EX nepouzit", " T2EX ignored"}, {" T2EX povolen", " T2EX enabled"}),
     Flag(&Machine_state::TR2, {"Ridici bit behu cas/citace 2", "Timer 2 Run control bit"},
          {" CT2 zastaven", " CT2 off"}, {" CT2 bezi", " CT2 on"}),
     Flag(&Machine_state::CT2, Timer_selector, Timer_choice, Counter_choice),
     Bit_row{&Machine_state::CPRL2, 0,
             {"Zachyceni nebo plneni z RCAP2", "Capture or reload from RCAP2"},
             {" plneni", " reload"}, {" zachyceni", " capture"}, Row_text::Plain, 0, "CPRL"}}};

constexpr Bilingual Modes_2_3{" 2 a 3", " in modes 2,3"};

// TI is the transmit flag and RI the receive flag.
constexpr Editor Scon_editor{
    Window_id::Scon_dialog, Scon_address, Label_style::Register_dot_bit, 3, "",
    {"Ridici registr serioveho portu SCON, adresa 98H, hodnota ",
     "Serial Port Control Register SCON, address 98H, value "},
    {Mode_bit(&Machine_state::Serial_mode, 1, Row_text::Serial_mode, 0),
     Bit_row{&Machine_state::Serial_mode, 0,
             {"                      rychlost : ", "                     Baud Rate : "}, Blank,
             Blank, Row_text::Serial_rate},
     Flag(&Machine_state::SM2, {"Viceprocesorova komunikace v modu", "Multiprocessor  communication"},
          Modes_2_3, Modes_2_3),
     Flag(&Machine_state::REN, {"Povoleni serioveho prijmu", "Enables serial reception"},
          {" zakazan", " disable"}, {" povolen", " enable"}),
     Flag(&Machine_state::TB8, {"Devaty datovy bit pri vysilani v", "9th data bit the will be transm."},
          {"modu 2 a 3", "in modes 2, 3"}, {"modu 2 a 3", "in modes 2, 3"}),
     Flag(&Machine_state::RB8, {"Devaty datovy bit prijaty v modu", "9th data bit that was received in"},
          {"2 a 3", " modes 2, 3"}, {"2 a 3", " modes 2, 3"}),
     Flag(&Machine_state::TI, {"Priznak preruseni pri vysilani", "Transmit interrupt flag"}, Blank,
          {" znak vyslan", " transmitted"}),
     Flag(&Machine_state::RI, {"Priznak preruseni pri prijmu", "Receive interrupt flag"}, Blank,
          {" prijat znak", " received"})}};

struct Mode_lines {
    Bilingual first, second;
};

// Timer mode texts by timer (0, 1) and mode.
constexpr std::array<std::array<Mode_lines, 4>, 2> Timer_mode_texts{{
    {{{{"cas/cit 0 v modu 0: TL0 delic 32", "TC0 Mode 0 : TL0 divide-by 32"},
       {"(jako u 8748)  : TH0 citac 8 bitu", "                TH0 counter 8 bit"}},
      {{"cas/cit 0 v modu 1: TH0 & TL0", "TC0 Mode 1 : TH0&TL0 16 bit"},
       {"                  : citac 16 bitu", ""}},
      {{"cas/cit 0 v modu 2: TH0 plni TL0", "TC0 Mode 2 : TH0 reload TL0"},
       {"                 TL0 citac 8 bitu", "                TL0 counter 8 bit"}},
      {{"cas/cit 0 v modu 3: 2 citace 8bit", "TC0 Mode 3 : TL0,TH0 8 bit"},
       {"TL0 rizen TR0, TH0 rizen TR1", "TL0 uses TR0, TH0 uses TR1"}}}},
    {{{{"cas/cit 1 v modu 0: TL1 delic 32", "TC1 Mode 0 : TL1 divide-by 32"},
       {"(jako u 8748)  : TH1 citac 8 bitu", "                TH1 counter 8 bit"}},
      {{"cas/cit 1 v modu 1: TH1 & TL1", "TC1 Mode 1 : TH1&TL1 16 bit"},
       {"                  : citac 16 bitu", ""}},
      {{"cas/cit 1 v modu 2: TH1 plni TL1", "TC1 Mode 2 : TH1 reload TL1"},
       {"                 TL1 citac 8 bitu", "                TL1 counter 8 bit"}},
      {{"cas/cit 1 v modu 3: zastaven", "TC1 Mode 3 : holds its count"}, Blank}}},
}};

constexpr std::array<Bilingual, 4> Serial_mode_names{{{"Seriovy port v modu 0", "Serial Port mode 0"},
                                                      {"Seriovy port v modu 1", "Serial Port mode 1"},
                                                      {"Seriovy port v modu 2", "Serial Port mode 2"},
                                                      {"Seriovy port v modu 3", "Serial Port mode 3"}}};
constexpr std::array<Bilingual, 4> Serial_mode_kinds{{{" posuvny reg.", " shift register"},
                                                      {" UART 8 bitu", " 8-bit UART"},
                                                      {" UART 9 bitu", " 9-bit UART"},
                                                      {" UART 9 bitu", " 9-bit UART"}}};
constexpr std::array<Bilingual, 4> Serial_rates{{{"Fosc/12", "Fosc/12"},
                                                 {"promena", "variable"},
                                                 {"2^SMOD/64*Fosc", "2^SMOD/64*Fosc"},
                                                 {"promena", "variable"}}};

constexpr std::array<Bilingual, 6> Column_headings{{{"poz", "pos"},
                                                    {"bit", "bit"},
                                                    {"symb", "symb"},
                                                    {"hod", "val"},
                                                    {"vyznam", "Meaning"},
                                                    {"stav", "state"}}};
constexpr std::array<int, 6> Heading_columns{Label_column, 14, 18, 23, Explanation_column,
                                             Meaning_column};

const Editor& Editor_of(const Ui& ui, Sfr_editor_kind kind) {
    const bool timer2 = ui.sim.m.Timer2;
    switch (kind) {
    case Sfr_editor_kind::Tcon: return Tcon_editor;
    case Sfr_editor_kind::Ie: return timer2 ? Ie_editor_timer2 : Ie_editor;
    case Sfr_editor_kind::Ip: return timer2 ? Ip_editor_timer2 : Ip_editor;
    case Sfr_editor_kind::Scon: return Scon_editor;
    case Sfr_editor_kind::Pcon: return Pcon_editor;
    case Sfr_editor_kind::T2con: return T2con_editor;
    default: return Tmod_editor;
    }
}

// The editor's fields, each once, in the order of its rows: the slots of
// Ui::Sfr_edit_copy.
struct Field_list {
    std::array<Field, 8> fields{};
    std::size_t count = 0;
};

Field_list Fields_of(const Editor& e) {
    Field_list list;
    for (const Bit_row& r : e.rows) {
        if (r.field == nullptr) continue;
        bool seen = false;
        for (std::size_t i = 0; i < list.count; ++i) seen = seen || list.fields[i] == r.field;
        if (!seen) list.fields[list.count++] = r.field;
    }
    return list;
}

std::size_t Slot(const Editor& e, Field field) {
    const Field_list list = Fields_of(e);
    std::size_t i = 0;
    while (i < list.count && list.fields[i] != field) ++i;
    return i;
}

// The cursor starts on the first bit that has a function.
int Cursor_row(const Editor& e) {
    int i = 0;
    while (i < 7 && e.rows[static_cast<std::size_t>(i)].field == nullptr) ++i;
    return First_bit_row + i;
}

// A two-bit field (a mode) holds 0..3, every other field 0 or 1.
std::uint8_t Field_max(const Editor& e, Field field) {
    for (const Bit_row& r : e.rows)
        if (r.field == field && r.bit == 1) return 3;
    return 1;
}

std::uint8_t Copy_of(const Ui& ui, const Editor& e, Field field) {
    return ui.Sfr_edit_copy[Slot(e, field)];
}

int Row_bit(const Ui& ui, const Editor& e, const Bit_row& r) {
    if (r.field == nullptr) return 1;
    return (Copy_of(ui, e, r.field) >> r.bit) & 1;
}

std::string Fit(std::string_view text, std::size_t width) {
    std::string s(text.substr(0, width));
    s.resize(width, ' ');
    return s;
}

std::string Hex2(unsigned value) {
    char text[4];
    std::snprintf(text, sizeof text, "%02X", value & 0xFF);
    return text;
}

// The bits of timer 2 are named whatever the mode: the 8051 editors give
// them no function.
const Sfr_entry& Register_of(const Editor& e) { return *Find_sfr(e.address, true); }

std::string Label(const Editor& e, int bit) {
    if (e.labels == Label_style::Bit_digit) return std::string(" ") + static_cast<char>('0' + bit) + "    ";
    return std::string(Register_of(e).name) + "." + static_cast<char>('0' + bit);
}

std::string Bit_address(const Editor& e, int bit) {
    if (!Bit_addressable(Register_of(e))) return " -";
    return Hex2(e.address + static_cast<unsigned>(bit));
}

std::string Bit_symbol(const Editor& e, const Bit_row& r, int bit) {
    if (!r.symbol.empty()) return std::string(r.symbol);
    const std::string_view name =
        r.field == nullptr ? e.no_function_symbol : Register_of(e).bits[static_cast<std::size_t>(bit)];
    return Fit(name, e.symbol_width);
}

void Texts_of(const Ui& ui, const Editor& e, const Bit_row& r, Bilingual& explanation,
              Bilingual& meaning) {
    const int mode = r.field == nullptr ? 0 : Copy_of(ui, e, r.field) & 3;
    explanation = r.explanation;
    meaning = Row_bit(ui, e, r) ? r.meaning_1 : r.meaning_0;
    switch (r.text) {
    case Row_text::Plain: break;
    case Row_text::Mode_line_1:
        explanation = Timer_mode_texts[static_cast<std::size_t>(r.timer)][static_cast<std::size_t>(mode)].first;
        break;
    case Row_text::Mode_line_2:
        explanation = Timer_mode_texts[static_cast<std::size_t>(r.timer)][static_cast<std::size_t>(mode)].second;
        break;
    case Row_text::Serial_mode:
        explanation = Serial_mode_names[static_cast<std::size_t>(mode)];
        meaning = Serial_mode_kinds[static_cast<std::size_t>(mode)];
        break;
    case Row_text::Serial_rate: meaning = Serial_rates[static_cast<std::size_t>(mode)]; break;
    }
}

void Take_copy(Ui& ui, const Editor& e) {
    ui.Sfr_edit_copy.fill(0);
    const Field_list list = Fields_of(e);
    for (std::size_t f = 0; f < list.count; ++f) ui.Sfr_edit_copy[f] = ui.sim.m.*list.fields[f];
}

bool Editor_on_top(const Ui& ui, const Editor& e) {
    return Top_window(ui).source == e.window && Top_window(ui).record.kind == Kind_field_dialog;
}

}  // namespace

std::string_view Pick(const Ui& ui, Bilingual text) { return ui.Language == 0 ? text.cz : text.en; }

std::uint8_t Sfr_copy_value(const Ui& ui, Sfr_editor_kind kind) {
    const Editor& e = Editor_of(ui, kind);
    unsigned value = 0;
    for (const Bit_row& r : e.rows) value = value << 1 | static_cast<unsigned>(Row_bit(ui, e, r));
    return static_cast<std::uint8_t>(value);
}

void Sfr_draw(Ui& ui, Sfr_editor_kind kind) {
    const Editor& e = Editor_of(ui, kind);
    const Dialog_fields& d = Top_window(ui).record.dialog;
    Text_screen& s = ui.screen;
    const int width = d.area_right - d.area_left + 1;
    for (int row = d.area_top; row <= d.area_bottom; ++row)
        s.Fill(row, d.area_left, width, Cell{' ', d.normal_attribute});
    s.Put_text(Header_row, Label_column,
               std::string(Pick(ui, e.header)) + Hex2(Sfr_copy_value(ui, kind)), d.normal_attribute);
    for (std::size_t i = 0; i < Column_headings.size(); ++i)
        s.Put_text(Heading_row, Heading_columns[i], Pick(ui, Column_headings[i]), d.normal_attribute);
    s.Fill(Rule_row, d.area_left, width, Cell{'-', d.normal_attribute});
    for (int i = 0; i < 8; ++i) {
        const Bit_row& r = e.rows[static_cast<std::size_t>(i)];
        const int row = First_bit_row + i, bit = 7 - i;
        s.Put_text(row, Label_column, Label(e, bit), d.normal_attribute);
        s.Put_text(row, Address_column, Bit_address(e, bit), d.normal_attribute);
        s.Put_text(row, Symbol_column, Bit_symbol(e, r, bit), d.normal_attribute);
        const char value = static_cast<char>('0' + Row_bit(ui, e, r));
        s.Put_text(row, Value_column, std::string_view(&value, 1),
                   r.field == nullptr ? d.normal_attribute : d.Field_attribute);
        Bilingual explanation, meaning;
        Texts_of(ui, e, r, explanation, meaning);
        s.Put_text(row, Explanation_column, Fit(Pick(ui, explanation), Explanation_width),
                   d.normal_attribute);
        s.Put_text(row, Meaning_column, Fit(Pick(ui, meaning), Meaning_width), d.normal_attribute);
    }
    Enter_field(ui);
}

void Sfr_open(Ui& ui, Sfr_editor_kind kind) {
    const Editor& e = Editor_of(ui, kind);
    Dialog_fields& start = ui.windows.Description(e.window).dialog;
    start.cursor_row = Cursor_row(e);
    start.cursor_column = Value_column;
    ui.Message_text.clear();
    Open_window(ui, e.window, ui.Message_text);
    Take_copy(ui, e);
    Sfr_draw(ui, kind);
}

void Sfr_renew(Ui& ui, Sfr_editor_kind kind) {
    Take_copy(ui, Editor_of(ui, kind));
    Sfr_draw(ui, kind);
}

void Sfr_change(Ui& ui, Sfr_editor_kind kind) {
    const Editor& e = Editor_of(ui, kind);
    const int i = Top_window(ui).record.dialog.cursor_row - First_bit_row;
    if (i < 0 || i > 7) return;
    const Bit_row& r = e.rows[static_cast<std::size_t>(i)];
    if (r.field == nullptr) return;
    std::uint8_t& value = ui.Sfr_edit_copy[Slot(e, r.field)];
    if (value > Field_max(e, r.field)) {
        Alert_line(ui, "IEC8: CTS/Zmen_01 - chybna vstupni hodnota   ");
        return;
    }
    value = static_cast<std::uint8_t>(value ^ (1u << r.bit));
    Sfr_draw(ui, kind);
}

bool Sfr_save(Ui& ui, Sfr_editor_kind kind) {
    const Editor& e = Editor_of(ui, kind);
    if (kind == Sfr_editor_kind::Pcon &&
        (Copy_of(ui, e, &Machine_state::PD) != 0 || Copy_of(ui, e, &Machine_state::IDL) != 0)) {
        Open_window(ui, Window_id::Information_box,
                    Pick(ui, {" Mody Power Down a IDLE nemohou byt nastaveny uzivatelem.",
                              " Power Down and IDLE mode cannot be set by user."}));
        Press_any_key(ui);
        Close_window(ui);
        return false;
    }
    // Straight into the bit fields: an editor's save has none of the side
    // effects of an instruction's write.
    const Field_list list = Fields_of(e);
    for (std::size_t f = 0; f < list.count; ++f) ui.sim.m.*list.fields[f] = ui.Sfr_edit_copy[f];
    return true;
}

void Reload_bilingual_headings(Ui& ui) {
    for (Sfr_editor_kind kind : {Sfr_editor_kind::Tcon, Sfr_editor_kind::Ie, Sfr_editor_kind::Ip,
                                 Sfr_editor_kind::Scon, Sfr_editor_kind::Pcon, Sfr_editor_kind::Tmod,
                                 Sfr_editor_kind::T2con})
        if (Editor_on_top(ui, Editor_of(ui, kind))) Sfr_draw(ui, kind);
}

}  // namespace tavro
