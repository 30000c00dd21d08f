#include "ui/program_code_view.h"

#include <cstdint>

#include "debug/disassembler.h"
#include "link/board.h"
#include "ui/keyboard.h"
#include "ui/message_line.h"
#include "ui/state_display.h"
#include "ui/ui.h"

namespace tavro {
namespace {

constexpr int Page_lines = 8;

// False when a report was answered with ESC.
bool Show_page(Ui& ui, std::uint16_t& address) {
    for (int i = 0; i < Page_lines; ++i) {
        const std::uint8_t opcode = Code_peek(ui.sim, address);
        if (ui.sim.run.Stop_request) return false;
        Add_code_line(ui, address, Attr_value);
        if (ui.sim.run.Stop_request) return false;
        address = static_cast<std::uint16_t>(address + Instruction_length(opcode));
    }
    return true;
}

}  // namespace

void Program_code_view(Ui& ui) {
    const std::uint16_t start = ui.sim.m.PC;
    std::uint16_t address = start;
    ui.sim.run.Stop_request = 0;
    Show_message(ui, Program_code_hint);
    bool going = Show_page(ui, address);
    while (going) {
        switch (Read_key(ui)) {
        case Key_pgdn:
            going = Show_page(ui, address);
            break;
        case Key_pgup:
            address = start;
            going = Show_page(ui, address);
            break;
        case Key_escape:
            going = false;
            break;
        default:
            break;
        }
    }
    Restore_message(ui);
}

}  // namespace tavro
