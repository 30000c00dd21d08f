// Options / Listing (where the trace lines of a run go: nowhere, the printer
// or a file) and Options / Disasm (a disassembly listing in one go).
#include <sstream>
#include <string>

#include "files/disasm_listing.h"
#include "files/file_names.h"
#include "files/file_system.h"
#include "files/intel_hex.h"
#include "files/trace_listing.h"
#include "platform/print_job.h"
#include "ui/file_actions.h"
#include "ui/file_ui_internal.h"
#include "ui/keyboard.h"
#include "ui/message_line.h"
#include "ui/state_display.h"
#include "ui/ui.h"
#include "ui/windows.h"

namespace tavro {
namespace {

constexpr int Settings_row = 5;
constexpr int Target_column = 24, Name_column = 39;
constexpr std::string_view Listing_not_printed_text = "  Printer error, listing not printed. ";

bool Listing_dialog_on_top(const Ui& ui) {
    return Window_depth(ui) > 1 && Top_window(ui).source == Window_id::Trace_listing_dialog;
}

std::string_view Target_text(int trace_listing) {
    switch (trace_listing) {
    case 1: return "File   ";
    case 2: return "LST1:  ";
    default: return "NoPrint";
    }
}

// Opens the listing file anew or for appending and heads it.
void Start_listing_file(Ui& ui, bool append) {
    File_result opened = ui.Listing.Open(ui.Listing_file, append);
    if (opened.ok) opened = ui.Listing.Write_header(Local_date_time());
    if (!opened.ok) {
        Error_box(ui, opened.error);
        return;
    }
    ui.sim.run.Trace_listing = 1;
}

void Open_listing(Ui& ui) {
    Run_state& run = ui.sim.run;
    switch (run.Trace_listing) {
    case 2:
        run.Trace_listing = 0;
        if (!Printer_ready()) {
            Prompt(ui, Listing_printer_not_ready_text, {});
            if (!Printer_ready()) return;
        }
        if (!ui.files.Listing_printer.Open()) {
            Error_box(ui, Listing_not_printed_text);
            return;
        }
        run.Trace_listing = 2;
        return;
    case 1: {
        run.Trace_listing = 0;
        const Listing_target target = Choose_listing_file(ui.names, ui.files.Listing_name);
        ui.Listing_file = target.Listing_file;
        ui.Full_path = target.Listing_file;
        switch (target.status) {
        case Listing_target_status::No_such_directory:
            Error_box(ui, No_such_directory_text);
            return;
        case Listing_target_status::Ask:
            Open_window(ui, Window_id::Listing_verify, Overwrite_or_append_text);
            return;
        case Listing_target_status::Create:
            Start_listing_file(ui, false);
            return;
        }
        return;
    }
    default:
        return;
    }
}

}  // namespace

void Close_trace_listing(Ui& ui) {
    Run_state& run = ui.sim.run;
    if (run.Trace_listing == 1 || ui.Listing.Is_open()) {
        const File_result closed = ui.Listing.Close();
        if (!closed.ok) Error_until_escape(ui, closed.error);
    }
    if (ui.files.Listing_printer.Is_open() && !ui.files.Listing_printer.Close())
        Error_until_escape(ui, Listing_not_printed_text);
    run.Trace_listing = 0;
}

void Write_trace_listing_line(Ui& ui, std::uint16_t address) {
    Run_state& run = ui.sim.run;
    if (run.Trace_listing == 1) {
        if (!ui.Listing.Is_open()) return;
        const File_result written = ui.Listing.Write_line(Trace_listing_line(ui, address));
        if (!written.ok) {
            // The listing has already dropped what it wrote; an old file stays.
            run.Trace_listing = 0;
            Error_until_escape(ui, written.error);
        }
    } else if (run.Trace_listing == 2) {
        Print_job& printer = ui.files.Listing_printer;
        if (!printer.Is_open()) return;
        if (!printer.Write(Trace_listing_line(ui, address) + "\r\n")) {
            printer.Close();
            run.Trace_listing = 0;
            Error_until_escape(ui, Listing_not_printed_text);
        }
    }
}

// ---- "Trace Listing"

void Open_trace_listing(Ui& ui) {
    ui.Message_text.clear();
    Open_window(ui, Window_id::Trace_listing_dialog, "");
    Draw_listing_settings(ui);
}

void Draw_listing_settings(Ui& ui) {
    const Dialog_fields& d = Top_window(ui).record.dialog;
    ui.files.Listing_name = ui.Listing_file;
    Text_screen& s = ui.screen;
    s.Fill(Settings_row, 11, 68, Cell{' ', d.normal_attribute});
    s.Put_text(Settings_row, 12, "Listing to:", d.normal_attribute);
    s.Put_text(Settings_row, Target_column, Target_text(ui.sim.run.Trace_listing),
               d.Field_attribute);
    s.Put_text(Settings_row, 33, "File:", d.normal_attribute);
    s.Put_text(Settings_row, Name_column, Listing_field_text(ui.files.Listing_name),
               d.Field_attribute);
    Enter_field(ui);
}

void Trace_listing_change(Ui& ui) {
    const Dialog_fields& d = Top_window(ui).record.dialog;
    if (d.cursor_column == Target_column) {
        Leave_field(ui);
        int next = 0;  // "NoPrint" -> "LST1:  " -> "File   " -> "NoPrint"
        switch (ui.screen.At(Settings_row, Target_column).ch) {
        case 'N': next = 2; break;
        case 'L': next = 1; break;
        default: next = 0; break;
        }
        ui.screen.Put_text(Settings_row, Target_column, Target_text(next), d.Field_attribute);
        Enter_field(ui);
        return;
    }
    // The whole name is offered; the field shows only its start.
    ui.Message_text = ui.files.Listing_name;
    Open_window(ui, Window_id::Listing_file_name);
}

void New_listing_file_name(Ui& ui) {
    // The field shows only the start of a long name; taken unchanged the
    // name stays whole.
    const bool whole = ui.windows.Offer_unchanged &&
                       ui.files.Listing_name.size() > ui.Message_text.size() &&
                       ui.files.Listing_name.starts_with(ui.Message_text);
    if (!whole) ui.files.Listing_name = Complete_listing_name(ui.names, ui.Message_text);
    if (!Listing_dialog_on_top(ui)) return;
    const Dialog_fields& d = Top_window(ui).record.dialog;
    ui.screen.Put_text(Settings_row, Name_column, Listing_field_text(ui.files.Listing_name),
                       d.Field_attribute);
    Enter_field(ui);
}

void Trace_listing_exit(Ui& ui) {
    Close_trace_listing(ui);
    int chosen = 0;
    switch (ui.screen.At(Settings_row, Target_column).ch) {
    case 'L': chosen = 2; break;
    case 'F': chosen = 1; break;
    default: chosen = 0; break;
    }
    ui.sim.run.Trace_listing = static_cast<std::uint8_t>(chosen);
    Close_window(ui);
    Open_listing(ui);
    Restore_directory(ui.names);
}

void Listing_verify_answer(Ui& ui, int letter) {
    if (letter != 'O' && letter != 'A') return;
    Close_window(ui);
    Start_listing_file(ui, letter == 'A');
    Restore_directory(ui.names);
}

// ---- Options / Disasm

void Run_disasm_command(Ui& ui) {
    ui.names.Disasm_command = ui.Message_text;
    std::string name;
    Hex_param from, to;
    Parse_save_command(ui.Message_text, name, from, to);
    const Path_parts parts = Split_path(ui.names, name);
    const bool to_printer = parts.drive == "LST1:" || parts.drive == "LPT1:";
    if (to_printer) {
        if (!Printer_ready()) {
            Error_box(ui, Disasm_printer_not_ready_text);
            return;
        }
    } else {
        const Composed_path composed = Compose_save_path(parts);
        ui.Full_path = composed.Full_path;
        if (!composed.ok) {
            Error_box(ui, "  No such directory:  " + composed.Full_path);
            return;
        }
        if (File_exists(ui.Full_path)) {
            ui.Message_text = Disasm_overwrite_text;
            Open_window(ui, Window_id::Disasm_verify);
            Cursor_hidden(ui);
            const int key = Read_key(ui);
            Close_window(ui);
            if (key == Key_F10) {
                Close_window(ui);  // the Options menu
                return;
            }
            if (key != 'Y') return;
        }
    }
    if (!from.valid || !to.valid) {
        Error_box(ui, Disasm_syntax_text);
        return;
    }
    std::ostringstream listing;
    const bool made = Write_disasm_listing(ui.sim, listing, from.value, to.value, from.text, to.text,
                                           &ui.symbols);
    if (!made) {
        Error_box(ui, "  Listing not written ");
        return;
    }
    if (to_printer) {
        if (!Print_text(listing.str())) Error_box(ui, Listing_not_printed_text);
        return;
    }
    // The old file goes only once the new one is complete.
    const File_result written = Replace_file(ui.Full_path, listing.str());
    if (!written.ok) Error_box(ui, "  Listing not written: " + written.error + " ");
}

}  // namespace tavro
