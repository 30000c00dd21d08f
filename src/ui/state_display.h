// Drawing the main screen and keeping the values on it current.
// Everything writes cells of ui.screen directly; values are read without
// access marks or reports.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "debug/disassembler.h"
#include "ui/screen_layout.h"

namespace tavro {

struct Ui;
struct Text_screen;

constexpr std::uint8_t Attr_label = 0x07;
constexpr std::uint8_t Attr_value = 0x0F;
constexpr std::uint8_t Attr_report = 0x0C;
constexpr std::uint8_t Attr_highlight_label = 0x7F;

// Draws a box whose border cells join the line characters already there.
void Draw_box(Text_screen& screen, int top, int left, int bottom, int right,
              std::uint8_t attribute);
// The line character with the union of the arms of old_ch and new_ch.
std::uint8_t Merge_line_char(std::uint8_t old_ch, std::uint8_t new_ch);

// The start-up defaults of this module: display style 0, the memory windows
// as the program starts.
void Load_layout_defaults(Ui& ui);

// The whole screen map: boxes, labels, title and an empty row 25.
void Draw_main_screen(Ui& ui);
// The first screen at start-up, without the menu bar: the screen map, a full
// refresh, the status rows and an empty code list.
void Draw_first_screen(Ui& ui);

// Execution time, registers, PSW, nesting, memory windows, GO-mode row and the
// SFR panel; full also redraws the SFR markers and the detail panel labels.
void Refresh_state(Ui& ui, bool full);
// Blanks the values before a run (the watch mode keeps the code list).
void Clear_state_display(Ui& ui, bool keep_code_list);
inline void Prepare_run_screen(Ui& ui, bool watch) { Clear_state_display(ui, watch); }
// After Hardware_reset: empty code list, nesting and level slots, report field.
void Redraw_after_reset(Ui& ui);

void Show_registers(Ui& ui);
void Show_psw(Ui& ui);
void Show_execution_time(Ui& ui);
// The execution time text: value in a field of 10 with 3 decimals, a space, the unit.
std::string Execution_time_text(long double seconds);

void Show_memory_window(Ui& ui, Mem_window& window, std::uint8_t label_attribute,
                        std::uint8_t value_attribute);
void Show_memory_windows(Ui& ui);  // all three in the main-screen colours
// Layout switches; each also sets Mem_ascii_print.
void Mem_ascii_print_on(Ui& ui);
void Mem_ascii_print_off(Ui& ui);

// The 14 SFR values; ports not simulated in the PC or on the board show "..".
void Show_sfr_values(Ui& ui, std::uint8_t attribute);
// Timer 2 (T2CON, RCAP2H/L, TH2, TL2) in the screen's side panel, shown
// beside the 80x25 cells where the terminal has room; off without timer 2.
void Show_timer2_side_panel(Ui& ui);
// Full: values, narrow-layout line and the whole panel of RSF_reg; otherwise
// the values and the panel's bit values.
void Show_sfr_detail(Ui& ui, bool full);
// The bit view of one register, read from its value cells in the SFR panel
// (so an editor's typed value shows at once). Narrow layout only.
void Show_sfr_detail_panel(Ui& ui, int reg, bool full);
void Mark_sfr_panel(Ui& ui);

void Show_go_mode(Ui& ui);
void Show_trace_mode(Ui& ui);
void Show_break_cond(Ui& ui);
void Show_nesting(Ui& ui);
void Show_interrupt_level(Ui& ui, int source, int level);
void Clear_interrupt_level(Ui& ui, int level);

// Next line of the code list (scrolls when the last row is used).
void Add_code_line(Ui& ui, std::uint16_t address, std::uint8_t attribute);
// Names of the loaded program's code addresses; empty when it has none.
Code_name_lookup Code_names(const Ui& ui);
// The next code line overwrites the last one (the grey preview).
void Code_line_back(Ui& ui);
// Blank code list, counter back to the row above it.
void Clear_code_list(Ui& ui);
// Six characters in place of a code line's bytes under Run / Count: the
// execution count (k and M above a million) or "never".
std::string Count_field(std::uint64_t count);

// Blanks columns 3..29 of the row, then writes text from column in attribute.
void Status_row(Ui& ui, int row, int column, std::string_view text, std::uint8_t attribute);
inline void Status_row(Ui& ui, int row, std::string_view text, std::uint8_t attribute) {
    Status_row(ui, row, Screen_layout::Status_first_column, text, attribute);
}
// One line of the core's report in rows 22 (line 0) and 23 (line 1).
inline void Report_field(Ui& ui, int line, std::string_view text) {
    Status_row(ui, Screen_layout::Report_first_row + line, text, Attr_report);
}

// The trace listing line of the instruction at address, without a line end.
std::string Trace_listing_line(Ui& ui, std::uint16_t address);

// Text (characters only) right-aligned to end in column 78 of row 24; with_line
// first draws the frame line in columns 64..78.
void Show_progress_tag(Ui& ui, std::string_view text, bool with_line);
void Show_title(Ui& ui);  // the processor-mode label on row 24

// The start-up logo; waits for one keystroke, then leaves an empty framed screen.
void Show_logo(Ui& ui);

void Save_screen_snapshot(const Text_screen& screen, Screen_snapshot& snapshot);
// Puts back cells, cursor position and colour; the cursor shown or hidden.
void Restore_screen_snapshot(Text_screen& screen, const Screen_snapshot& snapshot,
                             bool show_cursor);

}  // namespace tavro
