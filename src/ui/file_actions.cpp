// The File menu rows: LOAD, SAVE with its overwrite/append question, STORE
// and RESTORE, the pick list file at start and quit, and the routing of every
// file, directory and listing code.
#include "ui/file_actions.h"

#include <cstdio>

#include "files/file_names.h"
#include "files/intel_hex.h"
#include "files/pick_list.h"
#include "files/state_file.h"
#include "ui/actions.h"
#include "ui/file_ui_internal.h"
#include "ui/keyboard.h"
#include "ui/message_line.h"
#include "ui/startup.h"
#include "ui/state_display.h"
#include "ui/ui.h"
#include "ui/ui_settings.h"
#include "ui/windows.h"

namespace tavro {

// Blocks in its own key loop and discards all keys but Escape and F10. The final Close_window
// takes away the box that Error_box opened, so nothing else may be opened in between.
void Error_until_escape(Ui& ui, std::string_view text) {
    Error_box(ui, text);
    for (;;) {
        const int key = Read_key(ui);
        if (key == Key_escape || key == Key_F10) break;
    }
    Close_window(ui);
}

bool Enter_save_directory(Ui& ui, std::string_view typed, std::string_view failure_text) {
    const Composed_path composed = Compose_save_path(Split_path(ui.names, typed));
    // Full_path is overwritten even when composing fails, so callers must check the result before
    // they use it. The error box is already up when false is returned.
    ui.Full_path = composed.Full_path;
    if (!composed.ok) Error_box(ui, failure_text);
    return composed.ok;
}

namespace {

// ---- SAVE

void Write_hex(Ui& ui, Save_mode mode) {
    const File_ui_state& f = ui.files;
    // An existing file of another case is the one replaced, as DOS saw it.
    const Hex_save_result result = Save_hex_to_path(ui.sim, Resolve_path(ui.Full_path),
                                                    f.Save_from.value, f.Save_to.value, mode);
    // A failed write ends here, so only files that were really written enter the pick list.
    if (!result.ok) {
        Error_box(ui, result.error);
        return;
    }
    // The limits are recorded as the text that was typed, not as the parsed values used for the
    // write.
    Add_pick_entry(ui.picks, Pick_save, ui.Full_path, f.Save_from.text, f.Save_to.text);
}

// ---- STORE and RESTORE

// Where the page count runs on the message line, right behind each text.
constexpr int Store_page_column = 41;
constexpr int Restore_page_column = 43;

// Shows each memory page's number as the file reaches it.
Page_progress Page_counter(Ui& ui, int column) {
    // The column is captured by value but ui by reference, so the callback must not outlive ui.
    // Here it is handed straight to one file call.
    return [&ui, column](Page_space, int page) {
        char number[8];
        // The fixed width of four overwrites the previous number completely: page 7 is written as
        // three blanks and a 7.
        std::snprintf(number, sizeof number, "%4d", page);
        ui.screen.Put_chars(Message_row, column, number);
        // The screen is presented for each page because the callback runs in the middle of the
        // file work.
        ui.terminal.Present(ui.screen, false);
    };
}

Code_list_snapshot Take_code_list(const Ui& ui) {
    using L = Screen_layout;
    // The panel is read back from the screen cells, not rebuilt from memory. Whatever window
    // covers it at this moment would end up in the snapshot.
    Code_list_snapshot snapshot;
    for (int r = 0; r < Code_list_rows; ++r)
        for (int c = 0; c < Code_list_width; ++c) {
            const Cell& cell = ui.screen.At(L::Code_first_row + r, L::Code_left_column + c);
            snapshot.chars[r][c] = cell.ch;
            snapshot.attrs[r][c] = cell.attr;
        }
    snapshot.line_counter = ui.layout.Code_line;
    return snapshot;
}

void Put_code_list(Ui& ui, const Code_list_snapshot& snapshot) {
    using L = Screen_layout;
    for (int r = 0; r < Code_list_rows; ++r)
        for (int c = 0; c < Code_list_width; ++c)
            ui.screen.At(L::Code_first_row + r, L::Code_left_column + c) =
                Cell{snapshot.chars[r][c], snapshot.attrs[r][c]};
    // The line counter belongs to the rows just written, so the two are put back together and new
    // lines continue where the stored list stopped.
    ui.layout.Code_line = snapshot.line_counter;
}

bool File_menu_on_top(const Ui& ui) {
    // The depth is checked first, so Top_window is asked only when more than one window is open.
    return Window_depth(ui) > 1 && Top_window(ui).source == Window_id::File_menu;
}

void Store_now(Ui& ui) {
    Show_message(ui, Store_message_text);
    Code_list_snapshot code_list;
    if (File_menu_on_top(ui)) {
        // The pull-down lies over the code list: the panel is read without it.
        Close_window(ui);
        // The message is taken down for the snapshot and put up again once the menu is back. Each
        // Show_message thus keeps its own Restore_message, and the one at the end of the function
        // serves both branches.
        Restore_message(ui);
        code_list = Take_code_list(ui);
        Open_window(ui, Window_id::File_menu);
        Show_message(ui, Store_message_text);
    } else {
        code_list = Take_code_list(ui);
    }
    // A local that is passed on through Settings_refs, so it has to live until Store_state
    // returns.
    Ui_settings settings = Collect_ui_settings(ui);
    const File_result written =
        Store_state(ui.Full_path, Settings_refs{ui.sim, ui.names, ui.picks, settings}, code_list,
                    Local_date_time(), Page_counter(ui, Store_page_column));
    // The message line is restored before a possible error box opens, on success and failure
    // alike.
    Restore_message(ui);
    if (!written.ok) Error_box(ui, written.error);
}

void Show_restore_listing(Ui& ui, const std::vector<std::string>& listing) {
    // Emptied first so that no text left over from an input line goes along into the listing
    // window.
    ui.Message_text.clear();
    Open_window(ui, Window_id::Listing_window);
    for (std::size_t i = 0; i < listing.size(); ++i) {
        // The line break goes between entries, not after each one, so the listing does not end in
        // a blank line. An empty listing still opens the window and prompts.
        if (i > 0) Text_window_write(ui, "\n");
        Text_window_write(ui, listing[i]);
    }
    Prompt(ui, Restore_continue_text, {Key_escape});
    Close_window(ui);
}

void Restore_now(Ui& ui) {
    Show_message(ui, Restore_message_text);
    // Restore_state works on this copy of the display settings. It reaches ui only through
    // Apply_ui_settings in the Restored case, so a refused file leaves the settings on display
    // alone.
    Ui_settings settings = Collect_ui_settings(ui);
    const Restore_result result =
        Restore_state(ui.Full_path, Settings_refs{ui.sim, ui.names, ui.picks, settings},
                      Page_counter(ui, Restore_page_column));
    switch (result.status) {
    case Restore_status::Wrong_version:
        // Here the prompt comes before the message line is restored, while the next case restores
        // the line first and then opens its box.
        Prompt(ui, Wrong_restore_version_text, {});
        Restore_message(ui);
        return;
    case Restore_status::Bad_file:
        Restore_message(ui);
        Error_box(ui, result.error);
        return;
    case Restore_status::Restored:
        break;
    }
    // Settings come first, since the redrawing below reads the layout they set.
    Apply_ui_settings(ui, settings);
    Show_restore_listing(ui, result.listing);
    Restore_message(ui);

    // The layout follows the restored memory box, so the frame and the
    // panels beside the memory windows agree.
    if (ui.layout.Mem_ascii_print)
        Mem_ascii_print_on(ui);
    else
        Mem_ascii_print_off(ui);
    Refresh_state(ui, true);
    Show_title(ui);
    // The menu has to go before the code list is put back, because the snapshot was taken without
    // it and its cells are written straight to the screen.
    if (File_menu_on_top(ui)) Close_window(ui);
    // Placed after the redraw of state and title, as it writes raw cells that a later redraw of
    // the panel would replace.
    Put_code_list(ui, result.code_list);
    // Every row the file sets is drawn anew, whatever it showed before.
    Show_go_mode(ui);
    Show_trace_mode(ui);
    Show_break_cond(ui);
    // Both levels are cleared first, so a level that was active before the restore does not stay
    // marked when the restored table lacks it.
    Clear_interrupt_level(ui, 1);
    Clear_interrupt_level(ui, 2);
    const Machine_state& m = ui.sim.m;
    // Entries count from 1, and a last_nesting of 0 draws nothing. The second bound keeps the
    // index within Max_nesting whatever count the restored state holds.
    for (int i = 1; i <= m.last_nesting && i <= Max_nesting; ++i) {
        const Nesting_entry& e = m.Nesting_table[i];
        // Entries of kind 5 are passed over and mark no interrupt level.
        if (e.kind != 5) Show_interrupt_level(ui, e.kind, e.level);
    }
}

// Serves the Escape codes. The F10 codes in File_action call Restore_directory alone and close no
// window themselves.
void Restore_directory_and_close(Ui& ui) {
    Restore_directory(ui.names);
    Close_window(ui);
}

void Open_with(Ui& ui, Window_id id, const std::string& text) {
    // Set before the window opens, so the dialog starts with the last text used. The Enter
    // handlers read the edited text back from Message_text.
    ui.Message_text = text;
    Open_window(ui, id);
}

}  // namespace

// ---- Start and quit

void Read_pick_list_at_startup(Ui& ui) {
    // Starts from the current settings; they are applied only when the status is Read, so in the
    // other cases the program goes on with what it had.
    Ui_settings settings = Collect_ui_settings(ui);
    const Pick_read_result result =
        Read_pick_file(ui.Pick_file, Settings_refs{ui.sim, ui.names, ui.picks, settings});
    switch (result.status) {
    case Pick_read_status::Read:
        Show_message(ui, Pick_reading_text);
        Apply_ui_settings(ui, settings);
        Restore_message(ui);
        break;
    case Pick_read_status::Wrong_version:
        Prompt(ui, Wrong_pick_version_text, {});
        break;
    // Waits for Escape or F10 here, so the start does not go on until the error has been
    // acknowledged.
    case Pick_read_status::Bad_file:
        Error_until_escape(ui, result.error);
        break;
    // A missing pick file is no error, and the start continues without a word.
    case Pick_read_status::Not_found:
        break;
    }
}

bool Write_pick_list_at_quit(Ui& ui) {
    Ui_settings settings = Collect_ui_settings(ui);
    const File_result written =
        Write_pick_file(ui.Pick_file, Settings_refs{ui.sim, ui.names, ui.picks, settings});
    // The user has acknowledged the error by the time false is returned, so the caller need not
    // report it again.
    if (!written.ok) Error_until_escape(ui, written.error);
    return written.ok;
}

// ---- LOAD and SAVE

void Load_handler(Ui& ui) {
    // Kept before anything is checked, so the next LOAD offers the same text again even if this
    // one fails.
    ui.names.Load_name = ui.Message_text;
    // A '*' anywhere in the text turns the load into a directory list; other characters, '?'
    // included, do not trigger this.
    if (ui.Message_text.find('*') != std::string::npos) {
        Directory_handler(ui);
        return;
    }
    // The name as the disk has it, whatever case it was typed in.
    ui.Full_path = Resolve_path(Compose_load_path(Split_path(ui.names, ui.Message_text)));
    Load_hex_and_show(ui, ui.Full_path);
}

void Save_handler(Ui& ui) {
    File_ui_state& f = ui.files;
    ui.names.Save_command = ui.Message_text;
    std::string name;
    Parse_save_command(ui.Message_text, name, f.Save_from, f.Save_to);
    // The directory is checked before the limits, so a command wrong in both respects reports the
    // directory. On return, Full_path is set for the steps below.
    if (!Enter_save_directory(ui, name, No_such_directory_text)) return;
    if (!f.Save_from.valid || !f.Save_to.valid) {
        Error_box(ui, Missing_parameters_text);
        return;
    }
    // Nothing is written yet for an existing file. Path and limits wait in ui.Full_path and
    // ui.files until Save_verify_answer picks them up, so they must not change while the question
    // is open.
    if (File_exists(ui.Full_path)) {
        Open_window(ui, Window_id::Save_verify, Overwrite_or_append_text);
        return;
    }
    Write_hex(ui, Save_mode::Overwrite);
}

void Save_verify_answer(Ui& ui, int letter) {
    // Any other letter leaves the question open, as the return comes before Close_window. Only the
    // capitals match here.
    if (letter != 'O' && letter != 'A') return;
    Close_window(ui);
    Write_hex(ui, letter == 'O' ? Save_mode::Overwrite : Save_mode::Append);
}

// ---- STORE and RESTORE

void Store_handler(Ui& ui) {
    // STORE and RESTORE share this name, so a state just stored is offered as the one to restore.
    ui.names.Store_name = ui.Message_text;
    if (!Enter_save_directory(ui, ui.Message_text, No_such_directory_text)) return;
    if (File_exists(ui.Full_path)) {
        Open_window(ui, Window_id::Store_verify, Store_overwrite_text);
        return;
    }
    Store_now(ui);
}

void Store_verify_answer(Ui& ui, int letter) {
    // Closed first, as Store_now looks at the top window and reads the code list off the screen.
    // Unlike the SAVE question, any letter ends this one, and all but 'Y' mean no.
    Close_window(ui);
    // The old file is replaced only once the new one is complete.
    if (letter == 'Y') Store_now(ui);
}

void Restore_handler(Ui& ui) {
    ui.names.Store_name = ui.Message_text;
    // The same path building as in Store_handler, so a name typed for STORE leads to the same file
    // here.
    if (!Enter_save_directory(ui, ui.Message_text, No_such_directory_text)) return;
    // Tested before Restore_now, so a missing file is reported by name and no message or state is
    // touched.
    if (!File_exists(ui.Full_path)) {
        Error_box(ui, Restore_not_found_text(ui.Full_path));
        return;
    }
    Restore_now(ui);
}

// ---- Routing

bool File_action(Ui& ui, Action code) {
    // The key that Dialog_select_turn left behind. It is taken before the switch, so the handlers
    // get the key belonging to this code even if they read further ones.
    const int key = ui.windows.Dialog_key;
    switch (code) {
    case Action::Load: Open_with(ui, Window_id::Load_file_name, ui.names.Load_name); break;
    case Action::Load_file_name_enter: Load_handler(ui); break;
    case Action::Pick: Open_pick_window(ui); break;
    case Action::Recent_works_typed: Pick_window_move(ui, key); break;
    case Action::Recent_works_enter: Pick_window_enter(ui); break;
    case Action::Recent_works_escape: Restore_directory_and_close(ui); break;
    case Action::Recent_works_f10: Restore_directory(ui.names); break;
    case Action::Save: Open_with(ui, Window_id::Save_command, ui.names.Save_command); break;
    case Action::Save_command_enter: Save_handler(ui); break;
    case Action::Save_verify_typed: Save_verify_answer(ui, key); break;
    // Return does not answer the question. The code is still claimed here, so the function reports
    // it as handled and the window stays open.
    case Action::Save_verify_enter: break;
    case Action::Save_verify_escape: Restore_directory_and_close(ui); break;
    case Action::Save_verify_f10: Restore_directory(ui.names); break;
    case Action::Store: Open_with(ui, Window_id::Store_to_file, ui.names.Store_name); break;
    case Action::Store_to_file_enter: Store_handler(ui); break;
    case Action::Store_verify_typed: Store_verify_answer(ui, key); break;
    case Action::Store_verify_enter: break;
    case Action::Store_verify_escape: Restore_directory_and_close(ui); break;
    case Action::Store_verify_f10: Restore_directory(ui.names); break;
    // Opens with Store_name, not a name of its own.
    case Action::Restore: Open_with(ui, Window_id::Restore_file, ui.names.Store_name); break;
    case Action::Restore_file_enter: Restore_handler(ui); break;
    case Action::Directory: Open_with(ui, Window_id::Directory_mask, ui.names.Dir_mask); break;
    case Action::Directory_mask_enter: Directory_handler(ui); break;
    case Action::Directory_list_typed: Directory_move(ui, key); break;
    case Action::Directory_list_enter: Directory_enter(ui); break;
    case Action::Directory_list_escape: Restore_directory_and_close(ui); break;
    case Action::Directory_list_f10: Restore_directory(ui.names); break;
    case Action::Change_dir: Open_change_dir(ui); break;
    case Action::New_directory_enter: Change_dir_handler(ui); break;
    case Action::Os_shell: Run_os_shell(ui); break;

    case Action::Listing: Open_trace_listing(ui); break;
    case Action::Trace_listing_typed: break;
    case Action::Trace_listing_enter: Trace_listing_change(ui); break;
    case Action::Trace_listing_escape: Trace_listing_exit(ui); break;
    case Action::Trace_listing_f10: break;
    case Action::Trace_listing_f9: Draw_listing_settings(ui); break;
    case Action::Listing_file_name_enter: New_listing_file_name(ui); break;
    case Action::Listing_verify_typed: Listing_verify_answer(ui, key); break;
    case Action::Listing_verify_enter: break;
    case Action::Listing_verify_escape: Restore_directory_and_close(ui); break;
    case Action::Listing_verify_f10: Restore_directory(ui.names); break;
    case Action::Disasm: Open_with(ui, Window_id::Disasm_command, ui.names.Disasm_command); break;
    case Action::Disasm_command_enter: Run_disasm_command(ui); break;
    // False means only that the code does not belong to this group. A handler that fails shows its
    // own error and still counts as handled.
    default: return false;
    }
    return true;
}

}  // namespace tavro
