// Bad input typed into every one-line input window of the real program
// (script mode): empty, malformed, cut short, oversized, and keys an input
// line does not take (Tab, function keys, quotes: they beep and are left
// out). Each row shows its message, and then a Store and the pick list
// written at Quit prove that nothing changed: the machine, its memory and
// every setting are as in a run that typed nothing, and no file appeared.
// The one thing allowed to differ is the remembered text of the window
// itself (the last name or command typed), which the program keeps on
// purpose so that a typing error can be mended.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "e2e/disk_files.h"

namespace tavro {
namespace {

namespace fs = std::filesystem;

using e2e::Read_file;

// Lines as the files have them: CR LF in the program's files, LF in dumps.
std::vector<std::string> Lines(const std::string& text, const std::string& end_of_line = "\r\n") {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at <= text.size()) {
        const std::size_t end = text.find(end_of_line, at);
        if (end == std::string::npos) {
            lines.push_back(text.substr(at));
            break;
        }
        lines.push_back(text.substr(at, end - at));
        at = end + end_of_line.size();
    }
    return lines;
}

// The remembered text of a window, by its lines in the pick list file and in
// the state file (1-based; 0 = none there).
struct Remembered {
    int pck_first = 0, pck_last = 0, state = 0;
};
constexpr Remembered Nothing{};
constexpr Remembered Save_command{2, 2, 28};
constexpr Remembered Load_name{4, 4, 30};
constexpr Remembered Disasm_command{6, 6, 32};
constexpr Remembered Fill_texts{38, 41, 0};  // from, to, value, space letter

constexpr int State_date_line = 2;

struct Window_row {
    const char* name;
    const char* open;   // keys from the menu bar to the input window
    std::string typed;  // script tokens typed into it
    int row;            // where the message shows
    std::string message;
    const char* close;  // keys that take the message and the windows away
    Remembered remembered = Nothing;
};

void PrintTo(const Window_row& row, std::ostream* out) { *out << row.name; }

class Input_window_bad_input : public testing::TestWithParam<Window_row> {
protected:
    void SetUp() override {
        // Short, so that the messages name the files.
        char pattern[] = "/tmp/tiwXXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
        fs::create_directories(dir / "SUB");
        fs::copy_file(fs::path(TAVRO_SOURCE_DIR) / "examples" / "demo.hex", dir / "DEMO.HEX");
        std::ofstream(dir / "NOTHEX.HEX") << "not a HEX file\r\n";
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(dir);
    }

    void Run(const std::string& keys) {
        std::ofstream(dir / "keys.txt") << keys << "\n";
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (::chdir(dir.c_str()) != 0) ::_exit(126);
            ::execl(TAVRO_EXE, TAVRO_EXE, "--script", "keys.txt", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }

    std::set<std::string> Names() const {
        std::set<std::string> names;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir))
            names.insert(fs::relative(e.path(), dir).string());
        return names;
    }

    fs::path dir;
};

// Store everything, then Quit, which writes the pick list. The Store window
// offers the last name, which may fill it; End and Backspace clear it.
const std::string Store_and_quit = [] {
    std::string keys = " F10 \"F\" \"T\" END";
    for (int i = 0; i < 40; ++i) keys += " BS";
    return keys + " \"AFTER.I51\" ENTER ESC ESC \"F\" \"Q\" \"Y\"";
}();

void Expect_same_but(const std::string& file, const std::string& got, const std::string& want,
                     int first, int last, int also) {
    const std::vector<std::string> a = Lines(got), b = Lines(want);
    ASSERT_EQ(a.size(), b.size()) << file;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const int line = static_cast<int>(i) + 1;
        if ((line >= first && line <= last) || line == also) continue;
        EXPECT_EQ(a[i], b[i]) << file << " line " << line;
    }
}

TEST_P(Input_window_bad_input, ShowsItsMessageAndChangesNothing) {
    const Window_row& row = GetParam();
    // The same run without the bad input, in the same directory.
    ASSERT_NO_FATAL_FAILURE(Run(std::string("SPACE") + Store_and_quit));
    const std::string state = Read_file(dir / "AFTER.I51"), pick = Read_file(dir / "TAVRO.PCK");
    ASSERT_FALSE(state.empty());
    ASSERT_FALSE(pick.empty());
    fs::remove(dir / "AFTER.I51");
    fs::remove(dir / "TAVRO.PCK");
    const std::set<std::string> names = Names();

    ASSERT_NO_FATAL_FAILURE(Run(std::string("SPACE ") + row.open + " " + row.typed +
                                " ENTER DUMP message.txt " + row.close + Store_and_quit));
    const std::vector<std::string> screen = Lines(Read_file(dir / "message.txt"), "\n");
    ASSERT_GE(screen.size(), static_cast<std::size_t>(row.row));
    const std::string shown = screen[static_cast<std::size_t>(row.row - 1)];
    EXPECT_NE(shown.find(row.message), std::string::npos) << shown;

    fs::remove(dir / "message.txt");
    std::set<std::string> now = Names();
    EXPECT_EQ(now.erase("AFTER.I51") + now.erase("TAVRO.PCK"), 2u) << "the store or the quit failed";
    EXPECT_EQ(now, names);
    Expect_same_but("TAVRO.PCK", Read_file(dir / "TAVRO.PCK"), pick, row.remembered.pck_first,
                    row.remembered.pck_last, 0);
    Expect_same_but("AFTER.I51", Read_file(dir / "AFTER.I51"), state, row.remembered.state,
                    row.remembered.state, State_date_line);
}

const std::string Sixty_four_a = "\"" + std::string(64, 'A') + "\"";
const std::string Forty_digits = "\"" + std::string(40, '9') + "\"";
// Keys an input line does not take; each beeps and adds nothing.
const std::string Not_taken = " TAB F1 \"\\\"\" INS ";

constexpr const char* Error_row_close = "ESC";
constexpr const char* Info_close = "SPACE ESC ESC";  // the prompt, then the dialog
const std::string Fill_error = " Syntax error, only HEX \"adr1 adr2 val\", adr1<=adr2, range 0..FFFF";
const std::string Range_mhz = "  Range error, available  1.2 MHz to 40.0 MHz";
const std::string Disasm_error = " Syntax error, only FILE.EXT adr1 adr2 \", adr1<=adr2.";
const std::string Max_8 = "  Syntax error,  max 8 number  0..9";
const std::string Four_hex = "  Syntax error, max four hex character range 0..F";

INSTANTIATE_TEST_SUITE_P(
    FileMenu, Input_window_bad_input,
    testing::Values(
        Window_row{"LoadEmpty", "\"F\" \"L\"", "\"x\" BS", 10, "/*.*  File not found, press ESC",
                   Error_row_close, Load_name},
        Window_row{"LoadDirectory", "\"F\" \"L\"", "\"SUB\"", 10, "/SUB  File not found, press ESC",
                   Error_row_close, Load_name},
        Window_row{"LoadNotHex", "\"F\" \"L\"", "\"NOTHEX.HEX\"", 10,
                   "/NOTHEX.HEX is not HEX file, press ESC", Error_row_close, Load_name},
        Window_row{"LoadOversizedNameIsCut", "\"F\" \"L\"", Sixty_four_a, 10,
                   " File not Found, press ESC", Error_row_close, Load_name},
        Window_row{"LoadKeysNotTaken", "\"F\" \"L\"", "\"NO\"" + Not_taken + "\"NE.HEX\"", 10,
                   "/NONE.HEX  File not found, press ESC", Error_row_close, Load_name},
        Window_row{"SaveEmpty", "\"F\" \"S\"", "\"x\" BS", 10, "  Missing Parameters, press ESC",
                   Error_row_close, Save_command},
        Window_row{"SaveCutShort", "\"F\" \"S\"", "\"X.HEX 0\"", 10, "  Missing Parameters, press ESC",
                   Error_row_close, Save_command},
        Window_row{"SaveOversizedAddress", "\"F\" \"S\"", "\"X.HEX 0 " + std::string(40, 'F') + "\"",
                   10, "  Missing Parameters, press ESC", Error_row_close, Save_command},
        Window_row{"SaveKeysNotTaken", "\"F\" \"S\"", "\"X.HEX 0\"" + Not_taken + "\" FG\"", 10,
                   "  Missing Parameters, press ESC", Error_row_close, Save_command},
        Window_row{"SaveOverADirectory", "\"F\" \"S\"", "\"SUB 0 F\"", 10,
                   "/SUB  Write error, press ESC", Error_row_close, Save_command},
        Window_row{"SaveToAMaskName", "\"F\" \"S\"", "\"*.HEX 0 F\"", 10,
                   "/*.HEX  Write error, press ESC", Error_row_close, Save_command},
        // An empty name is completed with the mask "*.*", which names no file.
        Window_row{"StoreEmpty", "\"F\" \"T\"", "\"x\" BS", 10, "  Store failed: Invalid argument",
                   Error_row_close},
        Window_row{"StoreOverADirectory", "\"F\" \"T\"", "\"SUB\"", 10,
                   "  Store failed: Is a directory", Error_row_close},
        Window_row{"RestoreEmpty", "\"F\" \"R\"", "\"x\" BS", 10, "/*.*  File not found, press ESC",
                   Error_row_close},
        Window_row{"RestoreDirectory", "\"F\" \"R\"", "\"SUB\"", 10,
                   "/SUB  File not found, press ESC", Error_row_close},
        Window_row{"RestoreNotAStateFile", "\"F\" \"R\"", "\"DEMO.HEX\"", 25,
                   " Wrong version of Restore file, file ignored. Press any Key ...", "SPACE"},
        Window_row{"RestoreOversizedNameIsCut", "\"F\" \"R\"", Sixty_four_a, 10,
                   "  File not found, press ESC", Error_row_close},
        Window_row{"ChangeDirToAFile", "\"F\" \"C\"", "\"DEMO.HEX\"", 10,
                   "  No such directory  DEMO.HEX", Error_row_close},
        Window_row{"ChangeDirOversized", "\"F\" \"C\"", Sixty_four_a, 10,
                   "  No such directory  " + std::string(40, 'A'), Error_row_close}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    MemoryAndOptions, Input_window_bad_input,
    testing::Values(
        Window_row{"FillEmpty", "\"M\" \"F\"", "\"x\" BS", 10, Fill_error, Error_row_close, Fill_texts},
        Window_row{"FillCutShort", "\"M\" \"F\"", "\"0 F\"", 10, Fill_error, Error_row_close,
                   Fill_texts},
        Window_row{"FillOversizedAddress", "\"M\" \"F\"", "\"0 " + std::string(40, 'F') + " 0\"", 10,
                   Fill_error, Error_row_close, Fill_texts},
        Window_row{"FillKeysNotTaken", "\"M\" \"F\"", "\"0 F\"" + Not_taken + "\" 5 Q\"", 10,
                   Fill_error, Error_row_close, Fill_texts},
        Window_row{"FrequencyEmpty", "\"O\" \"F\"", "\"x\" BS", 10, Range_mhz, Error_row_close},
        Window_row{"FrequencyCutShort", "\"O\" \"F\"", "\"1.\"", 10, Range_mhz, Error_row_close},
        Window_row{"FrequencyMalformed", "\"O\" \"F\"", "\"12,5\"", 10, Range_mhz, Error_row_close},
        Window_row{"FrequencyOversized", "\"O\" \"F\"", Forty_digits, 10, Range_mhz, Error_row_close},
        // What is left of the keys is "12", the frequency it had.
        Window_row{"FrequencyKeysNotTaken", "\"O\" \"F\"", "\"1\"" + Not_taken + "\"2;\"", 23,
                   " Period Tcy=1.0000 usec", "ESC"},
        Window_row{"DisasmEmpty", "\"O\" \"D\"", "\"x\" BS", 10, Disasm_error, Error_row_close,
                   Disasm_command},
        Window_row{"DisasmRangeReversed", "\"O\" \"D\"", "\"OUT.LST F 0\"", 10, Disasm_error,
                   Error_row_close, Disasm_command},
        Window_row{"DisasmOversizedAddress", "\"O\" \"D\"", "\"OUT.LST 0 " + std::string(40, 'F') + "\"",
                   10, Disasm_error, Error_row_close, Disasm_command},
        Window_row{"DisasmIntoADirectory", "\"O\" \"D\"", "\"SUB 0 F\"", 10,
                   "  Listing not written: Is a directory", Error_row_close, Disasm_command}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    InterruptAndBreak, Input_window_bad_input,
    testing::Values(
        Window_row{"SetIntPeriodEmpty", "\"I\" \"I\" RIGHT ENTER", "\"x\" BS", 17, Max_8, Info_close},
        Window_row{"SetIntPeriodOversized", "\"I\" \"I\" RIGHT ENTER", Forty_digits, 17, Max_8,
                   Info_close},
        Window_row{"SetIntPeriodKeysNotTaken", "\"I\" \"I\" RIGHT ENTER", "\"1\"" + Not_taken + "\"X\"",
                   17, Max_8, Info_close},
        Window_row{"SetIntAddressMalformed", "\"I\" \"I\" DOWN DOWN RIGHT ENTER", "\"G\"", 17, Four_hex,
                   Info_close},
        Window_row{"SetIntFrequencyEmpty", "\"I\" \"I\" END ENTER", "\"x\" BS", 17,
                   "  Syntax error,  range 1..500000 Hz", Info_close},
        Window_row{"SetIntFrequencyOversized", "\"I\" \"I\" END ENTER", Forty_digits, 17,
                   "  Syntax error,  range 1..500000 Hz", Info_close},
        Window_row{"SerialPeriodEmpty", "\"I\" \"R\" RIGHT ENTER", "\"x\" BS", 17,
                   " Range Error, available 1 to 99999999", Info_close},
        Window_row{"SerialAddressOversized", "\"I\" \"R\" DOWN DOWN RIGHT ENTER",
                   "\"" + std::string(40, 'F') + "\"", 17, Four_hex, Info_close},
        Window_row{"BaudFrequencyEmpty", "\"I\" \"B\" DOWN DOWN DOWN ENTER", "\"x\" BS", 17,
                   " Range Error, available 1.2MHz to 40MHz", Info_close},
        Window_row{"BaudFrequencyOversized", "\"I\" \"B\" DOWN DOWN DOWN ENTER", Forty_digits, 17,
                   " Range Error, available 1.2MHz to 40MHz", Info_close},
        Window_row{"BaudTh1Malformed", "\"I\" \"B\" DOWN DOWN DOWN DOWN DOWN DOWN DOWN ENTER",
                   "\"XY\"", 17, "  Syntax error, max two hex character range 0..F", Info_close},
        Window_row{"ConditionEmpty", "\"B\" \"C\" RIGHT ENTER", "\"x\" BS", 25, " Syntax error.",
                   "ESC ESC ESC"},
        Window_row{"ConditionOversized", "\"B\" \"C\" RIGHT ENTER",
                   "\"A=1" + [] {
                       std::string s;
                       for (int i = 0; i < 30; ++i) s += "+1";
                       return s;
                   }() + "\"",
                   25, " Syntax error.", "ESC ESC ESC"},
        Window_row{"ConditionKeysNotTaken", "\"B\" \"C\" RIGHT ENTER", "\"A\"" + Not_taken + "\"=\"",
                   25, " Invalid Right Expression.", "ESC ESC ESC"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavro
