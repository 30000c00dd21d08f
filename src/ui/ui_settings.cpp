/*
 * Copies the user interface's saved choices between the live Ui and the Ui_settings record, in
 * both directions. Collecting mostly takes values as they are, while applying brings flags to 0 or
 * 1 and replaces an out-of-range memory space or RSF register by a default. The position of a
 * memory window travels as ten plain numbers, so the two helpers must agree on their order.
 */
#include "ui/ui_settings.h"

#include "ui/ui.h"

namespace tavro {
namespace {

Mem_window_layout Layout_of(const Mem_window& w) {
    Mem_window_layout l;
    l.Current = w.Current_address;
    l.Start = w.Start_address;
    l.Mem_space = w.Space;
    l.Place = {w.Name_row,       w.Name_column,       w.Position_row,   w.Position_column,
               w.Address_row,    w.Address_column,    w.First_data_row, w.First_data_column,
               w.Last_data_row,  w.Last_data_column};
    return l;
}

Mem_window Window_of(const Mem_window_layout& l) {
    Mem_window w;
    w.Current_address = l.Current;
    w.Start_address = l.Start;
    // Space_code is the highest number accepted; anything above it turns the window into an
    // Space_idata one.
    w.Space = l.Mem_space <= Space_code ? l.Mem_space : std::uint8_t{Space_idata};
    w.Name_row = l.Place[0], w.Name_column = l.Place[1];
    w.Position_row = l.Place[2], w.Position_column = l.Place[3];
    w.Address_row = l.Place[4], w.Address_column = l.Place[5];
    w.First_data_row = l.Place[6], w.First_data_column = l.Place[7];
    w.Last_data_row = l.Place[8], w.Last_data_column = l.Place[9];
    return w;
}

}  // namespace

Ui_settings Collect_ui_settings(const Ui& ui) {
    Ui_settings s;
    s.Language = ui.Language;
    s.Display_style = ui.layout.Display_style;
    for (int i = 0; i < 3; ++i) s.Mem_windows[i] = Layout_of(ui.layout.Mem_windows[i]);
    s.Mem_ascii_print = ui.layout.Mem_ascii_print != 0;
    s.RSF_reg = ui.layout.RSF_reg;
    s.Listing_file = ui.Listing_file;
    s.Memory_tools = ui.Memory_tools;
    return s;
}

void Apply_ui_settings(Ui& ui, const Ui_settings& s) {
    ui.Language = s.Language ? 1 : 0;
    ui.layout.Display_style = s.Display_style ? 1 : 0;
    for (int i = 0; i < 3; ++i) ui.layout.Mem_windows[i] = Window_of(s.Mem_windows[i]);
    ui.layout.Mem_ascii_print = s.Mem_ascii_print ? 1 : 0;
    // The value must stay below Rsf_count; one equal to it already falls back to Rsf_p0.
    ui.layout.RSF_reg = s.RSF_reg < Rsf_count ? s.RSF_reg : std::uint8_t{Rsf_p0};
    ui.Listing_file = s.Listing_file;
    ui.Memory_tools = s.Memory_tools;
}

}  // namespace tavro
