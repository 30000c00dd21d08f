#include "ui/startup.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "core/defaults.h"
#include "core/sfr_access.h"
#include "debug/break_registers.h"
#include "debug/condition.h"
#include "files/file_system.h"
#include "files/options.h"
#include "files/intel_hex.h"
#include "files/pick_list.h"
#include "files/symbols.h"
#include "ui/file_actions.h"
#include "ui/keyboard.h"
#include "ui/message_line.h"
#include "ui/options_actions.h"
#include "ui/state_display.h"
#include "ui/ui.h"
#include "ui/ui_settings.h"
#include "ui/windows.h"

namespace tavro {
namespace {

constexpr int Page_count_row = 25;
constexpr int Page_count_column = 60;

// Clears a 64 KB memory page by page, the page number running on row 25.
void Clear_memory(Ui& ui, std::array<std::uint8_t, 65536>& memory) {
    for (int page = 0; page < 256; ++page) {
        char count[8];
        std::snprintf(count, sizeof count, "%3d", page);
        ui.screen.Put_chars(Page_count_row, Page_count_column, count);
        ui.terminal.Present(ui.screen, false);
        std::memset(memory.data() + page * 256, 0, 256);
    }
}

}  // namespace

Start_option_kind Start_option(std::string_view word) {
    static constexpr std::pair<std::string_view, Start_option_kind> options[] = {
        {Serial_pty_option, Start_option_kind::Flag},
        {"--8051", Start_option_kind::Flag},
        {"--8052", Start_option_kind::Flag},
        {"--8032", Start_option_kind::Flag},
        {"--xdata-256", Start_option_kind::Flag},
        {"--freq", Start_option_kind::With_value},
        {"--symbols", Start_option_kind::With_value},
        {"--no-symbols", Start_option_kind::Flag},
        {"--realtime", Start_option_kind::Flag},
        {"--serial-baud", Start_option_kind::With_value},
        {"--serial-format", Start_option_kind::With_value},
        {"--record-inputs", Start_option_kind::With_value},
    };
    for (const auto& [name, kind] : options)
        if (word == name) return kind;
    return Start_option_kind::Unknown;
}

bool Parse_start_options(int argc, char** argv, Start_options& o, std::string* error) {
    o = Start_options{};
    const auto fail = [&](std::string message) {
        if (error != nullptr) *error = std::move(message);
        return false;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const Start_option_kind kind = arg.starts_with("--") ? Start_option(arg) : Start_option_kind::Unknown;
        if (kind == Start_option_kind::With_value && i + 1 >= argc)
            return fail(std::string(arg) + " needs a value");
        if (arg.starts_with("--") && kind == Start_option_kind::Unknown)
            return fail("unknown option " + std::string(arg));
        if (arg == "/LCD") {
            o.Lcd_option = true;
        } else if (arg == "/NES") {
            o.Nesting_on = false;
        } else if (arg == Serial_pty_option) {
            // taken by the program before start-up
        } else if (arg == "--8051" || arg == "--8052" || arg == "--8032") {
            o.processor = arg == "--8051" ? Processor_kind::I8051
                          : arg == "--8052" ? Processor_kind::I8052 : Processor_kind::I8032;
        } else if (arg == "--xdata-256") {
            o.xdata_256 = true;
        } else if (arg == "--freq") {
            const char* v = argv[++i];
            char* end = nullptr;
            errno = 0;
            const long double mhz = std::strtold(v, &end);
            if (*v == '\0' || errno != 0 || *end != '\0' || !(mhz >= 1.2L && mhz <= 40.0L))
                return fail("--freq needs a frequency in MHz from 1.2 to 40");
            o.freq = mhz;
        } else if (arg == "--symbols") {
            if (*argv[++i] == '\0') return fail("--symbols needs a file name");
            o.symbols_file = argv[i];
        } else if (arg == "--no-symbols") {
            o.no_symbols = true;
        } else if (arg == "--realtime") {
            o.realtime = true;
        } else if (arg == "--serial-baud") {
            const char* v = argv[++i];
            char* end = nullptr;
            errno = 0;
            const long rate = std::strtol(v, &end, 10);
            if (*v < '0' || *v > '9' || errno != 0 || *end != '\0' || rate < Line_rate_min ||
                rate > Line_rate_max)
                return fail("--serial-baud needs a bit rate from 50 to 2000000");
            o.serial_baud = rate;
        } else if (arg == "--serial-format") {
            o.serial_format = Parse_wire_format(argv[++i]);
            if (!o.serial_format) return fail("--serial-format needs 8N1, 8E1, 8O1 or 8N2");
        } else if (arg == "--record-inputs") {
            if (*argv[++i] == '\0') return fail("--record-inputs needs a file name");
            o.record_inputs = argv[i];
        } else if (arg == "/LPT2" || arg == "/LPT2:") {
            o.Lpt_entry = 0x40A;
        } else if (arg.empty() || (arg.front() == '/' && !File_exists(arg))) {
            // an option this program does not know: ignored, as DOS did
        } else {
            o.hex_files.emplace_back(arg);
        }
    }
    if (o.serial_format && !o.serial_baud) return fail("--serial-format needs --serial-baud");
    if (o.symbols_file && o.no_symbols) return fail("--symbols and --no-symbols exclude each other");
    if (o.symbols_file && o.hex_files.empty())
        return fail("--symbols names the symbols of a HEX file named on the command line");
    return true;
}

Start_options Parse_start_options(int argc, char** argv) {
    Start_options o;
    Parse_start_options(argc, argv, o, nullptr);
    return o;
}

// The chip as the command line describes it, over what TAVRO.PCK restored:
// the same changes the Options dialogs make.
void Apply_chip_options(Ui& ui, const Start_options& o) {
    Sim_settings& s = ui.sim.s;
    if (o.processor || o.xdata_256) {
        Processor_mode_copy copy = Open_processor_mode(s);
        if (o.processor && Has_internal_code(copy.mode) != Has_internal_code(*o.processor))
            Switch_processor_copy(s, copy);
        if (o.processor && Has_timer2(copy.mode) != Has_timer2(*o.processor)) Switch_iram_copy(s, copy);
        if (o.xdata_256) copy.xdata = Xdata_kind::Size_256;
        Apply_processor_mode(ui.sim, copy);
    }
    if (o.freq) {
        ui.sim.m.Fre = *o.freq;
        ui.sim.m.Tcy = 12.0L / (*o.freq * 1e6L);
    }
    ui.Real_time = o.realtime;
    Show_real_time_item(ui);
    if (o.serial_baud) Set_line_rate(ui, *o.serial_baud, o.serial_format.value_or(Wire_format{}));
    ui.Symbols_choice.none = o.no_symbols;
    ui.Symbols_choice.file = o.symbols_file.value_or("");
    ui.Symbols_choice.programs.clear();
    std::error_code ec;
    for (const std::string& name : o.hex_files)
        ui.Symbols_choice.programs.push_back(std::filesystem::absolute(name, ec).lexically_normal().string());
}

void Start_up(Ui& ui, const Start_options& options) {
    Simulator& sim = ui.sim;
    Save_screen_snapshot(ui.screen, ui.layout.Snapshot_b);

    // 1. Logo, empty framed screen, a placeholder bar.
    Cursor_hidden(ui);
    Show_logo(ui);
    Reset_window_stack(ui, Window_id::Empty_bar);

    // 2, 3. Command line and field colours.
    ui.Lcd_option = options.Lcd_option;
    sim.s.Nesting_on = options.Nesting_on;
    ui.Lpt_entry = options.Lpt_entry;
    ui.layout.Monochrome = Monochrome_adapter(ui);
    Adjust_window_descriptions(ui, ui.Lcd_option, ui.layout.Monochrome);

    // 4, 5. Mouse.
    Show_progress_tag(ui, Start_tags[0], false);
    Mouse_reset(ui);
    Show_progress_tag(ui, Start_tags[1], false);

    // 6..10. The two 64 KB memories and the internal RAM.
    Show_progress_tag(ui, Start_tags[2], false);
    Show_message(ui, "  Please, wait for microcomputer memory building ...");
    Clear_memory(ui, sim.m.Xdata_memory);
    Clear_memory(ui, sim.m.Code_memory);
    sim.m.Iram.fill(0);
    Restore_message(ui);

    // 11. Defaults of every module.
    Show_progress_tag(ui, Start_tags[3], false);
    Load_defaults(sim);
    ui.names = File_names{};
    ui.Message_text.clear();
    ui.Memory_tools = Memory_tool_texts{};
    Load_layout_defaults(ui);
    ui.Language = 1;

    // 12..14. Paths of the start directory.
    Set_default_paths(ui.names, Current_directory());
    ui.Listing_file = Default_directory_file(ui.names, "KLEM51.LST");
    ui.Pick_file = Default_directory_file(ui.names, Pick_file_name);

    // 15, 16. Pick list, then what it may have left inconsistent.
    Read_pick_list_at_startup(ui);
    // Conditions kept with C names compile against the first program named.
    if (!options.hex_files.empty()) {
        ui.c_model.Load_beside(options.hex_files.front());
        if (ui.c_model.Has_c_level()) sim.dbg.Names = &ui.c_model;
    }
    Clean_up_restored_settings(sim);
    Apply_chip_options(ui, options);

    // 17. Reset and the first screen.
    Show_progress_tag(ui, Start_tags[4], false);
    Show_message(ui, "  HW Reset ...");
    Hardware_reset(sim);
    Restore_message(ui);
    Draw_first_screen(ui);
}

bool Load_hex_and_show(Ui& ui, const std::string& full_path) {
    Show_message(ui, "  Load Hex File ...");
    const Hex_load_result result = Load_hex_file(ui.sim, full_path);
    Restore_message(ui);
    if (!result.ok()) {
        Error_box(ui, result.error);
        return false;
    }
    std::uint16_t start = result.start_address;
    for (Mem_window& w : ui.layout.Mem_windows) {
        if (w.Space != Space_code) continue;
        w.Current_address = start;
        w.Start_address[Space_code] = start;
        Show_memory_window(ui, w, Attr_label, Attr_value);
        start = static_cast<std::uint16_t>(start + 48);
    }
    Show_registers(ui);
    Add_pick_entry(ui.picks, Pick_load, full_path);
    ui.Loaded_hex = full_path;
    // The program's names come from the files beside it; one that cannot be
    // read is named once and left out.
    std::string warnings;
    const auto& choice = ui.Symbols_choice;
    const bool named = !choice.file.empty() &&
                       std::find(choice.programs.begin(), choice.programs.end(), full_path) != choice.programs.end();
    if (choice.none) {
        ui.symbols = Symbol_table{};
    } else if (named) {
        ui.symbols = Symbol_table{};
        std::string error;
        if (!Read_symbol_file(choice.file, ui.symbols, &error)) warnings = choice.file + ": " + error;
    } else {
        ui.symbols = Load_symbols_beside(full_path, &warnings);
    }
    if (!warnings.empty()) {
        const std::string file = warnings.substr(0, warnings.find(": "));
        const std::string name = file.substr(file.rfind('/') + 1);
        Error_box(ui, name.size() < 30 ? " " + name + " has no symbols, press ESC"
                                       : std::string(" Symbol file ignored, press ESC"));
    }
    // The C level; conditions that named the last program's variables are
    // compiled for this one's.
    const bool had_names = ui.sim.dbg.Names != nullptr;
    const C_load_result c = ui.c_model.Load_beside(full_path);
    ui.c_model.Add_listing_lines(ui.symbols);
    ui.sim.dbg.Names = ui.c_model.Has_c_level() ? &ui.c_model : nullptr;
    if (had_names || ui.sim.dbg.Names != nullptr) Recompile_named_conditions(ui.sim);
    if (!c.warning.empty()) {
        const std::string file = c.warning.substr(0, c.warning.find(": "));
        const std::string name = file.substr(file.rfind('/') + 1);
        Error_box(ui, name.size() < 30 ? " " + name + " ignored, press ESC"
                                       : std::string(" C debug file ignored, press ESC"));
    }
    return true;
}

}  // namespace tavro
