// File / Directory (a browsable list of a directory, from which a file is
// loaded), File / Change Dir and File / OS Shell.
#include <cstdio>
#include <string>

#include "files/file_names.h"
#include "files/file_system.h"
#include "platform/os_shell.h"
#include "ui/file_actions.h"
#include "ui/file_ui_internal.h"
#include "ui/keyboard.h"
#include "ui/message_line.h"
#include "ui/startup.h"
#include "ui/state_display.h"
#include "ui/ui.h"
#include "ui/windows.h"

namespace tavro {
namespace {

// Both loops in Build_dir_list share this cap, so 255 or more subdirectories leave no room for
// files.
constexpr int Max_dir_entries = 255;
constexpr int Dir_rows = 10, Dir_columns = 4;
// A cell takes 12 columns for the name, 1 for the directory mark and 2 blank ones that part it
// from its neighbour.
constexpr int Cell_width = 15, Name_width = 12;
constexpr int First_row = 10, First_column = 12;
constexpr std::string_view No_such_directory_named = "  No such directory  ";

// The cursor lives in the record of the topmost window, so the helpers below give list positions
// only while the directory list is on top.
Dialog_fields& Dir_dialog(Ui& ui) { return Top_window(ui).record.dialog; }

// The grid place of the cursor (row and column from 0).
int Cursor_row(Ui& ui) { return Dir_dialog(ui).cursor_row - First_row; }
// Integer division maps a whole cell to one number: columns 12 to 26 give 0, column 27 gives 1.
int Cursor_cell(Ui& ui) { return (Dir_dialog(ui).cursor_column - First_column) / Cell_width; }

// Only the stored position changes. Painting is left to Leave_field before the call and
// Enter_field after it.
void Set_cursor(Ui& ui, int row, int cell) {
    Dialog_fields& d = Dir_dialog(ui);
    d.cursor_row = First_row + row;
    d.cursor_column = First_column + Cell_width * cell;
}

// Entries are numbered from 1 and Dir_top is the number shown in the top left cell. With Dir_top
// 1, row 2 and cell 3 the result is 1 + 8 + 3 = 12. It can lie past the end of the list, so
// callers compare it with Dir_count.
int Cursor_entry(Ui& ui) {
    return ui.files.Dir_top + Dir_columns * Cursor_row(ui) + Cursor_cell(ui);
}

int Dir_count(const Ui& ui) { return static_cast<int>(ui.files.Dir_list.size()); }

// The directory to search: drive + directory, the root when both are empty.
std::string Search_directory(std::string_view drive, std::string_view directory) {
    std::string path = std::string(drive) + std::string(directory);
    if (path.empty()) path = std::string(1, Path_separator);
    return path;
}

// The list's own title on the dialog's top border.
void Draw_title(Ui& ui, std::string_view search_path) {
    const Dialog_fields& d = Dir_dialog(ui);
    const int width = d.right - d.left - 1;  // columns 12..71
    // The whole border line is redrawn first, so a shorter title leaves no rest of a longer one.
    for (int c = d.left + 1; c < d.right; ++c) ui.screen.At(d.top, c) = Cell{0xC4, d.normal_attribute};
    std::string_view shown = search_path;
    // A title that is too long loses its start, which keeps the last directories and the mask in
    // view.
    if (static_cast<int>(shown.size()) > width) shown = shown.substr(shown.size() - width);
    // Centres the title. With width 60 and 20 characters it starts at left + 21, with 20 columns
    // free on both sides; a title of full width starts at left + 1.
    const int start = d.left + (width + 1 - static_cast<int>(shown.size())) / 2 + 1;
    ui.screen.Put_text(d.top, std::max(start, d.left + 1), shown, d.normal_attribute);
}

// Refills the list and draws the title, but not the cells; Draw_dir_page must follow. The list
// window has to be open already, since the cursor and the border come from the top window.
void Build_dir_list(Ui& ui, const std::string& drive, const std::string& directory,
                    std::string_view mask) {
    File_ui_state& f = ui.files;
    Set_cursor(ui, 0, 0);
    f.Dir_top = 1;
    f.Dir_drive = drive;
    f.Dir_directory = directory;
    f.Dir_list.clear();
    const std::string searched = Search_directory(drive, directory);
    // Subdirectories are searched with "*" so that the mask never hides them, and they come before
    // the files. Only "." is dropped; ".." stays as the way up.
    for (const Dir_entry& e : Find_entries(searched, "*")) {
        if (static_cast<int>(f.Dir_list.size()) >= Max_dir_entries) break;
        if (e.is_directory && e.name != ".") f.Dir_list.push_back(e);
    }
    std::string_view file_mask = mask;
    // The mask may arrive with a leading separator, as the one from Directory_enter does. The
    // search needs the bare pattern, while the title below uses the mask as given.
    if (!file_mask.empty() && file_mask.front() == Path_separator) file_mask.remove_prefix(1);
    for (const Dir_entry& e : Find_entries(searched, file_mask)) {
        if (static_cast<int>(f.Dir_list.size()) >= Max_dir_entries) break;
        // Directories that also match the mask are skipped here, because the first loop has listed
        // them.
        if (!e.is_directory && e.name != ".") f.Dir_list.push_back(e);
    }
    std::string search_path = drive + directory;
    if ((search_path.empty() || search_path.back() != Path_separator) &&
        (mask.empty() || mask.front() != Path_separator))
        search_path += Path_separator;
    search_path += mask;
    Draw_title(ui, search_path);
}

// The name in its 12 characters: long names keep their start and show "~".
std::string Cell_name(const std::string& name) {
    // Short names are pushed to the right, so the directory mark after them lines up down the
    // column. A name of exactly 12 characters fits unchanged.
    if (static_cast<int>(name.size()) <= Name_width)
        return std::string(Name_width - name.size(), ' ') + name;
    // Shortening affects the display alone; Dir_list keeps the full name, which Directory_enter
    // uses to build the path.
    return name.substr(0, Name_width - 1) + "~";
}

// ".." goes one directory up; from a top directory to the root.
std::string Parent_directory(const std::string& directory) {
    // "/a/b" becomes "/a", and "/a" becomes an empty string, which Search_directory turns into the
    // root.
    const std::size_t slash = directory.rfind(Path_separator);
    if (slash == std::string::npos) return "";
    return directory.substr(0, slash);
}

}  // namespace

void Draw_dir_page(Ui& ui) {
    File_ui_state& f = ui.files;
    const int count = Dir_count(ui);
    // An empty list sets Dir_top to 0. Cursor_entry then gives 0 on the first cell, which
    // Directory_enter rejects.
    if (count < f.Dir_top) f.Dir_top = count;
    const Dialog_fields& d = Dir_dialog(ui);
    for (int r = 0; r < Dir_rows; ++r)
        for (int c = 0; c < Dir_columns; ++c) {
            const int column = First_column + Cell_width * c;
            const int index = f.Dir_top + Dir_columns * r + c;
            const int row = First_row + r;
            // The full cell is cleared before the test for an entry, so places past the end of the
            // list lose both their old text and their field attribute.
            ui.screen.Fill(row, column, Cell_width, Cell{' ', d.normal_attribute});
            if (count == 0 || index > count || index < 1) continue;
            const Dir_entry& e = f.Dir_list[index - 1];
            std::string text = Cell_name(e.name);
            // Name and mark fill 13 columns; the 2 left over keep the normal attribute and
            // separate the fields.
            text += e.is_directory ? Path_separator : ' ';
            ui.screen.Put_text(row, column, text, d.Field_attribute);
        }
    // Drawing has painted over the cursor mark, so it is put back last.
    Enter_field(ui);
}

void Directory_handler(Ui& ui) {
    const Path_parts parts = Split_path(ui.names, ui.Message_text);
    ui.Full_path = parts.drive + parts.directory;
    // A drive part is refused before Change_directory is tried. On either failure no list window
    // opens and Dir_mask keeps its old value.
    if (!parts.drive.empty() || !Change_directory(ui.Full_path)) {
        Error_box(ui, std::string(No_such_directory_named) + ui.Full_path);
        return;
    }
    // A relative directory is listed as the one just entered.
    std::string directory = parts.directory;
    // This relies on the directory change above. The absolute form matters later: Parent_directory
    // finds no separator in a name like "src" and would jump to the root.
    if (!directory.empty() && directory.front() != Path_separator) directory = Current_directory();
    ui.names.Dir_mask = ui.Message_text;
    // The window must open before the list is built, because Build_dir_list sets the cursor in the
    // top window and draws on its border.
    Open_window(ui, Window_id::Directory_list, "");
    Build_dir_list(ui, parts.drive, directory, parts.file);
    Draw_dir_page(ui);
}

// The new position is worked out in locals first. Keys that cannot move return early, before
// Leave_field, so the current field stays marked.
void Directory_move(Ui& ui, int key) {
    File_ui_state& f = ui.files;
    const int count = Dir_count(ui);
    int row = Cursor_row(ui), cell = Cursor_cell(ui);
    const int entry = Cursor_entry(ui);
    bool redraw = false;
    switch (key) {
    case Key_left:
        if (cell > 0) {
            --cell;
        } else if (row > 0) {
            --row;
            cell = Dir_columns - 1;
        } else {
            f.Dir_top = f.Dir_top > Dir_rows ? f.Dir_top - Dir_rows : 1;
            redraw = true;
        }
        break;
    case Key_right:
        if (entry + 1 > count) return;
        if (cell < Dir_columns - 1) {
            ++cell;
        } else if (row < Dir_rows - 1) {
            ++row;
            cell = 0;
        } else {
            // From the last cell the list scrolls by one row and the cursor goes to the start of
            // the bottom row: at Dir_top 1 the cursor leaves entry 40, and 5 + 36 + 0 = 41 is the
            // next one.
            f.Dir_top += Dir_columns;
            cell = 0;
            redraw = true;
        }
        break;
    case Key_up:
        if (row > 0) {
            --row;
        } else {
            f.Dir_top = f.Dir_top > Dir_columns ? f.Dir_top - Dir_columns : 1;
            redraw = true;
        }
        break;
    case Key_down:
        // Down needs an entry directly below: from entry 38 of 41 it would reach 42, so nothing
        // moves.
        if (entry + Dir_columns > count) return;
        if (row < Dir_rows - 1) {
            ++row;
        } else {
            f.Dir_top += Dir_columns;
            redraw = true;
        }
        break;
    case Key_home:
        f.Dir_top = 1;
        row = cell = 0;
        redraw = true;
        break;
    case Key_end:
        if (count > Dir_rows * Dir_columns) {
            // Puts the last entry in the last cell: 50 entries give Dir_top 11, and 11 + 39 = 50.
            // Dir_top need not be the start of a multiple of four.
            f.Dir_top = count - Dir_rows * Dir_columns + 1;
            row = Dir_rows - 1;
            cell = Dir_columns - 1;
            redraw = true;
        } else if (count == 0) {
            row = 0;
            cell = Dir_columns - 1;
        } else {
            // The list fits on one page, so Dir_top is still 1 and no redraw is needed. With 10
            // entries the cursor goes to row 2, cell 1.
            row = (count - 1) / Dir_columns;
            cell = (count - 1) % Dir_columns;
        }
        break;
    default:
        return;
    }
    // The old field is left before the cursor moves, because a routine such as
    // Standard_leave_field starts from the stored position.
    Leave_field(ui);
    Set_cursor(ui, row, cell);
    if (redraw)
        Draw_dir_page(ui);
    else
        Enter_field(ui);
}

void Directory_enter(Ui& ui) {
    File_ui_state& f = ui.files;
    const int index = Cursor_entry(ui);
    // The cursor can stand on a blank cell, for instance in an empty list; Enter does nothing
    // there.
    if (index < 1 || index > Dir_count(ui)) return;
    // A copy is taken because Build_dir_list clears the list the entry sits in.
    const Dir_entry entry = f.Dir_list[index - 1];
    if (entry.is_directory) {
        std::string directory = f.Dir_directory;
        if (entry.name == "..") {
            directory = Parent_directory(directory);
        } else {
            // The root may be stored as an empty string or as a lone separator; both lead to a
            // single separator before the name.
            if (directory.empty() || directory.back() != Path_separator) directory += Path_separator;
            directory += entry.name;
        }
        const std::string drive = f.Dir_drive;
        // The list window stays open and is refilled. From here on this fixed mask applies, not
        // the one first typed.
        Build_dir_list(ui, drive, directory, "/*.* ");
        Draw_dir_page(ui);
        return;
    }
    // Once the list is closed another window may be on top, so the cursor was read before this
    // point.
    Close_window(ui);
    std::string path = f.Dir_drive + f.Dir_directory;
    Append_separator(path);
    path += entry.name;  // the whole name, whatever the cell showed
    ui.Message_text = path;
    ui.names.Load_name = path;
    // A directory typed in capitals names a directory of any case on disk.
    ui.Full_path = Resolve_path(path);
    Load_hex_and_show(ui, ui.Full_path);
    Restore_directory(ui.names);
}

// ---- Change Dir

void Open_change_dir(Ui& ui) {
    std::string text = ui.names.Default_drive;
    if (!ui.names.Default_dir.empty()) text += ui.names.Default_dir;
    Append_separator(text);
    ui.Message_text = text;
    Open_window(ui, Window_id::New_directory);
}

void Change_dir_handler(Ui& ui) {
    std::string text = ui.Message_text;
    // The closing separator makes the last name part of the directory instead of a file name when
    // the text is split.
    Append_separator(text);
    Path_parts parts = Split_path(ui.names, text);
    // With no drive letters "/" alone is the only way to name the root.
    if (text == std::string(1, Path_separator)) parts.directory = text;
    ui.Full_path = parts.drive + parts.directory;
    // The defaults below change only after the directory change has succeeded.
    if (!parts.drive.empty() || !Change_directory(ui.Full_path)) {
        Error_box(ui, std::string(No_such_directory_named) + parts.drive + parts.directory);
        return;
    }
    // The drive part is empty whenever this line is reached, so a drive set earlier is cleared.
    ui.names.Default_drive = parts.drive;
    // The absolute directory, so later names do not depend on where DOS is.
    ui.names.Default_dir = Current_directory();
}

// ---- OS Shell

void Run_os_shell(Ui& ui) {
    Layout_state& l = ui.layout;
    // Snapshot_a keeps the program's screen during the shell, and Snapshot_b carries the shell's
    // text screen from one call to the next.
    Save_screen_snapshot(ui.screen, l.Snapshot_a);
    Restore_screen_snapshot(ui.screen, l.Snapshot_b, true);
    Text_window_write(ui, std::string(Shell_banner_text) + "\n");
    ui.terminal.Present(ui.screen, true);
    ui.terminal.Suspend();
    const std::string banner = "\r\n" + std::string(Shell_banner_text) + "\r\n";
    std::fwrite(banner.data(), 1, banner.size(), stdout);
    // Without the flush the banner could stay in the stdio buffer and appear after the shell's own
    // output.
    std::fflush(stdout);
    const std::string shell = User_shell();
    const Shell_result result = Run_shell(shell);
    ui.terminal.Resume();
    if (!result.started) {
        char number[8];
        // The remainder keeps the number to two digits: 2 prints as " 2" and 113 as "13".
        std::snprintf(number, sizeof number, "%2d", result.error_number % 100);
        Text_window_write(ui, "\n DosError  #" + std::string(number) + "  program " + shell + "\n");
        // The prompt comes before the screen is restored, which would otherwise wipe the message
        // at once.
        Prompt(ui, Shell_return_text, {Key_escape});
    }
    // The shell screen is saved before the program's screen replaces it, so an error message is
    // still there on the next call.
    Save_screen_snapshot(ui.screen, l.Snapshot_b);
    Restore_screen_snapshot(ui.screen, l.Snapshot_a, false);
    ui.terminal.Present(ui.screen, true);
}

}  // namespace tavro
