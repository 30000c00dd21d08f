// The File menu, the pick list window, the directory list, Change Dir, the
// OS shell and the two listings of the Options menu. File_action (actions.h)
// routes the Action_codes here; the handlers below are each one row's work.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavro {

struct Ui;

inline constexpr std::string_view Missing_parameters_text = "  Missing Parameters, press ESC ";
inline constexpr std::string_view Restore_continue_text = "  Press $ 27ESC$ to continue ...";
inline constexpr std::string_view Listing_printer_not_ready_text =
    " Printer not ready. Press any key ...";
inline constexpr std::string_view Disasm_printer_not_ready_text = "  Printer not ready. ";
inline constexpr std::string_view Disasm_overwrite_text = " File exists. Overwrite ? ($Y/[$N]) ";
inline constexpr std::string_view Disasm_syntax_text =
    " Syntax error, only FILE.EXT adr1 adr2 \", adr1<=adr2. ";
inline constexpr std::string_view Shell_banner_text = " Type EXIT to return to TAVRO  ...";
inline constexpr std::string_view Shell_return_text = " Press $ 27ESC$ to return ...";

// ---- Start and end of the program.

// Reads TAVRO.PCK into the settings (the prompt for another version, the
// ERROR window for a malformed file, which changes nothing).
void Read_pick_list_at_startup(Ui& ui);
// Writes TAVRO.PCK; a failure is shown in the ERROR window. True when written.
bool Write_pick_list_at_quit(Ui& ui);

// The run loop's line for the instruction at address, to the listing file or
// the printer; a write error stops the listing and is reported.
void Write_trace_listing_line(Ui& ui, std::uint16_t address);

// ---- File menu handlers (the text accepted is in Message_text).

void Load_handler(Ui& ui);
void Save_handler(Ui& ui);
void Save_verify_answer(Ui& ui, int letter);
void Store_handler(Ui& ui);
void Store_verify_answer(Ui& ui, int letter);
void Restore_handler(Ui& ui);

// "The recent works".
void Open_pick_window(Ui& ui);
void Pick_window_move(Ui& ui, int key);
void Pick_window_enter(Ui& ui);

// Directory list (Directory_handler also serves LOAD with a "*" mask).
void Directory_handler(Ui& ui);
void Directory_move(Ui& ui, int key);
void Directory_enter(Ui& ui);
void Draw_dir_page(Ui& ui);
void Open_change_dir(Ui& ui);
void Change_dir_handler(Ui& ui);
void Run_os_shell(Ui& ui);

// Options: the trace listing dialog and the disassembly listing.
void Open_trace_listing(Ui& ui);
void Draw_listing_settings(Ui& ui);
void Trace_listing_change(Ui& ui);
void Trace_listing_exit(Ui& ui);
void New_listing_file_name(Ui& ui);
void Listing_verify_answer(Ui& ui, int letter);
void Close_trace_listing(Ui& ui);
void Run_disasm_command(Ui& ui);

}  // namespace tavro
