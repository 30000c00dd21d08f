// Stand-ins for the modes that are not built in yet; the real definitions
// replace them at link time.
#include <cstdio>

#include "app/modes.h"

namespace tavro {
namespace {

int Not_available(const char* mode) {
    std::fprintf(stderr, "tavro: %s is not available yet\n", mode);
    return 2;
}

}  // namespace

__attribute__((weak)) int Batch_main(int, char**) { return Not_available("--batch"); }
__attribute__((weak)) int Script_main(int, char**) { return Not_available("--script"); }
__attribute__((weak)) int Interactive_main(int, char**) {
    return Not_available("the interactive mode");
}

}  // namespace tavro
