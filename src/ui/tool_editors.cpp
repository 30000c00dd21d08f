#include "ui/actions.h"

namespace tavro {

// Not wired yet: every code falls through to the main loop, which ignores it.
bool Tool_editor_action(Ui&, int) { return false; }

}  // namespace tavro
