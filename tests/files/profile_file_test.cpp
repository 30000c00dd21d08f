// The profile's entries from the .cdb's functions and the code symbols.
#include "files/profile_file.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace tavro {
namespace {

// The .cdb's functions stand as they are; a symbol inside one is none of its
// own, one outside runs to the next symbol or the next of the .cdb's functions.
TEST(Profile_file, CdbFunctionsAndTheSymbolsOutsideThem) {
    Cdb_info cdb;
    Cdb_function main;
    main.name = "main";
    main.first = 0x0010;
    main.last = 0x001F;
    cdb.functions.push_back(main);
    Symbol_table symbols;
    symbols.Add_code("helper", 0x0005);
    symbols.Add_code("_main", 0x0010);
    symbols.Add_code("inner", 0x0015);
    symbols.Add_code("isr", 0x0030);
    std::vector<std::tuple<std::uint16_t, std::uint16_t, std::string>> got;
    for (const Code_function& f : Profile_functions(&cdb, symbols)) got.emplace_back(f.first, f.last, f.name);
    const std::vector<std::tuple<std::uint16_t, std::uint16_t, std::string>> expected = {
        {0x0005, 0x000F, "helper"}, {0x0010, 0x001F, "_main"}, {0x0030, 0xFFFF, "isr"}};
    EXPECT_EQ(got, expected);
}

}  // namespace
}  // namespace tavro
