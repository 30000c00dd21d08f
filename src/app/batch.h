// Headless run of a HEX file for scripts and CI: tavro --batch FILE.HEX [options].
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/simulator.h"

namespace tavro {

// argv as main got it; a leading "--batch" is skipped. Returns the exit
// status: 0 stop address, 1 limit, 2 usage or file error, 3 a report.
int Batch_main(int argc, char** argv);

struct Address_range {
    std::uint16_t first = 0;
    std::uint16_t last = 0;
};

// The final-state dump: registers, CYCLES, IRAM, then the ranges asked for.
void Write_batch_dump(std::FILE* out, Simulator& sim, std::uint64_t cycles,
                      const std::vector<Address_range>& xdata,
                      const std::vector<Address_range>& code);

}  // namespace tavro
