// The executions of the instruction at each address: the coverage report's
// line counts, and for the profile the jumps into functions at the end.
#pragma once

#include <cstdint>
#include <vector>

namespace tavro {

class Coverage_counts {
public:
    Coverage_counts() = default;
    explicit Coverage_counts(bool on) {
        if (on) counts_.assign(0x10000, 0);
    }
    bool On() const { return !counts_.empty(); }
    // One step of the instruction at pc.
    void Step(std::uint16_t pc) { ++counts_[pc]; }
    // For a loop that increments them itself, one per step.
    std::uint64_t* Data() { return counts_.data(); }
    // Empty when off.
    const std::vector<std::uint64_t>& Counts() const { return counts_; }

private:
    std::vector<std::uint64_t> counts_;
};

}  // namespace tavro
