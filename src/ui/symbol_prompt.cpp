#include "ui/symbol_prompt.h"

#include <string>

#include "core/hex_digits.h"
#include "ui/keyboard.h"
#include "ui/message_line.h"
#include "ui/ui.h"

namespace tavro {
namespace {

constexpr std::size_t Max_name = 40;

bool Name_character(int key, bool first, bool c_level) {
    const bool letter = (key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z') || key == '_' ||
                        key == '.' || key == '$' || key == '?';
    // FILE.c:LINE, a folder, name[N]
    const bool c_char = c_level && !first && (key == ':' || key == '/' || key == '[' || key == ']');
    return letter || c_char || (!first && key >= '0' && key <= '9');
}

}  // namespace

bool Starts_symbol_name(const Ui& ui, int key) {
    if (ui.symbols.Empty() && !ui.c_model.Loaded()) return false;
    if (key == ':') return true;
    return !Is_hex_digit(key, Hex_case::Either) && Name_character(key, true, false);
}

namespace {

// A C variable's storage for a data window: only in the window's space.
std::optional<std::uint16_t> Variable_address(const Ui& ui, const std::string& name, Name_use use) {
    const C_eval_result r = ui.c_model.Evaluate(ui.sim, name);
    if (!r.ok || r.machine_value || !r.object.live) return std::nullopt;
    const C_space s = r.object.space;
    const bool fits = use == Name_use::Xdata_variable ? s == C_space::Xdata || s == C_space::Pdata
                                                      : s == C_space::Data || s == C_space::Idata;
    if (!fits) return std::nullopt;
    return r.object.address;
}

}  // namespace

std::optional<std::uint16_t> Ask_symbol_address(Ui& ui, int first_key, Name_use use) {
    // Names keep the case typed: C is case-sensitive (_ticks and _TICKS).
    std::string name;
    if (first_key != ':') name += static_cast<char>(Typed_case(ui, first_key));
    for (;;) {
        // Each turn shows the row afresh and takes it back: the message row
        // keeps a stack of what it showed.
        Show_message(ui, " Name: " + name + "_   Return to take, ESC to leave");
        const int key = Read_key(ui);
        Restore_message(ui);
        if (key == Key_escape) break;
        if (key == Key_return) {
            // The linker's names first, then the C level's: FILE.c:LINE,
            // a function, a variable's storage.
            if (use == Name_use::Xdata_variable || use == Name_use::Idata_variable) {
                if (const auto address = Variable_address(ui, name, use)) return address;
            } else {
                if (const auto address = ui.symbols.Find(name)) return address;
                if (const auto address = ui.c_model.Address_of(ui.sim, name)) return address;
            }
            Error_beep(ui);
        } else if (key == Key_backspace) {
            if (!name.empty()) name.pop_back();
        } else if (key < 128 && Name_character(key, name.empty(), ui.c_model.Loaded()) &&
                   name.size() < Max_name) {
            name += static_cast<char>(Typed_case(ui, key));
        } else {
            Error_beep(ui);
        }
    }
    return std::nullopt;
}

}  // namespace tavro
