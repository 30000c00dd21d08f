// The chip options of the command line in the interactive program (run here
// in script mode, which takes the same options): they change what TAVRO.PCK
// restored, as the Options dialogs would, and a bad one stops before the
// screen starts.
#include "e2e/interactive_support.h"

namespace tavro::e2e {
namespace {

// 0000 SJMP 0000
const std::string Loop_program = Hex_text({{0x0000, {0x80, 0xFE}}});

struct Chip_row {
    const char* name;
    const char* options;
    const char* title;    // the bottom frame's mode, row 24 from column 57
    const char* idata;    // Options / Mode: the IDATA row's field
    const char* xdata;    // and the XDATA row's
    const char* offered;  // Options / Frequency offers this
};

class Chip_options : public Interactive_test, public testing::WithParamInterface<Chip_row> {};

TEST_P(Chip_options, OverrideWhatThePickListRestored) {
    const Chip_row& row = GetParam();
    Write("p.hex", Loop_program);
    // Saved: an 8051 at 20 MHz with 64 kB XDATA.
    Write_pick_list(dir, [](Simulator& sim) {
        sim.s.Processor_mode = Processor_kind::I8051;
        for (int page = 4; page < 64; ++page) {
            sim.s.Saved_code_map[page] = sim.s.Code_map[page];
            sim.s.Code_map[page] = Map_absent;
        }
        sim.m.Fre = 20.0L;
        sim.m.Tcy = 12.0L / 20e6L;
    });
    ASSERT_EQ(Run("SPACE DUMP s.txt \"O\" \"M\" DUMP m.txt ESC ESC \"O\" \"F\" DUMP f.txt",
                  std::string(row.options) + " p.hex"),
              0)
        << Read("err.txt");
    EXPECT_EQ(At("s.txt", 24, 57, 22), row.title) << Read("s.txt");
    EXPECT_EQ(At("m.txt", 9, 59, 6), row.idata) << Read("m.txt");
    EXPECT_EQ(At("m.txt", 7, 59, 6), row.xdata);
    EXPECT_EQ(At("f.txt", 7, 48, 8), row.offered) << Read("f.txt");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Chip_options,
    testing::Values(Chip_row{"none", "", "T A V R O in mode 8051", "128 B ", "64 kB ", "20.     "},
                    Chip_row{"i8052", "--8052", "T A V R O in mode 8052", "256 B ", "64 kB ", "20.     "},
                    Chip_row{"i8032", "--8032", "T A V R O in mode 8032", "256 B ", "64 kB ", "20.     "},
                    Chip_row{"i8051_small_xdata", "--8051 --xdata-256", "T A V R O in mode 8051",
                             "128 B ", "256 B ", "20.     "},
                    Chip_row{"freq", "--freq 11.0592", "T A V R O in mode 8051", "128 B ", "64 kB ",
                             "11.0592 "},
                    Chip_row{"last_mode_wins", "--8032 --8052 --freq 24", "T A V R O in mode 8052",
                             "256 B ", "64 kB ", "24.     "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Interactive_test, ChipOptionsAreKeptInThePickListAtQuit) {
    Write("p.hex", Loop_program);
    ASSERT_EQ(Run("SPACE \"F\" \"Q\" \"Y\"", "--8052 --freq 11.0592 p.hex"), 0) << Read("err.txt");
    ASSERT_EQ(Run("SPACE DUMP s.txt \"O\" \"F\" DUMP f.txt", "p.hex"), 0) << Read("err.txt");
    EXPECT_EQ(At("s.txt", 24, 57, 22), "T A V R O in mode 8052") << Read("s.txt");
    EXPECT_EQ(At("f.txt", 7, 48, 8), "11.0592 ");
}

class Symbol_options : public Interactive_test {
protected:
    void SetUp() override {
        Interactive_test::SetUp();
        // The program beside a map of another name, and its own map beside it.
        for (const char* ext : {".ihx", ".map"})
            fs::copy_file(fs::path(TAVRO_SOURCE_DIR) / "tests/cprog" / (std::string("funcptr") + ext),
                          dir / (std::string("funcptr") + ext));
        fs::copy_file(dir / "funcptr.map", dir / "other.map");
    }
};

TEST_F(Symbol_options, SymbolsFromTheNamedFile) {
    fs::remove(dir / "funcptr.map");
    ASSERT_EQ(Run("SPACE \"R\" \"S\" DUMP s.txt", "--symbols other.map funcptr.ihx"), 0) << Read("err.txt");
    EXPECT_EQ(At("s.txt", 8, 2, 28), "__sdcc_gsinit_startup:      ") << Read("s.txt");
}

TEST_F(Symbol_options, NoSymbolsReadsNone) {
    ASSERT_EQ(Run("SPACE \"R\" \"S\" DUMP s.txt", "--no-symbols funcptr.ihx"), 0) << Read("err.txt");
    EXPECT_EQ(At("s.txt", 7, 2, 16), "0000 020006 LJMP") << Read("s.txt");
    EXPECT_EQ(At("s.txt", 8, 2, 15), "0006 758154 MOV") << Read("s.txt");
}

TEST_F(Symbol_options, AnUnreadableSymbolFileIsNamed) {
    ASSERT_EQ(Run("SPACE DUMP s.txt", "--symbols missing.map funcptr.ihx"), 0) << Read("err.txt");
    EXPECT_NE(Read("s.txt").find("missing.map has no symbols, press ESC"), std::string::npos)
        << Read("s.txt");
}

struct Bad_row {
    const char* name;
    const char* options;
    const char* message;
};

class Bad_start_options : public Interactive_test, public testing::WithParamInterface<Bad_row> {};

// In script mode and in the interactive program alike (where the terminal
// is not taken at all: standard input is no terminal here either).
TEST_P(Bad_start_options, ExitTwoWithTheReason) {
    Write("p.hex", Loop_program);
    ASSERT_EQ(Run("SPACE", GetParam().options), 2);
    EXPECT_NE(Read("err.txt").find(GetParam().message), std::string::npos) << Read("err.txt");
    const std::string cmd = "cd '" + dir.string() + "' && '" + std::string(TAVRO_EXE) + "' " +
                            GetParam().options + " </dev/null >out2.txt 2>err2.txt";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_NE(Read("err2.txt").find(GetParam().message), std::string::npos) << Read("err2.txt");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Bad_start_options,
    testing::Values(
        Bad_row{"freq_too_high", "--freq 40.5 p.hex", "tavro: --freq needs a frequency in MHz from 1.2 to 40"},
        Bad_row{"freq_not_a_number", "--freq 12MHz p.hex", "--freq needs a frequency in MHz from 1.2 to 40"},
        Bad_row{"freq_without_value", "p.hex --freq", "tavro: --freq needs a value"},
        Bad_row{"symbols_and_none", "--symbols a.map --no-symbols p.hex",
                "--symbols and --no-symbols exclude each other"},
        Bad_row{"symbols_without_program", "--symbols a.map",
                "--symbols names the symbols of a HEX file named on the command line"},
        Bad_row{"unknown", "--8053 p.hex", "tavro: unknown option --8053"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavro::e2e
