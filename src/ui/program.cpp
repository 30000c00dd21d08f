#include "ui/program.h"

#include <memory>

#include <stdexcept>
#include <string>

#include "core/simulator.h"
#include "debug/history.h"
#include "platform/serial_pty.h"
#include "ui/main_loop.h"
#include "ui/startup.h"
#include "ui/ui.h"
#include "ui/ui_host.h"

namespace tavro {

int Run_program(Terminal& terminal, int argc, char** argv, std::unique_ptr<Serial_pty> pty) {
    const std::unique_ptr<Simulator> sim = Make_simulator();
    Ui ui(*sim, terminal);
    Ui_host host(ui);
    sim->host = &host;
    if (pty) ui.serial_view.line.Adopt_pty(std::move(pty));
    sim->Attach_serial_line(&ui.serial_view.line);
    const Start_options options = Parse_start_options(argc, argv);
    // Kept for step back; what comes from outside goes through its log.
    History history;
    history.Attach(*sim, &ui.serial_view.line);
    if (!options.record_inputs.empty()) {
        std::string error;
        if (!history.Inputs().Record_to(options.record_inputs, error))
            throw std::runtime_error(error);
    }
    Start_up(ui, options);
    Main_loop(ui, options.hex_files);
    history.Detach(*sim);
    return 0;
}

}  // namespace tavro
