// The user interface object: the screen model, the window stack, the message
// stack and the key queue, over one terminal and one simulator.
#pragma once

#include <cstdint>
#include <string>

#include "core/simulator.h"
#include "platform/terminal.h"
#include "platform/text_screen.h"
#include "ui/keyboard.h"
#include "ui/message_line.h"
#include "ui/screen_layout.h"
#include "ui/tool_state.h"
#include "ui/windows.h"

namespace tavro {

struct Ui {
    Simulator& sim;
    Terminal& terminal;
    Text_screen screen;

    Key_state keys;
    Message_state messages;
    Window_state windows;
    Layout_state layout;
    Tool_state tools;  // edit copies of the option and serial dialogs

    std::uint8_t Language = 1;  // 1 English, 0 Czech
    bool Lcd_option = false;
    std::string Message_text;   // text of the next input window; typed text on accept
    std::string Full_path;

    Ui(Simulator& simulator, Terminal& term) : sim(simulator), terminal(term) {}
    Ui(const Ui&) = delete;
    Ui& operator=(const Ui&) = delete;
};

}  // namespace tavro
