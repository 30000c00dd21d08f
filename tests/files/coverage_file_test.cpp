// The lcov tracefile from counts and calls, without a run: by address when
// nothing names the code, by assembler line with the listing's labels.
#include "files/coverage_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavro {
namespace {

TEST(Coverage_file, ByAddressWithoutSourceFiles) {
    const Symbol_table none;
    const auto sources = Coverage_sources("", nullptr, none);
    std::vector<std::uint64_t> counts(0x10000, 0), calls(0x10000, 0);
    counts[0x0000] = 1;
    counts[0x0002] = 5;
    // Line = address + 1, each executed address once.
    EXPECT_EQ(Lcov_text(sources, counts, calls),
              "TN:\nSF:CODE\nDA:1,1\nDA:3,5\nLF:2\nLH:2\nend_of_record\n");
}

// A listing's labels are functions only once called (loop labels among them).
TEST(Coverage_file, ListingLinesAndCalledLabels) {
    Symbol_table symbols;
    symbols.Add_source_line(0x0000, "no_such_dir/a.asm", 3);
    symbols.Add_source_line(0x0002, "no_such_dir/a.asm", 4);
    symbols.Add_code("loop", 0x0002);
    const auto sources = Coverage_sources("", nullptr, symbols, true);
    std::vector<std::uint64_t> counts(0x10000, 0), calls(0x10000, 0);
    counts[0x0000] = 1;
    const std::string lines = "DA:3,1\nDA:4,0\nLF:2\nLH:1\nend_of_record\n";
    EXPECT_EQ(Lcov_text(sources, counts, calls), "TN:\nSF:no_such_dir/a.asm\n" + lines);
    calls[0x0002] = 2;
    EXPECT_EQ(Lcov_text(sources, counts, calls),
              "TN:\nSF:no_such_dir/a.asm\nFN:4,loop\nFNDA:2,loop\nFNF:1\nFNH:1\n" + lines);
}

}  // namespace
}  // namespace tavro
