// libFuzzer driver; the target itself is in targets/state_file.cpp.
#include "targets/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return tavro::Fuzz_state_file(data, size);
}
