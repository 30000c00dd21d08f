// The main screen: frames, panels, code list, status rows, report field.
#pragma once

namespace tavro {

struct Ui;

struct Layout_state {
};

}  // namespace tavro
