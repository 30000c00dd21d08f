#include "app/script_mode.h"

#include "app/modes.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "files/file_system.h"
#include "files/temp_files.h"
#include "platform/headless_terminal.h"
#include "platform/serial_pty.h"
#include "platform/script.h"
#include "platform/termination.h"

namespace tavro {

namespace {

int Usage(const char* message) {
    std::fprintf(stderr, "tavro: %s\nusage: tavro --script FILE [arguments]\n", message);
    return 2;
}

}  // namespace

int Script_main(int argc, char** argv) {
    const char* script_path = nullptr;
    std::vector<char*> program_args;
    program_args.push_back(argc > 0 ? argv[0] : const_cast<char*>("tavro"));
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--script") == 0) {
            if (script_path) return Usage("--script given twice");
            if (i + 1 >= argc) return Usage("--script needs a file name");
            script_path = argv[++i];
        } else {
            program_args.push_back(argv[i]);
        }
    }
    if (!script_path) return Usage("no script file named");

    // A directory opens like a file and reads as nothing: it must not pass
    // for an empty script.
    const Read_file_result script = Read_whole_file(script_path);
    if (!script.ok) {
        std::fprintf(stderr, "tavro: cannot read script %s: %s\n", script_path,
                     script.error.c_str());
        return 2;
    }
    Script_parse_result parsed = Parse_script(script.content);
    if (!parsed.ok()) {
        std::fprintf(stderr, "tavro: script %s, %s\n", script_path, parsed.error.c_str());
        return 2;
    }
    // Dump paths are fixed now: the program may change its directory.
    std::error_code ec;
    for (Script_item& item : parsed.items)
        if (item.kind != Script_item::Input)
            item.path = std::filesystem::absolute(item.path, ec).string();

    program_args.push_back(nullptr);
    if (!Check_start_options(static_cast<int>(program_args.size()) - 1, program_args.data())) return 2;
    program_args.pop_back();
    std::unique_ptr<Serial_pty> pty;
    if (!Open_serial_pty_option(argc, argv, pty)) return 2;
    Set_termination_cleanup(Finish_held_files);
    Install_termination_handlers();
    Headless_terminal terminal(std::move(parsed.items));
    terminal.End_runs_when_input_ends(true);
    int status = 0;
    program_args.push_back(nullptr);
    try {
        status = Run_program(terminal, static_cast<int>(program_args.size()) - 1,
                             program_args.data(), std::move(pty));
    } catch (const Input_exhausted&) {
        status = 0;  // the keys ran out: the program ends at once
    }
    for (const std::string& error : terminal.Dump_errors())
        std::fprintf(stderr, "tavro: script %s: %s\n", script_path, error.c_str());
    if (!terminal.Dump_errors().empty() && status == 0) status = 1;
    return status;
}

}  // namespace tavro
