/*
 * Shows a simulated program at the level of its C source, as a full-screen view with source, call
 * stack and variables, and as a pane beside the main screen on a larger terminal. Handle_key
 * changes the state kept in ui.source_view or runs the simulator; Draw then reads call stack,
 * variables and breaks afresh from the simulator and the C model, and pulls cursor and scroll
 * positions back into range. Steps, runs to a line and steps back end in Follow_frame, which moves
 * the source to the selected frame. The pane beside follows the PC instead and shares just the
 * cached file texts with the view.
 */
#include "ui/source_view.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "debug/break_registers.h"
#include "debug/c_stepping.h"
#include "debug/history.h"
#include "debug/run_control.h"
#include "ui/history_actions.h"
#include "ui/keyboard.h"
#include "ui/message_line.h"
#include "ui/screen_view.h"
#include "ui/state_display.h"
#include "ui/ui.h"

namespace tavro {
namespace {

// Rows and columns count from 1. The title takes row 1 and notes and typed text row 25, so 13
// source rows, the pane bar and 9 lower rows fill rows 2 to 24 exactly. A change to one of these
// constants has to be balanced in the others.
constexpr int Source_top = 2;
constexpr int Source_rows = 13;  // rows 2..14
constexpr int Pane_bar_row = 15;
constexpr int Lower_top = 16;
constexpr int Lower_rows = 9;    // rows 16..24
// The stack fills columns 1 to 29, the vertical line column 30 and the variables column 31 up to
// the right edge, which is 50 columns on an 80-column screen.
constexpr int Stack_columns = 29;
constexpr int Variable_column = 31;
constexpr int Variable_columns = Text_screen::Columns - Variable_column + 1;
constexpr int Text_column = 9;   // a source line's text after marks and number
// Caps the rows that one opened struct or array can add at each level, so a large array does not
// flood the list.
constexpr std::size_t Max_children = 256;

constexpr std::uint8_t Bar_attribute = 0x70;
constexpr std::uint8_t Key_attribute = 0x74;
constexpr std::uint8_t Text_attribute = 0x07;
constexpr std::uint8_t Current_attribute = 0x1E;  // the line being run
constexpr std::uint8_t Cursor_attribute = 0x70;
constexpr std::uint8_t Break_attribute = 0x0C;
constexpr std::uint8_t Frame_line = 0xB3;         // CP437 vertical line

// One line of the variables pane. The path identifies the row across redraws: the rows are rebuilt
// each time, while the set of opened paths stays in the view's state. Rows of locals and of a
// watch's members keep watch at -1, which is why Del acts on a watch's root row alone.
struct Variable_row {
    int depth = 0;
    std::string name;
    std::string value;
    bool expandable = false;
    std::string path;
    int watch = -1;  // a watch's root row: its index
};


// Cuts as well as pads, so a drawn field covers exactly its width and wipes what stood there
// before. A negative width gives an empty string.
std::string Fit(std::string text, int width) {
    text.resize(static_cast<std::size_t>(std::max(0, width)), ' ');
    return text;
}

// Keeps the trailing slash so that a name can be appended directly: "a/b.hex" gives "a/". A path
// without a slash gives an empty string, which leaves the name relative to the current directory.
std::string Directory_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The model finds the file (beside the HEX, or where the listing says the
// compiler read it); one that is nowhere is named as beside the HEX.
std::string Source_file_path(const Ui& ui, int file) {
    const std::string path = ui.c_model.Source_path(file);
    std::error_code ec;
    // The error_code form makes a failed lookup count as "not a file" instead of throwing in the
    // middle of a draw.
    if (std::filesystem::is_regular_file(path, ec)) return path;
    const std::string& name = ui.c_model.Files()[static_cast<std::size_t>(file)];
    return name.starts_with('/') ? name : Directory_of(ui.Loaded_hex) + name;
}

// Returns the lines of a file, read at first use and cached by file index. Null means the file
// could not be opened; an empty file gives an empty vector instead. The pointer leads into the
// cache, so it must not be kept past a clearing of v.texts.
const std::vector<std::string>* Source_text(Ui& ui, int file) {
    Source_view_state& v = ui.source_view;
    // The cache keys are file indexes, and the same index names another file once another program
    // is loaded.
    if (v.program != ui.Loaded_hex) {
        v.texts.clear();
        v.program = ui.Loaded_hex;
    }
    auto it = v.texts.find(file);
    if (it == v.texts.end()) {
        // Stays empty when the open fails and is cached like that, so a missing file is not looked
        // for again at each redraw.
        std::optional<std::vector<std::string>> lines;
        std::ifstream in(Source_file_path(ui, file), std::ios::binary);
        if (in) {
            lines.emplace();
            std::string line;
            while (std::getline(in, line)) {
                // The file is read in binary mode, so a CR LF line ending leaves its CR here; it
                // would otherwise be drawn as a character.
                if (!line.empty() && line.back() == '\r') line.pop_back();
                std::string shown;  // tabs to the next multiple of 8
                for (char c : line) {
                    // With 2 characters so far, a tab fills up to (0 + 1) * 8 = 8; with exactly 8
                    // it goes on to 16, so a tab adds at least one space.
                    if (c == '\t') shown.resize((shown.size() / 8 + 1) * 8, ' ');
                    else shown += c;
                }
                lines->push_back(std::move(shown));
            }
        }
        it = v.texts.emplace(file, std::move(lines)).first;
    }
    return it->second ? &*it->second : nullptr;
}

std::string File_line(const C_model& model, const C_location& at) {
    // An unknown location has no usable file index, so this test must come before Files() is
    // indexed.
    if (!at.Known()) return "?";
    return model.Files()[static_cast<std::size_t>(at.file)] + ":" + std::to_string(at.line);
}

std::string Function_name(const C_model& model, int function) {
    return function < 0 ? std::string("??") : model.Functions()[static_cast<std::size_t>(function)].name;
}

// The line a break register stops at, for the marks: registers of kind PC
// that sit where a line's code begins.
std::vector<C_location> Break_lines(const Ui& ui) {
    std::vector<C_location> lines;
    for (const Break_reg& b : ui.sim.dbg.Break_regs) {
        if (!b.ON || b.Mem != Mark_pc) continue;
        // An address inside a line's code gets no mark: with a range starting at 0x0120, a
        // register at 0x0123 is left out. The register still stops a step, since Break_addresses
        // takes it regardless of lines.
        if (const C_line_range* r = ui.c_model.Range_at(b.Address); r != nullptr && r->first == b.Address)
            lines.push_back(C_location{r->file, r->line, -1});
    }
    return lines;
}

bool Has_break(const std::vector<C_location>& breaks, int file, int line) {
    return std::any_of(breaks.begin(), breaks.end(),
                       [&](const C_location& b) { return b.file == file && b.line == line; });
}

std::vector<C_frame> Frames(const Ui& ui) { return ui.c_model.Call_stack(ui.sim); }

// Gives the selected frame, or null for an empty stack. The result points into the caller's
// vector, which must outlive it. The clamp covers a stack that has become shorter than the stored
// selection.
const C_frame* Selected(const Source_view_state& v, const std::vector<C_frame>& frames) {
    if (frames.empty()) return nullptr;
    return &frames[static_cast<std::size_t>(std::clamp(v.frame, 0, static_cast<int>(frames.size()) - 1))];
}

// The file of main, to show something when the PC is in no line.
int Fallback_file(const C_model& model) {
    // Without a main the first file is taken, and -1 when the program has no files; Draw_source
    // turns a negative file into a message.
    const int main_function = model.Find_function("main");
    if (main_function >= 0) return model.Functions()[static_cast<std::size_t>(main_function)].file;
    return model.Files().empty() ? -1 : 0;
}

void Show_line(Source_view_state& v, int line) {
    v.cursor_line = std::max(1, line);
    v.top_line = std::max(1, v.cursor_line - Source_rows / 2);
}

// The source follows the selected frame.
void Follow_frame(Ui& ui) {
    Source_view_state& v = ui.source_view;
    const std::vector<C_frame> frames = Frames(ui);
    // The stored selection is corrected here because Draw_lower compares v.frame with the frame
    // numbers as it stands.
    v.frame = frames.empty() ? 0 : std::clamp(v.frame, 0, static_cast<int>(frames.size()) - 1);
    const C_frame* f = Selected(v, frames);
    if (f != nullptr && f->location.Known()) {
        v.file = f->location.file;
        Show_line(v, f->location.line);
    } else if (v.file < 0) {
        v.file = Fallback_file(ui.c_model);
        Show_line(v, 1);
    }
}

// Appends the row of one object and, if its path is open, the rows of its children below it,
// recursively. Children's paths extend the parent's, as in "L12/pos/x", so equal member names in
// different objects open separately. Closed objects end the recursion, so their children are not
// even fetched.
void Add_object_rows(const Ui& ui, std::vector<Variable_row>& rows, const std::string& name,
                     const C_object& object, int depth, const std::string& path) {
    const C_model& model = ui.c_model;
    Variable_row row;
    row.depth = depth;
    row.name = name;
    row.path = path;
    row.value = model.Format(ui.sim, object);
    const C_kind kind = object.type >= 0 ? model.Type(object.type).kind : C_kind::Void;
    // An object that is not live still gets a row with its formatted value, but it cannot be
    // opened, and an open path left from before has no effect on it.
    row.expandable = object.live && (kind == C_kind::Struct || kind == C_kind::Array);
    const bool open = row.expandable && ui.source_view.open.count(path) != 0;
    rows.push_back(std::move(row));
    if (!open) return;
    for (const auto& [child, child_object] : model.Children(object, Max_children))
        Add_object_rows(ui, rows, child, child_object, depth + 1, path + "/" + child);
}

// Builds the whole list, locals of the selected frame first and then the watches. Draw_lower and
// Variables_key both call it, so v.variable means the same row on the screen and for a key.
// Watches are listed even without a frame, evaluated with a null one.
std::vector<Variable_row> Variable_rows(const Ui& ui, const std::vector<C_frame>& frames) {
    const Source_view_state& v = ui.source_view;
    const C_model& model = ui.c_model;
    std::vector<Variable_row> rows;
    const C_frame* f = Selected(v, frames);
    if (f != nullptr) {
        for (const int symbol : model.Frame_locals(*f)) {
            const C_symbol& s = model.Symbols()[static_cast<std::size_t>(symbol)];
            if (s.scope != C_scope::Local) continue;
            // The symbol index makes the path distinct for locals of the same name, and lets an
            // opened local stay open when the same function is selected again.
            Add_object_rows(ui, rows, s.name, model.Object_of(symbol, f), 0, "L" + std::to_string(symbol));
        }
    }
    for (std::size_t w = 0; w < v.watches.size(); ++w) {
        // Gives for example "W1:buf" for the second watch. The leading W keeps watches apart from
        // the locals' L paths, and Variables_key relies on it when a watch is deleted.
        std::string path = "W";
        path += std::to_string(w);
        path += ':';
        path += v.watches[w];
        const C_eval_result e = model.Evaluate(ui.sim, v.watches[w], f);
        // Remembered because an opened watch appends its children too, so its root is not
        // necessarily the last row. Both branches add at least one row, which makes rows[first]
        // valid below.
        const std::size_t first = rows.size();
        // A machine value is not a C object with children, so it becomes a single plain row, as
        // does an error, shown as <message>.
        if (e.ok && !e.machine_value) {
            Add_object_rows(ui, rows, v.watches[w], e.object, 0, path);
        } else {
            Variable_row row;
            row.name = v.watches[w];
            row.value = e.ok ? model.Format(ui.sim, e) : "<" + e.error + ">";
            row.path = path;
            rows.push_back(std::move(row));
        }
        rows[first].watch = static_cast<int>(w);
    }
    return rows;
}

void Draw_source(Ui& ui, const std::vector<C_frame>& frames) {
    Source_view_state& v = ui.source_view;
    Text_screen& s = v.screen;
    const C_frame* f = Selected(v, frames);
    // Blanks the whole pane first, so the early returns and the rows past the end of the text
    // leave nothing of the previous drawing.
    for (int r = 0; r < Source_rows; ++r) s.Put_text(Source_top + r, 1, Fit("", Text_screen::Columns), Text_attribute);
    if (v.file < 0) {
        s.Put_text(Source_top, 2, "No source line is known for this program", Text_attribute);
        return;
    }
    const std::vector<std::string>* text = Source_text(ui, v.file);
    if (text == nullptr) {
        s.Put_text(Source_top, 2, Fit("Source file not found: " + ui.c_model.Files()[static_cast<std::size_t>(v.file)], 78),
                   Text_attribute);
        s.Put_text(Source_top + 1, 2, Fit("looked for " + Source_file_path(ui, v.file), 78), Text_attribute);
        return;
    }
    // At least 1 even for an empty file, since std::clamp needs its lower bound not to exceed the
    // upper one.
    const int last = std::max(1, static_cast<int>(text->size()));
    v.cursor_line = std::clamp(v.cursor_line, 1, last);
    v.top_line = std::clamp(v.top_line, std::max(1, v.cursor_line - Source_rows + 1), v.cursor_line);
    const std::vector<C_location> breaks = Break_lines(ui);
    // Lines count from 1, so 0 matches none when the selected frame is in another file.
    const int current = f != nullptr && f->location.file == v.file ? f->location.line : 0;
    for (int r = 0; r < Source_rows; ++r) {
        const int line = v.top_line + r;
        if (line > static_cast<int>(text->size())) break;
        const bool is_break = Has_break(breaks, v.file, line);
        char number[16];
        std::snprintf(number, sizeof number, "%5d ", line);
        std::uint8_t attribute = Text_attribute;
        if (line == current) attribute = Current_attribute;
        else if (line == v.cursor_line && v.pane == 0) attribute = Cursor_attribute;
        std::string row = std::string(line == current ? ">" : " ") + (is_break ? "*" : " ") + number + " " +
                          (*text)[static_cast<std::size_t>(line - 1)];
        s.Put_text(Source_top + r, 1, Fit(row, Text_screen::Columns), attribute);
        // Keeps the row's background and changes only the foreground: 0x1E on the current line
        // becomes 0x1C, and 0x70 under the cursor becomes 0x7C.
        if (is_break) s.Put_text(Source_top + r, 2, "*", static_cast<std::uint8_t>((attribute & 0xF0) | Break_attribute));
        // The current line's colour wins over the cursor's for the row, so the cursor shows on its
        // number alone. Column 3 is where the number starts, after the two marks.
        if (line == v.cursor_line && v.pane == 0 && line == current)
            s.Put_text(Source_top + r, 3, number, Cursor_attribute);
    }
}

void Draw_lower(Ui& ui, const std::vector<C_frame>& frames) {
    Source_view_state& v = ui.source_view;
    Text_screen& s = v.screen;
    const C_model& model = ui.c_model;
    s.Put_text(Pane_bar_row, 1, Fit(" Call stack", Stack_columns + 1), v.pane == 1 ? Key_attribute : Bar_attribute);
    s.Put_text(Pane_bar_row, Variable_column, Fit(" Variables and watches", Variable_columns),
               v.pane == 2 ? Key_attribute : Bar_attribute);
    for (int r = 0; r < Lower_rows; ++r) {
        s.Put_text(Lower_top + r, 1, Fit("", Text_screen::Columns), Text_attribute);
        s.At(Lower_top + r, Stack_columns + 1) = Cell{Frame_line, Text_attribute};
    }
    // Keeps the selected frame visible without a scroll position of its own: frames 0 to 8 start
    // the list at 0, and frame 12 starts it at 4, which puts it on the last row.
    const int first_frame = std::max(0, v.frame - Lower_rows + 1);
    for (int r = 0; r < Lower_rows; ++r) {
        const int k = first_frame + r;
        if (k >= static_cast<int>(frames.size())) break;
        const C_frame& f = frames[static_cast<std::size_t>(k)];
        std::string text = k == v.frame ? ">#" : " #";
        text += std::to_string(k);
        text += ' ';
        text += Function_name(model, f.function);
        text += "  ";
        text += File_line(model, f.location);
        if (f.entered_by_interrupt) text += " (int)";
        s.Put_text(Lower_top + r, 1, Fit(text, Stack_columns),
                   k == v.frame && v.pane == 1 ? Cursor_attribute : Text_attribute);
    }
    const std::vector<Variable_row> rows = Variable_rows(ui, frames);
    // The list may have shrunk since the last drawing, by a closed struct, a deleted watch or
    // another frame. The selection is corrected first because the scroll range on the next line
    // depends on it.
    v.variable = rows.empty() ? 0 : std::clamp(v.variable, 0, static_cast<int>(rows.size()) - 1);
    v.variable_top = std::clamp(v.variable_top, std::max(0, v.variable - Lower_rows + 1), v.variable);
    if (rows.empty())
        s.Put_text(Lower_top, Variable_column + 1, "(no locals; W adds a watch)", Text_attribute);
    for (int r = 0; r < Lower_rows; ++r) {
        const int k = v.variable_top + r;
        if (k >= static_cast<int>(rows.size())) break;
        const Variable_row& row = rows[static_cast<std::size_t>(k)];
        const char* mark = !row.expandable ? " " : v.open.count(row.path) ? "-" : "+";
        std::string text = std::string(static_cast<std::size_t>(row.depth) * 2, ' ') + mark + row.name + " = " + row.value;
        s.Put_text(Lower_top + r, Variable_column, Fit(text, Variable_columns),
                   k == v.variable && v.pane == 2 ? Cursor_attribute : Text_attribute);
    }
}

// Takes the call stack once and hands it to both panes, so they agree on the frames and the stack
// is not walked again for each.
void Draw(Ui& ui) {
    Source_view_state& v = ui.source_view;
    Text_screen& s = v.screen;
    const C_model& model = ui.c_model;
    const std::vector<C_frame> frames = Frames(ui);
    const C_location at = model.Location_at(ui.sim.m.PC);
    std::string title = " C source";
    if (v.file >= 0) title += "  " + model.Files()[static_cast<std::size_t>(v.file)];
    if (v.running) title += "  -  running";
    // Holds at most 63 characters, which on an 80-column screen leaves at least 17 columns for the
    // title on the left.
    char right[64];
    if (at.Known() && at.function >= 0)
        std::snprintf(right, sizeof right, "%s in %s  PC=%04X ", File_line(model, at).c_str(),
                      Function_name(model, at.function).c_str(), ui.sim.m.PC);
    else if (at.Known())  // code of a line outside any function (initialised data)
        std::snprintf(right, sizeof right, "%s  PC=%04X ", File_line(model, at).c_str(), ui.sim.m.PC);
    else
        std::snprintf(right, sizeof right, "no C line  PC=%04X ", ui.sim.m.PC);
    const std::string right_text = right;
    title = Fit(title, Text_screen::Columns - static_cast<int>(right_text.size())) + right_text;
    s.Put_text(1, 1, Fit(title, Text_screen::Columns), Bar_attribute);
    Draw_source(ui, frames);
    Draw_lower(ui, frames);
    s.cursor_start = 32;  // no text cursor but while typing
    s.cursor_end = 0;
    // The order decides what the bottom row shows: the watch being typed comes before a note, and
    // a note before the key hints.
    if (v.typing) {
        Hint_line(s, {{"", " Watch (C expression), Enter: "}});
        // Shows the tail of a long expression, where the typing goes on. From column 32, 48
        // characters end at column 79 and leave column 80 for the cursor.
        const std::string shown = v.typed.size() > 48 ? v.typed.substr(v.typed.size() - 48) : v.typed;
        s.Put_text(25, 32, shown, Key_attribute);
        s.cursor_row = 25;
        s.cursor_column = 32 + static_cast<int>(shown.size());
        s.cursor_start = 6;
        s.cursor_end = 7;
    } else if (!v.note.empty()) {
        Hint_line(s, {{"", ""}});
        s.Put_text(25, 2, Fit(v.note, 78), Bar_attribute);
    } else if (v.running) {
        Hint_line(s, {{"ESC", "-Stop  "}, {"AltV", "-Run screen"}});
    } else {
        Hint_line(s, {{"F7", "-Into "}, {"F8", "-Over "}, {"F6", "-Out "}, {"F5", "-Back "},
                      {"F4", "-Here "}, {"F2", "-Break "}, {"AltG", "-Go "}, {"Tab", " "},
                      {"W", "-Watch "}, {"ESC", "-Exit"}});
    }
}

// The break registers of kind PC, for a step to stop at as Go would.
std::unique_ptr<Stop_addresses> Break_addresses(const Ui& ui) {
    auto stops = std::make_unique<Stop_addresses>();
    // Takes the address of each enabled PC register, also one in the middle of a line's code that
    // gets no mark in the source.
    for (const Break_reg& b : ui.sim.dbg.Break_regs)
        if (b.ON && b.Mem == Mark_pc) stops->Add(b.Address);
    return stops;
}

// An empty note for a finished step lets Draw show the key hints again.
std::string Step_note(const Ui& ui, const C_step_result& r) {
    switch (r.stop) {
    case C_step_stop::Done: return "";
    case C_step_stop::Break: return "Stopped at a break, " + File_line(ui.c_model, r.location);
    case C_step_stop::Limit: return "The line did not end within the step's instruction limit";
    case C_step_stop::Report: return "Stopped by a report";
    case C_step_stop::User: return "Stopped";
    case C_step_stop::Not_possible: return "Not possible here";
    }
    return "";
}

// A step or a run to a line, and the 80x25 screen brought up to date.
template <typename Run>
void Run_and_follow(Ui& ui, Run run) {
    Source_view_state& v = ui.source_view;
    // Must live until the run is over, because the limits hold just a plain pointer to it.
    const auto stops = Break_addresses(ui);
    C_step_limits limits;
    limits.breaks = stops.get();
    const C_step_result r = run(limits);
    v.running = false;
    v.note = Step_note(ui, r);
    // The stack after the run may be quite different, so the selection goes back to frame 0 before
    // the source follows it. The state display is refreshed last, from the simulator's new state.
    v.frame = 0;
    Follow_frame(ui);
    Refresh_state(ui, true);
}

// One C line back over calls: to the last line start before here, at this
// call depth or shallower, that belongs to another line (or to this line's
// start before).
void Line_back(Ui& ui) {
    Source_view_state& v = ui.source_view;
    History* const history = ui.sim.dbg.history;
    if (history == nullptr) {
        v.note = "No history to go back in";
        return;
    }
    const C_model& model = ui.c_model;
    // Starting position and depth are read before going back, because stepping back changes ui.sim
    // itself.
    const C_location from = model.Location_at(ui.sim.m.PC);
    const bool at_start = model.Is_line_start(ui.sim.m.PC);
    const int depth = Call_depth(ui.sim);
    const Back_result r = history->Step_back_to(ui.sim, [&](const Simulator& sim) {
        const std::uint16_t pc = sim.m.PC;
        // The depth test passes over functions called in between, whose states are deeper, but
        // still lets the search leave the current function for its caller.
        if (!model.Is_line_start(pc) || Call_depth(sim) > depth) return false;
        const C_location at = model.Location_at(pc);
        return at.file != from.file || at.line != from.line || !at_start;
    });
    if (r == Back_result::Nothing) {
        v.note = "No earlier state in the history";
        return;
    }
    // The search found no matching line but still moved to the oldest state, so the display must
    // be updated as after a full step back.
    if (r == Back_result::Oldest) v.note = "No line before: at the oldest state kept";
    Show_history_position(ui);
    v.frame = 0;
    Follow_frame(ui);
}

void Toggle_break(Ui& ui) {
    Source_view_state& v = ui.source_view;
    int actual = 0;
    // A line without code, such as a comment, yields the address of a later line that has some,
    // and that line's number in actual.
    const auto address = ui.c_model.Line_address(v.file, v.cursor_line, &actual);
    if (!address) {
        v.note = "No code at or after this line";
        return;
    }
    auto& regs = ui.sim.dbg.Break_regs;
    // Looks for an enabled register at this address before taking a free one, so a second F2
    // switches the break off instead of using up another register. Registers are numbered from 1
    // and stored from index 0.
    for (int k = 1; k <= 5; ++k) {
        const Break_reg& b = regs[static_cast<std::size_t>(k - 1)];
        if (b.ON && b.Mem == Mark_pc && b.Address == *address) {
            Set_break_register(ui.sim, k, false, Mark_pc, *address);
            v.note = "Break register " + std::to_string(k) + " off";
            return;
        }
    }
    for (int k = 1; k <= 5; ++k) {
        if (regs[static_cast<std::size_t>(k - 1)].ON) continue;
        Set_break_register(ui.sim, k, true, Mark_pc, *address);
        // Moves the cursor to the line that really got the break, so that the mark appears under
        // it.
        v.cursor_line = actual;
        char text[64];
        std::snprintf(text, sizeof text, "Break register %d: PC = %04X", k, *address);
        v.note = text;
        return;
    }
    v.note = "All five break registers are in use (Break / Break reg.)";
}

using Outcome = View_outcome;

// Edits the watch expression. Escape drops it, and Enter adds it unless it is empty. The text is
// not checked here: an expression that cannot be evaluated becomes a watch whose row shows the
// error.
Outcome Typing_key(Source_view_state& v, const Input_event& ev) {
    if (ev.key == Key_escape) {
        v.typing = false;
    } else if (ev.key == Key_return) {
        v.typing = false;
        if (!v.typed.empty()) v.watches.push_back(v.typed);
    } else if (ev.key == Key_backspace) {
        if (!v.typed.empty()) v.typed.pop_back();
    } else if (ev.key < 128 && ev.raw >= 0x20 && ev.raw < 0x7F && v.typed.size() < 200) {
        v.typed += static_cast<char>(ev.raw);  // C names keep their case
    }
    return Outcome::Stay;
}

Outcome Variables_key(Ui& ui, int key) {
    Source_view_state& v = ui.source_view;
    const std::vector<Variable_row> rows = Variable_rows(ui, Frames(ui));
    const int count = static_cast<int>(rows.size());
    switch (key) {
    case Key_up: v.variable = std::max(0, v.variable - 1); break;
    // The inner max keeps the selection at 0 when the list is empty, where count - 1 would be -1.
    case Key_down: v.variable = std::min(std::max(0, count - 1), v.variable + 1); break;
    case Key_pgup: v.variable = std::max(0, v.variable - Lower_rows); break;
    case Key_pgdn: v.variable = std::min(std::max(0, count - 1), v.variable + Lower_rows); break;
    case Key_return:
        if (v.variable < count && rows[static_cast<std::size_t>(v.variable)].expandable) {
            const std::string& path = rows[static_cast<std::size_t>(v.variable)].path;
            // Toggles the path: erase returns 0 when it was not open, and then it is inserted.
            if (!v.open.erase(path)) v.open.insert(path);
        }
        break;
    case Key_del:
        if (v.variable < count && rows[static_cast<std::size_t>(v.variable)].watch >= 0) {
            v.watches.erase(v.watches.begin() + rows[static_cast<std::size_t>(v.variable)].watch);
            // Paths name watches by their index: those after it moved.
            std::erase_if(v.open, [](const std::string& p) { return p.starts_with("W"); });
        }
        break;
    default: break;
    }
    return Outcome::Stay;
}

// Tests go from the narrowest state to the widest: typing takes all keys, a running program leaves
// just ESC and Alt-V, then come the keys that work in any pane, and last those of the selected
// pane. Typing has to come first, or a W inside an expression would start a new one.
Outcome Handle_key(Ui& ui, const Input_event& ev) {
    Source_view_state& v = ui.source_view;
    const C_model& model = ui.c_model;
    if (v.typing) return Typing_key(v, ev);
    // A note stays until the next key, which frees the bottom row for the hints unless that key
    // sets a new note.
    v.note.clear();
    const int key = ev.key;
    if (v.running) {
        if (key == Key_escape) return Outcome::Stop;
        if (key == Key_alt_v) return Outcome::Leave;
        return Outcome::Stay;
    }
    switch (key) {
    case Key_escape:
    case Key_alt_v: return Outcome::Leave;
    case Key_alt_g: return Outcome::Go;
    // Pane 0 is the source, 1 the call stack and 2 the variables.
    case Key_tab: v.pane = (v.pane + 1) % 3; return Outcome::Stay;
    case 'W': v.typing = true; v.typed.clear(); return Outcome::Stay;
    case Key_F7:
    case Key_F8:
    case Key_F6: {
        const C_step_kind kind = key == Key_F7 ? C_step_kind::Into : key == Key_F8 ? C_step_kind::Over : C_step_kind::Out;
        Run_and_follow(ui, [&](const C_step_limits& l) { return Step_line(ui.sim, model, kind, l); });
        return Outcome::Stay;
    }
    case Key_F4:
        if (v.file >= 0) {
            const int file = v.file, line = v.cursor_line;
            // Runs to the cursor line. Like a step it also stops at the enabled PC breaks, which
            // Run_and_follow puts into the limits.
            Run_and_follow(ui, [&](const C_step_limits& l) { return Run_to_line(ui.sim, model, file, line, l); });
        }
        return Outcome::Stay;
    case Key_F2:
        if (v.file >= 0) Toggle_break(ui);
        return Outcome::Stay;
    case Key_F5:
        Line_back(ui);
        return Outcome::Stay;
    default: break;
    }
    if (v.pane == 2) return Variables_key(ui, key);
    if (v.pane == 1) {
        const int count = static_cast<int>(Frames(ui).size());
        if (key == Key_up && v.frame > 0) --v.frame;
        else if (key == Key_down && v.frame + 1 < count) ++v.frame;
        else return Outcome::Stay;
        // Another frame has other locals, so the old row number would point at an unrelated
        // variable.
        v.variable = 0;
        Follow_frame(ui);
        return Outcome::Stay;
    }
    switch (key) {
    case Key_up: --v.cursor_line; break;
    case Key_down: ++v.cursor_line; break;
    // Cursor and top move together by 12 of the 13 rows, so the cursor keeps its place in the pane
    // and one line stays in view from the page before.
    case Key_pgup: v.cursor_line -= Source_rows - 1; v.top_line -= Source_rows - 1; break;
    case Key_pgdn: v.cursor_line += Source_rows - 1; v.top_line += Source_rows - 1; break;
    case Key_home: v.cursor_line = 1; break;
    // A number beyond the end of a file; Draw_source, which has the text, brings it back to the
    // last line.
    case Key_end: v.cursor_line = 1 << 30; break;
    default: break;
    }
    // Only the lower bound is enforced here, as the length of the text is not at hand; Draw_source
    // applies the upper one.
    v.cursor_line = std::max(1, v.cursor_line);
    v.top_line = std::max(1, v.top_line);
    return Outcome::Stay;
}

}  // namespace

int Source_view(Ui& ui) {
    Source_view_state& v = ui.source_view;
    if (!ui.c_model.Has_c_level()) {
        v.active = false;
        Alert_line(ui, " No C level: the program has no .cdb beside it (build it with sdcc --debug)");
        return 0;
    }
    if (v.program != ui.Loaded_hex) {
        // Another program: its files, lines and variables are others.
        v.texts.clear();
        v.program = ui.Loaded_hex;
        v.file = -1;
        v.open.clear();
        v.variable = v.variable_top = 0;
    }
    v.active = true;
    v.running = false;
    v.typing = false;
    v.frame = 0;
    Follow_frame(ui);
    const int outcome = Run_screen_view(ui, v, Draw, Handle_key, [&v] { v.note.clear(); });
    // From here on Handle_key reacts just to ESC and Alt-V, and Draw shows the title and hints of
    // a running program, until a step ends or the view is opened again.
    if (outcome == Key_alt_g) v.running = true;
    return outcome;
}

// Uses the same Draw and Handle_key as the opened view; v.running decides which keys count.
int Source_view_poll(Ui& ui) { return Poll_screen_view(ui, ui.source_view, Draw, Handle_key); }

// Fills cells row by row with a title and the source around the PC. Returns false, with cells
// untouched, when there is no C level or no room; a missing source file still gives true, with a
// message. The view's cursor, file and scroll position are not changed.
bool Draw_source_pane(Ui& ui, std::vector<Cell>& cells, int rows, int columns) {
    if (!ui.c_model.Has_c_level() || rows < 1 || columns < 1) return false;
    cells.assign(static_cast<std::size_t>(rows * columns), Cell{' ', Text_attribute});
    const auto put = [&](int row, const std::string& text, std::uint8_t attribute) {
        for (int c = 0; c < columns && c < static_cast<int>(text.size()); ++c)
            cells[static_cast<std::size_t>(row * columns + c)] =
                Cell{static_cast<std::uint8_t>(text[static_cast<std::size_t>(c)]), attribute};
        // Pads with the same attribute, so the bar and the current line are coloured over the full
        // width.
        for (int c = static_cast<int>(text.size()); c < columns; ++c)
            cells[static_cast<std::size_t>(row * columns + c)] = Cell{' ', attribute};
    };
    const C_model& model = ui.c_model;
    const C_location at = model.Location_at(ui.sim.m.PC);
    char pc[16];
    std::snprintf(pc, sizeof pc, "PC=%04X", ui.sim.m.PC);
    put(0, " " + (at.Known() ? File_line(model, at) + " in " + Function_name(model, at.function) : std::string("no C line")) +
               "  " + pc, Bar_attribute);
    // Without a known line, or with room for the title alone, the pane is finished here.
    if (!at.Known() || rows < 2) return true;
    const std::vector<std::string>* text = Source_text(ui, at.file);
    if (text == nullptr) {
        put(1, " Source file not found: " + model.Files()[static_cast<std::size_t>(at.file)], Text_attribute);
        return true;
    }
    const std::vector<C_location> breaks = Break_lines(ui);
    const int shown = rows - 1;
    const int top = std::max(1, at.line - shown / 2);
    for (int r = 0; r < shown; ++r) {
        const int line = top + r;
        if (line > static_cast<int>(text->size())) break;
        char number[16];
        std::snprintf(number, sizeof number, "%5d ", line);
        const std::string row = std::string(line == at.line ? ">" : " ") +
                                (Has_break(breaks, at.file, line) ? "*" : " ") + number +
                                (*text)[static_cast<std::size_t>(line - 1)];
        put(1 + r, row, line == at.line ? Current_attribute : Text_attribute);
    }
    return true;
}

// Rebuilds the panes around the 80x25 screen. They need a C level and a terminal larger than the
// screen in at least one direction; otherwise the old panes are removed at once, whatever the
// pacing says.
void Update_beside_panes(Ui& ui, bool paced) {
    Text_screen& s = ui.screen;
    int rows = 0, columns = 0;
    ui.terminal.Size(rows, columns);
    if (!ui.c_model.Has_c_level() || (rows <= Text_screen::Rows && columns <= Text_screen::Columns)) {
        s.panes.clear();
        return;
    }
    Source_view_state& v = ui.source_view;
    if (paced) {
        const double now = ui.terminal.Clock_seconds();
        // A paced call within 0.1 seconds of the last paced drawing keeps the panes as they are,
        // which is why the return comes before they are cleared. A negative panes_drawn lets the
        // first drawing through.
        if (v.panes_drawn >= 0 && now - v.panes_drawn < 0.1) return;
        v.panes_drawn = now;
    }
    const Beside_layout layout = Lay_out_beside(rows, columns, s.side_used);
    s.panes.clear();
    if (layout.source.Used()) {
        Text_screen::Pane p{layout.source.top, layout.source.left, layout.source.rows, layout.source.columns, {}};
        Draw_source_pane(ui, p.cells, p.rows, p.columns);
        s.panes.push_back(std::move(p));
    }
    if (layout.serial.Used()) {
        Text_screen::Pane p{layout.serial.top, layout.serial.left, layout.serial.rows, layout.serial.columns, {}};
        p.cells.assign(static_cast<std::size_t>(p.rows * p.columns), Cell{' ', Text_attribute});
        const auto put = [&](int row, const std::string& text, std::uint8_t attribute) {
            for (int c = 0; c < p.columns; ++c)
                p.cells[static_cast<std::size_t>(row * p.columns + c)] =
                    Cell{c < static_cast<int>(text.size()) ? static_cast<std::uint8_t>(text[static_cast<std::size_t>(c)])
                                                           : std::uint8_t{' '},
                         attribute};
        };
        put(0, " Serial terminal (Alt-E)", Bar_attribute);
        const auto& lines = ui.serial_view.line.Lines();
        const int shown = p.rows - 1;
        // Shows the newest lines: of 100 lines with 20 rows free, the first one shown is index 80.
        // With fewer lines than rows it starts at 0.
        const int first = std::max(0, static_cast<int>(lines.size()) - shown);
        for (int r = 0; r < shown && first + r < static_cast<int>(lines.size()); ++r)
            put(1 + r, lines[static_cast<std::size_t>(first + r)], Text_attribute);
        s.panes.push_back(std::move(p));
    }
}

}  // namespace tavro
