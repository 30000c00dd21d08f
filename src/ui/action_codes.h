// The one-byte codes the menu system hands the main loop, under the menu's
// numbers. A menu item is named after its item; a dialog's or input line's
// code after its window and the key that gave it (typed: a key of the typed
// set or a cursor move). Codes not listed here may still arrive and are
// ignored.
#pragma once

#include <array>
#include <cstdint>

namespace tavro {

enum class Action : std::uint8_t {
    // Menu bar: the six pull-downs, in bar order.
    File_menu = 0,
    Memory_menu = 1,
    Break_menu = 2,
    Run_menu = 3,
    Interrupt_menu = 4,
    Options_menu = 5,

    // File menu
    Load = 6,
    Pick = 7,
    Save = 8,
    Store = 9,
    Restore = 10,
    Directory = 11,
    Change_dir = 12,
    Quit = 13,
    Os_shell = 30,
    Directory_list_typed = 14,
    Directory_list_enter = 15,
    Directory_list_escape = 16,
    Directory_list_f10 = 17,
    Save_verify_typed = 18,
    Save_verify_enter = 19,
    Save_verify_escape = 20,
    Save_verify_f10 = 21,
    Store_verify_typed = 22,
    Store_verify_enter = 23,
    Store_verify_escape = 24,
    Store_verify_f10 = 25,
    Recent_works_typed = 26,
    Recent_works_enter = 27,
    Recent_works_escape = 28,
    Recent_works_f10 = 29,
    Load_file_name_enter = 200,
    Directory_mask_enter = 201,
    New_directory_enter = 202,
    Save_command_enter = 203,
    Store_to_file_enter = 204,
    Restore_file_enter = 205,

    // Memory menu
    Change_1 = 31,
    Change_2 = 32,
    Change_3 = 33,
    Fill = 34,
    Registers = 35,
    Status_word = 36,
    Change_rsf = 37,
    Memory_window_1_typed = 41,
    Memory_window_1_escape = 42,
    Memory_window_1_f8 = 43,
    Memory_window_1_f10 = 44,
    Memory_window_1_f9 = 45,
    Memory_window_2_typed = 46,
    Memory_window_2_escape = 47,
    Memory_window_2_f8 = 48,
    Memory_window_2_f10 = 49,
    Memory_window_2_f9 = 50,
    Memory_window_3_typed = 51,
    Memory_window_3_escape = 52,
    Memory_window_3_f8 = 53,
    Memory_window_3_f10 = 54,
    Memory_window_3_f9 = 55,
    Fill_command_enter = 56,
    Registers_typed = 60,
    Registers_escape = 61,
    Registers_f10 = 62,
    Registers_f9 = 63,
    Sfr_typed = 64,
    Sfr_escape = 65,
    Sfr_f10 = 66,
    Sfr_f9 = 67,
    Psw_typed = 68,
    Psw_escape = 69,
    Psw_f10 = 70,
    Psw_f9 = 71,

    // Run menu
    Go = 72,
    Step = 73,

    // Interrupt menu
    Set_int = 74,
    Set_tcon = 75,
    Set_ie = 76,
    Set_ip = 77,
    Set_scon = 78,
    Set_pcon = 79,
    Set_tmod = 80,
    Baud_rate = 81,
    Rxd_txd = 82,
    Eng_czech = 83,
    Set_t2con = 220,  // only with timer 2
    Interrupt_sources_typed = 84,
    Interrupt_sources_enter = 85,
    Interrupt_sources_escape = 86,
    Interrupt_sources_f10 = 87,
    Interrupt_sources_f9 = 88,
    Serial_transfer_typed = 89,
    Serial_transfer_escape = 90,
    Serial_transfer_f10 = 91,
    Serial_transfer_f9 = 92,
    Tcon_typed = 93,
    Tcon_enter = 94,
    Tcon_escape = 95,
    Tcon_f10 = 96,
    Tcon_f9 = 97,
    Ie_typed = 98,
    Ie_enter = 99,
    Ie_escape = 100,
    Ie_f10 = 101,
    Ie_f9 = 102,
    Ip_typed = 103,
    Ip_enter = 104,
    Ip_escape = 105,
    Ip_f10 = 106,
    Ip_f9 = 107,
    Scon_typed = 108,
    Scon_enter = 109,
    Scon_escape = 110,
    Scon_f10 = 111,
    Scon_f9 = 112,
    Pcon_typed = 113,
    Pcon_enter = 114,
    Pcon_escape = 115,
    Pcon_f10 = 116,
    Pcon_f9 = 117,
    Tmod_typed = 118,
    Tmod_enter = 119,
    Tmod_escape = 120,
    Tmod_f10 = 121,
    Tmod_f9 = 122,
    T2con_typed = 221,
    T2con_enter = 222,
    T2con_escape = 223,
    T2con_f10 = 224,
    T2con_f9 = 225,
    Baud_rate_typed = 123,  // "C": compute
    Baud_rate_enter = 124,
    Baud_rate_escape = 125,
    Baud_rate_f10 = 126,
    Baud_rate_f9 = 127,
    Serial_line_typed = 128,
    Serial_line_enter = 129,
    Serial_line_escape = 130,
    Serial_line_f10 = 131,
    Serial_line_f9 = 132,
    Sources_period_enter = 133,
    Sources_address_enter = 134,
    Sources_frequency_enter = 135,
    Baud_new_value_1_enter = 136,
    Baud_new_value_2_enter = 137,
    Serial_period_enter = 138,
    Serial_address_enter = 139,

    // Options menu
    Listing = 140,
    Reset_hardw = 141,
    Frequency = 142,
    Res_nesting = 143,
    Reset_timer = 144,
    Mode_8031_51 = 145,
    Map_code = 146,
    Map_xdata = 147,
    Autor_info = 148,
    Disasm = 149,
    Real_time = 230,
    Trace_listing_typed = 151,
    Trace_listing_enter = 152,
    Trace_listing_escape = 153,
    Trace_listing_f10 = 154,
    Trace_listing_f9 = 155,
    Listing_verify_typed = 156,
    Listing_verify_enter = 157,
    Listing_verify_escape = 158,
    Listing_verify_f10 = 159,
    Listing_file_name_enter = 160,
    Processor_mode_typed = 161,
    Processor_mode_enter = 162,
    Processor_mode_escape = 163,
    Processor_mode_f10 = 164,
    Processor_mode_f9 = 165,
    Code_map_typed = 166,
    Code_map_enter = 167,
    Code_map_escape = 168,
    Code_map_f10 = 169,
    Code_map_f9 = 170,
    Xdata_map_typed = 171,
    Xdata_map_enter = 172,
    Xdata_map_escape = 173,
    Xdata_map_f10 = 174,
    Xdata_map_f9 = 175,
    Frequency_mhz_enter = 176,
    Disasm_command_enter = 177,

    // Break menu
    Break_reg = 183,
    Condition = 184,
    Program_code = 185,
    Go_mode = 186,
    Trace_ovr_in = 187,
    Record = 214,
    Exec_counts = 216,
    Step_back = 240,
    Rev_to_break = 241,
    Break_reg_f9 = 189,
    Break_reg_typed = 190,
    Break_reg_enter = 191,
    Break_reg_escape = 192,
    Break_reg_f10 = 193,
    Condition_reg_f9 = 194,
    Condition_reg_typed = 195,
    Condition_reg_enter = 196,
    Condition_reg_escape = 197,
    Condition_reg_f10 = 198,
    Condition_text_enter = 199,
    Record_names_enter = 215,

    // The action of empty menu slots and of keys that do nothing.
    Empty = 213,
};

// The codes of a framed settings form (the SFR bit editors): the item that
// opens it, then its typed key or move, Enter, ESC, F10 and F9.
struct Form_actions {
    Action open, typed, enter, escape, f10, f9;
};

inline constexpr Form_actions Tcon_actions{Action::Set_tcon, Action::Tcon_typed,
                                           Action::Tcon_enter, Action::Tcon_escape,
                                           Action::Tcon_f10, Action::Tcon_f9};
inline constexpr Form_actions Ie_actions{Action::Set_ie, Action::Ie_typed, Action::Ie_enter,
                                         Action::Ie_escape, Action::Ie_f10, Action::Ie_f9};
inline constexpr Form_actions Ip_actions{Action::Set_ip, Action::Ip_typed, Action::Ip_enter,
                                         Action::Ip_escape, Action::Ip_f10, Action::Ip_f9};
inline constexpr Form_actions Scon_actions{Action::Set_scon, Action::Scon_typed,
                                           Action::Scon_enter, Action::Scon_escape,
                                           Action::Scon_f10, Action::Scon_f9};
inline constexpr Form_actions Pcon_actions{Action::Set_pcon, Action::Pcon_typed,
                                           Action::Pcon_enter, Action::Pcon_escape,
                                           Action::Pcon_f10, Action::Pcon_f9};
inline constexpr Form_actions Tmod_actions{Action::Set_tmod, Action::Tmod_typed,
                                           Action::Tmod_enter, Action::Tmod_escape,
                                           Action::Tmod_f10, Action::Tmod_f9};
inline constexpr Form_actions T2con_actions{Action::Set_t2con, Action::T2con_typed,
                                            Action::T2con_enter, Action::T2con_escape,
                                            Action::T2con_f10, Action::T2con_f9};

// The codes of the three memory windows: the Memory menu item that opens one,
// then its typed hex digit or move, ESC, F8, F10 and F9.
struct Memory_window_actions {
    Action open, typed, escape, f8, f10, f9;
};

inline constexpr std::array<Memory_window_actions, 3> Memory_window_codes{{
    {Action::Change_1, Action::Memory_window_1_typed, Action::Memory_window_1_escape,
     Action::Memory_window_1_f8, Action::Memory_window_1_f10, Action::Memory_window_1_f9},
    {Action::Change_2, Action::Memory_window_2_typed, Action::Memory_window_2_escape,
     Action::Memory_window_2_f8, Action::Memory_window_2_f10, Action::Memory_window_2_f9},
    {Action::Change_3, Action::Memory_window_3_typed, Action::Memory_window_3_escape,
     Action::Memory_window_3_f8, Action::Memory_window_3_f10, Action::Memory_window_3_f9},
}};

}  // namespace tavro
