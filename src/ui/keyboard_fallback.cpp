// Read_key without the click mapping, for builds where the window system's
// mapping is not linked in; the real one replaces this definition.
#include "ui/keyboard.h"

namespace tavro {

__attribute__((weak)) int Read_key(Ui& ui) { return Read_raw_key(ui); }

}  // namespace tavro
