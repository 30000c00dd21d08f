#include "app/command_line.h"

#include <cstdio>
#include <cstring>

#include "app/version.h"

namespace tavro {

int Run_command_line(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("tavro %s\n", Program_version());
            return 0;
        }
    }
    std::fprintf(stderr, "tavro: nothing to do yet\n");
    return 2;
}

}  // namespace tavro
