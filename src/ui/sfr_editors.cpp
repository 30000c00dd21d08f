// The IE, IP, TCON, TMOD, PCON and SCON editors: one row per bit from bit 7
// down, bit address, symbol, value and what the bit and its value mean, in
// Czech or English as Language says.
#include <array>
#include <cstdio>
#include <string>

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
constexpr int Not_bit_addressable = -1;
constexpr int Fixed_one = -1;

// Rows whose texts follow a two-bit mode field rather than the row's own bit.
enum class Row_text : std::uint8_t { Plain, Mode_line_1, Mode_line_2, Serial_mode, Serial_rate };

struct Bit_row {
    std::string_view label;
    int address;
    std::string_view symbol;
    int field;  // index into the editor's fields, or Fixed_one
    int bit;    // the bit of that field the row shows and flips
    Bilingual explanation;
    Bilingual meaning_0{}, meaning_1{};
    Row_text text = Row_text::Plain;
    int timer = 0;  // Mode_line rows: 1 or 0
};

struct Editor {
    Window_id window;
    int cursor_row;
    Bilingual header;
    int field_count;
    std::array<Field, 8> fields;
    std::array<Bit_row, 8> rows;
};

constexpr Bilingual Blank{"", ""};

constexpr Bit_row Reserved(std::string_view label, int address, std::string_view symbol,
                           Bilingual explanation) {
    return Bit_row{label, address, symbol, Fixed_one, 0, explanation};
}

constexpr Bit_row Flag(std::string_view label, int address, std::string_view symbol, int field,
                       Bilingual explanation, Bilingual meaning_0, Bilingual meaning_1) {
    return Bit_row{label, address, symbol, field, 0, explanation, meaning_0, meaning_1};
}

constexpr Bilingual Ie_off{"  zakazano", "  Disable"}, Ie_on{"  povoleno", "  Enable"};

constexpr Editor Ie_editor{
    Window_id::Ie_dialog, 9,
    {"Registr povoleni preruseni IE, adresa A8H, hodnota ",
     "Interrupt Enable Register IE,  address A8H, value "},
    6,
    {&Machine_state::EA, &Machine_state::ES, &Machine_state::ET1, &Machine_state::EX1,
     &Machine_state::ET0, &Machine_state::EX0},
    {Flag("IE.7", 0xAF, "EA ", 0, {"Zakazuje vsechna preruseni", "All interrupts"},
          {"  zakazana", "  Disable"}, {"  povolena", "  Enable"}),
     Reserved("IE.6", 0xAE, "-- ", {"rezerva", "reserved"}),
     Reserved("IE.5", 0xAD, "-- ", {"rezerva (Casovac/citac 2 8052)", "reserved ( Timer 2 8052)"}),
     Flag("IE.4", 0xAC, "ES ", 1,
          {"Preruseni od serioveho portu  23H", "Serial Port interrupt         23H"}, Ie_off,
          Ie_on),
     Flag("IE.3", 0xAB, "ET1", 2,
          {"Preruseni od cas/citace 1     1BH", "Tim/Cnt 1 Overflow interrupt  1BH"}, Ie_off,
          Ie_on),
     Flag("IE.2", 0xAA, "EX1", 3,
          {"Vnejsi preruseni EX1          13H", "External 1 interrupt          13H"}, Ie_off,
          Ie_on),
     Flag("IE.1", 0xA9, "ET0", 4,
          {"Preruseni od cas/citace CT0   0BH", "Tim/Cnt 0 Overflow interrupt  0BH"}, Ie_off,
          Ie_on),
     Flag("IE.0", 0xA8, "EX0", 5,
          {"Vnejsi preruseni EX0          03H", "External 0 interrupt          03H"}, Ie_off,
          Ie_on)}};

// With timer 2 (8052/8032) IE.5 is ET2.
constexpr Editor Ie_editor_timer2{
    Window_id::Ie_dialog, 9,
    {"Registr povoleni preruseni IE, adresa A8H, hodnota ",
     "Interrupt Enable Register IE,  address A8H, value "},
    7,
    {&Machine_state::EA, &Machine_state::ET2, &Machine_state::ES, &Machine_state::ET1,
     &Machine_state::EX1, &Machine_state::ET0, &Machine_state::EX0},
    {Flag("IE.7", 0xAF, "EA ", 0, {"Zakazuje vsechna preruseni", "All interrupts"},
          {"  zakazana", "  Disable"}, {"  povolena", "  Enable"}),
     Reserved("IE.6", 0xAE, "-- ", {"rezerva", "reserved"}),
     Flag("IE.5", 0xAD, "ET2", 1,
          {"Preruseni od cas/citace 2     2BH", "Tim/Cnt 2 interrupt           2BH"}, Ie_off,
          Ie_on),
     Flag("IE.4", 0xAC, "ES ", 2,
          {"Preruseni od serioveho portu  23H", "Serial Port interrupt         23H"}, Ie_off,
          Ie_on),
     Flag("IE.3", 0xAB, "ET1", 3,
          {"Preruseni od cas/citace 1     1BH", "Tim/Cnt 1 Overflow interrupt  1BH"}, Ie_off,
          Ie_on),
     Flag("IE.2", 0xAA, "EX1", 4,
          {"Vnejsi preruseni EX1          13H", "External 1 interrupt          13H"}, Ie_off,
          Ie_on),
     Flag("IE.1", 0xA9, "ET0", 5,
          {"Preruseni od cas/citace CT0   0BH", "Tim/Cnt 0 Overflow interrupt  0BH"}, Ie_off,
          Ie_on),
     Flag("IE.0", 0xA8, "EX0", 6,
          {"Vnejsi preruseni EX0          03H", "External 0 interrupt          03H"}, Ie_off,
          Ie_on)}};

constexpr Bilingual Low_priority{" nizsi priorita", " Low  priority"},
    High_priority{" vyssi priorita", " High priority"};

constexpr Editor Ip_editor{
    Window_id::Ip_dialog, 12,
    {"Registr priority preruseni IP, adresa B8H, hodnota ",
     "Interrupt Priority Register IP, address B8H, value "},
    5,
    {&Machine_state::PS, &Machine_state::PT1, &Machine_state::PX1, &Machine_state::PT0,
     &Machine_state::PX0},
    {Reserved("IP.7", 0xBF, "-- ", {"Rezerva", "Reserved"}),
     Reserved("IP.6", 0xBE, "-- ", {"Rezerva", "Reserved"}),
     Reserved("IP.5", 0xBD, "-- ", {"Rezerva   (Casovac 2 u 8052)", "Reserved  (Timer 2 8052)"}),
     Flag("IP.4", 0xBC, "PS ", 0, {"Uroven preruseni od ser.portu", "Serial Port interrupt priority"},
          Low_priority, High_priority),
     Flag("IP.3", 0xBB, "PT1", 1,
          {"Uroven preruseni od casovace CT1", "Timer 1 interrupt priority level"}, Low_priority,
          High_priority),
     Flag("IP.2", 0xBA, "PX1", 2, {"Uroven vnejsiho preruseni INT1", "External Int.1 priority level"},
          Low_priority, High_priority),
     Flag("IP.1", 0xB9, "PT0", 3,
          {"Uroven preruseni od casovace CT0", "Timer 0 interrupt priority level"}, Low_priority,
          High_priority),
     Flag("IP.0", 0xB8, "PX0", 4, {"Uroven vnejsiho preruseni INT0", "External Int.0 priority level"},
          Low_priority, High_priority)}};

// With timer 2 (8052/8032) IP.5 is PT2.
constexpr Editor Ip_editor_timer2{
    Window_id::Ip_dialog, 11,
    {"Registr priority preruseni IP, adresa B8H, hodnota ",
     "Interrupt Priority Register IP, address B8H, value "},
    6,
    {&Machine_state::PT2, &Machine_state::PS, &Machine_state::PT1, &Machine_state::PX1,
     &Machine_state::PT0, &Machine_state::PX0},
    {Reserved("IP.7", 0xBF, "-- ", {"Rezerva", "Reserved"}),
     Reserved("IP.6", 0xBE, "-- ", {"Rezerva", "Reserved"}),
     Flag("IP.5", 0xBD, "PT2", 0,
          {"Uroven preruseni od casovace CT2", "Timer 2 interrupt priority level"}, Low_priority,
          High_priority),
     Flag("IP.4", 0xBC, "PS ", 1, {"Uroven preruseni od ser.portu", "Serial Port interrupt priority"},
          Low_priority, High_priority),
     Flag("IP.3", 0xBB, "PT1", 2,
          {"Uroven preruseni od casovace CT1", "Timer 1 interrupt priority level"}, Low_priority,
          High_priority),
     Flag("IP.2", 0xBA, "PX1", 3, {"Uroven vnejsiho preruseni INT1", "External Int.1 priority level"},
          Low_priority, High_priority),
     Flag("IP.1", 0xB9, "PT0", 4,
          {"Uroven preruseni od casovace CT0", "Timer 0 interrupt priority level"}, Low_priority,
          High_priority),
     Flag("IP.0", 0xB8, "PX0", 5, {"Uroven vnejsiho preruseni INT0", "External Int.0 priority level"},
          Low_priority, High_priority)}};

constexpr Bilingual Level_trigger{" prerus.urovni", " low level trig"},
    Edge_trigger{" prerus.hranou", " edge triggered"};

constexpr Editor Tcon_editor{
    Window_id::Tcon_dialog, 9,
    {"Registr rizeni casovacu/citacu TCON, adresa 88H, hodnota ",
     "Timer/Counter Control Register TCON, address 88H, value "},
    8,
    {&Machine_state::TF1, &Machine_state::TR1, &Machine_state::TF0, &Machine_state::TR0,
     &Machine_state::IE1, &Machine_state::IT1, &Machine_state::IE0, &Machine_state::IT0},
    {Flag("TCON.7", 0x8F, "TF1", 0, {"Priznak preteceni casovace 1", "Timer 1 overflow Flag"}, Blank,
          {" CT1 pretekl", " CT1 overflow"}),
     Flag("TCON.6", 0x8E, "TR1", 1, {"Ridici bit behu cas/citace 1", "Timer 1 Run control bit"},
          {" CT1 zastaven", " CT1 off"}, {" CT1 bezi", " CT1 on"}),
     Flag("TCON.5", 0x8D, "TF0", 2, {"Priznak preteceni casovace 0", "Timer 0 overflow Flag"}, Blank,
          {" CT0 pretekl", " CT0 overflow"}),
     Flag("TCON.4", 0x8C, "TR0", 3, {"Ridici bit behu cas/citace 0", "Timer 0 Run control bit"},
          {" CT0 zastaven", " CT0 off"}, {" CT0 bezi", " CT0 on"}),
     Flag("TCON.3", 0x8B, "IE1", 4, {"Priznak vnejsiho preruseni 1", "Interrupt 1 Edge flag"}, Blank,
          {" EX1 detekovano", " EX1 detected"}),
     Flag("TCON.2", 0x8A, "IT1", 5, {"Ridici bit typu preruseni 1", "Interrupt 1 Type control bit"},
          Level_trigger, Edge_trigger),
     Flag("TCON.1", 0x89, "IE0", 6, {"Priznak vnejsiho preruseni 0", "Interrupt 0 Edge flag"}, Blank,
          {" EX0 detekovano", " EX0 detected"}),
     Flag("TCON.0", 0x88, "IT0", 7, {"Ridici bit typu preruseni 0", "Interrupt 0 Type control bit"},
          Level_trigger, Edge_trigger)}};

constexpr Bit_row Mode_bit(std::string_view label, std::string_view symbol, int field, int bit,
                           Row_text text, int timer) {
    return Bit_row{label, Not_bit_addressable, symbol, field, bit, Blank, Blank, Blank, text, timer};
}

constexpr Bilingual Timer_selector{"Vyber casovac/citac", "Timer or Counter Selector"},
    Timer_choice{" casovac", " timer"}, Counter_choice{" citac", " counter"};

constexpr Editor Tmod_editor{
    Window_id::Tmod_dialog, 9,
    {"Registr rizeni modu casovacu/citacu TMOD, adresa 89H, hodnota ",
     "Timer/Counter Mode Control Register TMOD, address 89H, value "},
    6,
    {&Machine_state::GATE1, &Machine_state::CT1, &Machine_state::T1_mode, &Machine_state::GATE0,
     &Machine_state::CT0, &Machine_state::T0_mode},
    {Flag(" 7    ", Not_bit_addressable, "GATE", 0,
          {"Rizeni hradlovani cas/citace 1", "Getting control Timer 1"}, {" TR1", " TR1"},
          {" INT1\\ & TR1", " INT1\\ & TR1"}),
     Flag(" 6    ", Not_bit_addressable, "C/T ", 1, Timer_selector, Timer_choice, Counter_choice),
     Mode_bit(" 5    ", "M1  ", 2, 1, Row_text::Mode_line_1, 1),
     Mode_bit(" 4    ", "M0  ", 2, 0, Row_text::Mode_line_2, 1),
     Flag(" 3    ", Not_bit_addressable, "GATE", 3,
          {"Rizeni hradlovani cas/citace 0", "Getting control Timer 0"}, {" TR0", " TR0"},
          {" INT0\\ & TR0", " INT0\\ & TR0"}),
     Flag(" 2    ", Not_bit_addressable, "C/T ", 4, Timer_selector, Timer_choice, Counter_choice),
     Mode_bit(" 1    ", "M1  ", 5, 1, Row_text::Mode_line_1, 0),
     Mode_bit(" 0    ", "M0  ", 5, 0, Row_text::Mode_line_2, 0)}};

constexpr Bilingual Gf_explanation{"Priznakovy bit pro obecne pouziti", "General-purpose flag bit"},
    Normal_mode{" normalni rezim", " Normal mode"};

constexpr Editor Pcon_editor{
    Window_id::Pcon_dialog, 9,
    {"Ridici registr napajeni PCON, adresa 87H, hodnota ",
     "Power Control Register PCON, adress 87H, value "},
    5,
    {&Machine_state::SMOD, &Machine_state::GF1, &Machine_state::GF0, &Machine_state::PD,
     &Machine_state::IDL},
    {Flag(" 7    ", Not_bit_addressable, "SMOD", 0,
          {"Bit dvojnasob.prenosove rychlosti", "Double Baud rate bit"}, {" v modu 1,2,3", ""},
          {" v modu 1,2,3", ""}),
     Reserved(" 6    ", Not_bit_addressable, "    ", {"rezerva", "Reserved"}),
     Reserved(" 5    ", Not_bit_addressable, "    ", {"rezerva", "Reserved"}),
     Reserved(" 4    ", Not_bit_addressable, "    ", {"rezerva", "Reserved"}),
     Flag(" 3    ", Not_bit_addressable, "GF1 ", 1, Gf_explanation, Blank, Blank),
     Flag(" 2    ", Not_bit_addressable, "GF0 ", 2, Gf_explanation, Blank, Blank),
     Flag(" 1    ", Not_bit_addressable, "PD  ", 3,
          {"Bit rezimu se snizenym napajenim", "Power Down bit"}, Normal_mode,
          {" sniz.napajeni", " Power down"}),
     Flag(" 0    ", Not_bit_addressable, "IDL ", 4, {"Bit rezimu cekani", "Idle mode bit"},
          Normal_mode, {" rezim cekani", " Idle mode"})}};

constexpr Bilingual Timer_1_clock{" casovac 1", " Timer 1"}, Timer_2_clock{" casovac 2", " Timer 2"};

// 8052/8032 only.
constexpr Editor T2con_editor{
    Window_id::T2con_dialog, 9,
    {"Registr rizeni casovace/citace 2 T2CON, adresa C8H, hodnota ",
     "Timer/Counter 2 Control Register T2CON, address C8H, value "},
    8,
    {&Machine_state::TF2, &Machine_state::EXF2, &Machine_state::RCLK, &Machine_state::TCLK,
     &Machine_state::EXEN2, &Machine_state::TR2, &Machine_state::CT2, &Machine_state::CPRL2},
    {Flag(" 7    ", 0xCF, "TF2 ", 0, {"Priznak preteceni casovace 2", "Timer 2 overflow Flag"},
          Blank, {" CT2 pretekl", " CT2 overflow"}),
     Flag(" 6    ", 0xCE, "EXF2", 1, {"Priznak vnejsiho vstupu T2EX", "Timer 2 external Flag"},
          Blank, {" hrana T2EX", " T2EX edge"}),
     Flag(" 5    ", 0xCD, "RCLK", 2, {"Hodiny prijmu v modu 1 a 3", "Receive clock in modes 1, 3"},
          Timer_1_clock, Timer_2_clock),
     Flag(" 4    ", 0xCC, "TCLK", 3,
          {"Hodiny vysilani v modu 1 a 3", "Transmit clock in modes 1, 3"}, Timer_1_clock,
          Timer_2_clock),
     Flag(" 3    ", 0xCB, "EXEN", 4, {"Povoleni vnejsiho vstupu T2EX", "Timer 2 external enable"},
          {" T2EX nepouzit", " T2EX ignored"}, {" T2EX povolen", " T2EX enabled"}),
     Flag(" 2    ", 0xCA, "TR2 ", 5, {"Ridici bit behu cas/citace 2", "Timer 2 Run control bit"},
          {" CT2 zastaven", " CT2 off"}, {" CT2 bezi", " CT2 on"}),
     Flag(" 1    ", 0xC9, "C/T2", 6, Timer_selector, Timer_choice, Counter_choice),
     Flag(" 0    ", 0xC8, "CPRL", 7, {"Zachyceni nebo plneni z RCAP2", "Capture or reload from RCAP2"},
          {" plneni", " reload"}, {" zachyceni", " capture"})}};

constexpr Bilingual Modes_2_3{" 2 a 3", " in modes 2,3"};

// TI is the transmit flag and RI the receive flag.
constexpr Editor Scon_editor{
    Window_id::Scon_dialog, 9,
    {"Ridici registr serioveho portu SCON, adresa 98H, hodnota ",
     "Serial Port Control Register SCON, address 98H, value "},
    7,
    {&Machine_state::Serial_mode, &Machine_state::SM2, &Machine_state::REN, &Machine_state::TB8,
     &Machine_state::RB8, &Machine_state::TI, &Machine_state::RI},
    {Bit_row{"SCON.7", 0x9F, "SM0", 0, 1, Blank, Blank, Blank, Row_text::Serial_mode},
     Bit_row{"SCON.6", 0x9E, "SM1", 0, 0,
             {"                      rychlost : ", "                     Baud Rate : "}, Blank,
             Blank, Row_text::Serial_rate},
     Flag("SCON.5", 0x9D, "SM2", 1,
          {"Viceprocesorova komunikace v modu", "Multiprocessor  communication"}, Modes_2_3,
          Modes_2_3),
     Flag("SCON.4", 0x9C, "REN", 2, {"Povoleni serioveho prijmu", "Enables serial reception"},
          {" zakazan", " disable"}, {" povolen", " enable"}),
     Flag("SCON.3", 0x9B, "TB8", 3,
          {"Devaty datovy bit pri vysilani v", "9th data bit the will be transm."},
          {"modu 2 a 3", "in modes 2, 3"}, {"modu 2 a 3", "in modes 2, 3"}),
     Flag("SCON.2", 0x9A, "RB8", 4,
          {"Devaty datovy bit prijaty v modu", "9th data bit that was received in"},
          {"2 a 3", " modes 2, 3"}, {"2 a 3", " modes 2, 3"}),
     Flag("SCON.1", 0x99, "TI ", 5, {"Priznak preruseni pri vysilani", "Transmit interrupt flag"},
          Blank, {" znak vyslan", " transmitted"}),
     Flag("SCON.0", 0x98, "RI ", 6, {"Priznak preruseni pri prijmu", "Receive interrupt flag"},
          Blank, {" prijat znak", " received"})}};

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

// A two-bit field (a mode) holds 0..3, every other field 0 or 1.
std::uint8_t Field_max(const Editor& e, int field) {
    for (const Bit_row& r : e.rows)
        if (r.field == field && r.bit == 1) return 3;
    return 1;
}

int Row_bit(const Ui& ui, const Bit_row& r) {
    if (r.field == Fixed_one) return 1;
    return (ui.Sfr_edit_copy[static_cast<std::size_t>(r.field)] >> r.bit) & 1;
}

std::string Fit(std::string_view text, int width) {
    std::string s(text.substr(0, static_cast<std::size_t>(width)));
    s.resize(static_cast<std::size_t>(width), ' ');
    return s;
}

std::string Hex2(unsigned value) {
    char text[4];
    std::snprintf(text, sizeof text, "%02X", value & 0xFF);
    return text;
}

void Texts_of(const Ui& ui, const Bit_row& r, Bilingual& explanation, Bilingual& meaning) {
    const int mode = r.field == Fixed_one ? 0 : ui.Sfr_edit_copy[static_cast<std::size_t>(r.field)] & 3;
    explanation = r.explanation;
    meaning = Row_bit(ui, r) ? r.meaning_1 : r.meaning_0;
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
    for (int f = 0; f < e.field_count; ++f)
        ui.Sfr_edit_copy[static_cast<std::size_t>(f)] = ui.sim.m.*e.fields[static_cast<std::size_t>(f)];
}

bool Editor_on_top(const Ui& ui, const Editor& e) {
    return Top_window(ui).source == e.window && Top_window(ui).record.kind == Kind_field_dialog;
}

}  // namespace

std::string_view Pick(const Ui& ui, Bilingual text) { return ui.Language == 0 ? text.cz : text.en; }

std::uint8_t Sfr_copy_value(const Ui& ui, Sfr_editor_kind kind) {
    const Editor& e = Editor_of(ui, kind);
    unsigned value = 0;
    for (const Bit_row& r : e.rows) value = value << 1 | static_cast<unsigned>(Row_bit(ui, r));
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
        const int row = First_bit_row + i;
        s.Put_text(row, Label_column, r.label, d.normal_attribute);
        s.Put_text(row, Address_column,
                   r.address == Not_bit_addressable ? std::string(" -")
                                                    : Hex2(static_cast<unsigned>(r.address)),
                   d.normal_attribute);
        s.Put_text(row, Symbol_column, r.symbol, d.normal_attribute);
        const char value = static_cast<char>('0' + Row_bit(ui, r));
        s.Put_text(row, Value_column, std::string_view(&value, 1),
                   r.field == Fixed_one ? d.normal_attribute : d.Field_attribute);
        Bilingual explanation, meaning;
        Texts_of(ui, r, explanation, meaning);
        s.Put_text(row, Explanation_column, Fit(Pick(ui, explanation), Explanation_width),
                   d.normal_attribute);
        s.Put_text(row, Meaning_column, Fit(Pick(ui, meaning), Meaning_width), d.normal_attribute);
    }
    Enter_field(ui);
}

void Sfr_open(Ui& ui, Sfr_editor_kind kind) {
    const Editor& e = Editor_of(ui, kind);
    Dialog_fields& start = ui.windows.Description(e.window).dialog;
    start.cursor_row = e.cursor_row;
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
    if (r.field == Fixed_one) return;
    std::uint8_t& value = ui.Sfr_edit_copy[static_cast<std::size_t>(r.field)];
    if (value > Field_max(e, r.field)) {
        Alert_line(ui, "IEC8: CTS/Zmen_01 - chybna vstupni hodnota   ");
        return;
    }
    value = static_cast<std::uint8_t>(value ^ (1u << r.bit));
    Sfr_draw(ui, kind);
}

bool Sfr_save(Ui& ui, Sfr_editor_kind kind) {
    const Editor& e = Editor_of(ui, kind);
    if (kind == Sfr_editor_kind::Pcon && (ui.Sfr_edit_copy[3] != 0 || ui.Sfr_edit_copy[4] != 0)) {
        Open_window(ui, Window_id::Information_box,
                    Pick(ui, {" Mody Power Down a IDLE nemohou byt nastaveny uzivatelem.",
                              " Power Down and IDLE mode cannot be set by user."}));
        Press_any_key(ui);
        Close_window(ui);
        return false;
    }
    // Straight into the bit fields: an editor's save has none of the side
    // effects of an instruction's write.
    for (int f = 0; f < e.field_count; ++f)
        ui.sim.m.*e.fields[static_cast<std::size_t>(f)] = ui.Sfr_edit_copy[static_cast<std::size_t>(f)];
    return true;
}

void Reload_bilingual_headings(Ui& ui) {
    for (Sfr_editor_kind kind : {Sfr_editor_kind::Tcon, Sfr_editor_kind::Ie, Sfr_editor_kind::Ip,
                                 Sfr_editor_kind::Scon, Sfr_editor_kind::Pcon, Sfr_editor_kind::Tmod,
                                 Sfr_editor_kind::T2con})
        if (Editor_on_top(ui, Editor_of(ui, kind))) Sfr_draw(ui, kind);
}

}  // namespace tavro
