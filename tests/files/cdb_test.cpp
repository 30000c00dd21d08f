/*
 * Parses small CDB texts held in the code and checks what Parse_cdb puts into Cdb_info: line
 * records in file order and functions by address. Sample is the well-formed text, while the
 * Bad_record table holds damaged ones that must still parse. The last tests cover input that is
 * refused as a whole, where the result keeps its old content and an error text is set.
 */
#include "files/cdb.h"

#include <gtest/gtest.h>

#include <string>

namespace tavro {
namespace {

// Records as SDCC 4 writes them for a file with a static and a global
// function and an interrupt handler.
constexpr const char* Sample =
    "M:prog\n"
    "F:Fprog$bump$0_0$0({2}DF,SV:S),C,0,0,0,0,0\n"
    "F:G$main$0_0$0({2}DF,SV:S),C,0,0,0,0,0\n"
    "F:G$tick$0_0$0({2}DF,SV:S),C,0,0,1,1,0\n"
    "S:G$hits$0_0$0({1}SC:U),E,0,0\n"
    "L:G$P0$0_0$0:80\n"
    "L:A$prog$447:0\n"
    "L:C$prog.c$5$0_0$2:62\n"
    "L:C$prog.c$7$1_0$2:62\n"
    "L:Fprog$bump$0$0:62\n"
    "L:C$prog.c$8$1_0$2:67\n"
    "L:XFprog$bump$0$0:67\n"
    "L:G$main$0$0:9A\n"
    "L:C$prog.c$21$1_0$8:9A\r\n"
    "L:XG$main$0$0:B1\n"
    "L:G$tick$0$0:70\n"
    "L:XG$tick$0$0:80\n";

TEST(Cdb, LinesInFileOrder) {
    Cdb_info info;
    std::string error;
    ASSERT_TRUE(Parse_cdb(Sample, info, &error)) << error;
    ASSERT_EQ(info.lines.size(), 4u);
    EXPECT_EQ(info.lines[0].file, "prog.c");
    EXPECT_EQ(info.lines[0].line, 5);
    EXPECT_EQ(info.lines[0].address, 0x62);
    EXPECT_EQ(info.lines[3].line, 21);
    EXPECT_EQ(info.lines[3].address, 0x9A);  // a CR before the line end is no part of it
}

// The F records come as bump, main, tick, but the result is sorted by start: 62, 70, 9A. The L:X
// record gives the end, so bump runs from 62 to 67. The module is set for the file-local bump and
// empty for the global main.
TEST(Cdb, FunctionsByAddressWithTheirRanges) {
    Cdb_info info;
    ASSERT_TRUE(Parse_cdb(Sample, info, nullptr));
    ASSERT_EQ(info.functions.size(), 3u);  // P0 is a variable: no F record
    const Cdb_function& bump = info.functions[0];
    EXPECT_EQ(bump.name, "bump");
    EXPECT_EQ(bump.module, "prog");
    EXPECT_EQ(bump.first, 0x62);
    EXPECT_EQ(bump.last, 0x67);
    const Cdb_function& tick = info.functions[1];
    EXPECT_EQ(tick.name, "tick");
    EXPECT_TRUE(tick.interrupt);
    EXPECT_EQ(tick.interrupt_number, 1);
    EXPECT_EQ(info.functions[2].name, "main");
    EXPECT_EQ(info.functions[2].module, "");
    EXPECT_FALSE(info.functions[2].interrupt);
}

// One damaged text with the numbers of lines and functions that must survive it. The name becomes
// part of the test's name, so it may hold only letters, digits and underscores.
struct Bad_record {
    const char* name;
    const char* text;
    std::size_t lines;
    std::size_t functions;
};

class Cdb_damaged : public ::testing::TestWithParam<Bad_record> {};

// Damaged records are passed over; the rest of the file still counts.
TEST_P(Cdb_damaged, RecordSkipped) {
    Cdb_info info;
    std::string error;
    ASSERT_TRUE(Parse_cdb(GetParam().text, info, &error)) << error;
    EXPECT_EQ(info.lines.size(), GetParam().lines);
    EXPECT_EQ(info.functions.size(), GetParam().functions);
}

// AddressTooLarge uses 10000 hex, one above the 16-bit limit FFFF. In EndBeforeStart the end 8
// lies below the start 10, so the function is dropped. AddressNotHex loses its first line record
// and keeps the second, hence 1.
INSTANTIATE_TEST_SUITE_P(
    Records, Cdb_damaged,
    ::testing::Values(
        Bad_record{"AddressNotHex", "M:m\nL:C$a.c$3$0$0:XYZ\nL:C$a.c$4$0$0:10\n", 1, 0},
        Bad_record{"AddressTooLarge", "M:m\nL:C$a.c$3$0$0:10000\n", 0, 0},
        Bad_record{"LineNotNumber", "M:m\nL:C$a.c$x$0$0:10\n", 0, 0},
        Bad_record{"LineZero", "M:m\nL:C$a.c$0$0$0:10\n", 0, 0},
        Bad_record{"NoColon", "M:m\nL:C$a.c$3$0$0\n", 0, 0},
        Bad_record{"FunctionWithoutEnd", "M:m\nF:G$f$0_0$0({2}DF,SV:S),C,0,0,0,0,0\nL:G$f$0$0:10\n", 0, 0},
        Bad_record{"EndBeforeStart",
                   "M:m\nF:G$f$0_0$0({2}DF,SV:S),C,0,0,0,0,0\nL:G$f$0$0:10\nL:XG$f$0$0:8\n", 0, 0},
        Bad_record{"ShortFunctionRecord", "M:m\nF:G\nL:C$a.c$3$0$0:10\n", 1, 0},
        Bad_record{"GarbageAfterRecords", "M:m\nL:C$a.c$3$0$0:10\nnot a record\n", 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The second text has a good line record after a first line that is no record, and must fail all
// the same.
TEST(Cdb, NoDebugFileIsAnError) {
    for (const char* text : {"", "hello\nL:C$a.c$3$0$0:10\n", ":10000000\n"}) {
        Cdb_info info;
        // A marker entry: if a failed parse cleared or filled the result, the size would no longer
        // be 1.
        info.lines.push_back({"kept", 1, 0});
        std::string error;
        EXPECT_FALSE(Parse_cdb(text, info, &error)) << text;
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(info.lines.size(), 1u);  // unchanged on failure
    }
}

TEST(Cdb, MissingFileIsAnError) {
    Cdb_info info;
    std::string error;
    EXPECT_FALSE(Read_cdb("/nonexistent/dir/prog.cdb", info, &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace tavro
