// libFuzzer driver; the target itself is in targets/script.cpp.
#include "targets/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return tavro::Fuzz_script(data, size);
}
