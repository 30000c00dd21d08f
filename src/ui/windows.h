// Window records, the window stack, menus, input lines and text windows.
#pragma once

namespace tavro {

struct Ui;

struct Window_state {
};

}  // namespace tavro
