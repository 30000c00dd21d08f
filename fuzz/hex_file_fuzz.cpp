// libFuzzer driver; the target itself is in targets/hex_file.cpp.
#include "targets/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return tavro::Fuzz_hex_file(data, size);
}
