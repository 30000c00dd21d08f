// One whole-program run under valgrind's memcheck: the interactive program in
// script mode loads a program, steps, stores and restores the state, saves
// HEX, edits memory, changes the frequency and quits (writing the pick list).
// Any invalid read or write, use of an uninitialised value or lost block fails.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "e2e/disk_files.h"

namespace tavro {
namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool Sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool Sanitized = true;
#else
constexpr bool Sanitized = false;
#endif
#else
constexpr bool Sanitized = false;
#endif

using e2e::Read_file;

TEST(Valgrind, WholeScriptRunIsClean) {
    if (Sanitized) GTEST_SKIP() << "valgrind cannot run a sanitizer build";
    if (std::system("command -v valgrind >/dev/null 2>&1") != 0) GTEST_SKIP() << "valgrind is missing";
    const fs::path dir = fs::temp_directory_path() / ("tavro_valgrind_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy_file(fs::path(TAVRO_SOURCE_DIR) / "examples" / "demo.hex", dir / "demo.hex");
    std::ofstream(dir / "keys.txt") << "SPACE \"F\" \"L\" \"demo.hex\" ENTER\n"
                                       "ESC ESC \"R\" \"S\" \"S\" \"S\" ESC\n"
                                       "\"F\" \"T\" \"A.I51\" ENTER ESC ESC \"O\" \"H\" ESC\n"
                                       "\"F\" \"R\" \"A.I51\" ENTER ESC\n"
                                       "\"F\" \"S\" \"X.HEX 0 FF\" ENTER DUMP screen.txt\n"
                                       "ESC ESC \"B\" \"C\" ENTER ESC ESC\n"
                                       "\"M\" \"1\" \"12\" ESC ESC ESC\n"
                                       "\"O\" \"F\" \"11.0592\" ENTER ESC\n"
                                       "\"F\" \"Q\" \"Y\"\n";
    const std::string cmd = "cd '" + dir.string() +
                            "' && valgrind -q --error-exitcode=99 --leak-check=full "
                            "--errors-for-leak-kinds=definite,indirect,possible '" TAVRO_EXE
                            "' --script keys.txt >out.txt 2>err.txt";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << Read_file(dir / "err.txt");
    EXPECT_EQ(Read_file(dir / "err.txt"), "");
    // The run went where the keys lead: the files it writes are there.
    EXPECT_TRUE(fs::exists(dir / "A.I51"));
    EXPECT_TRUE(fs::exists(dir / "X.HEX"));
    EXPECT_NE(Read_file(dir / "TAVRO.PCK").find("1.10592"), std::string::npos);
    EXPECT_NE(Read_file(dir / "screen.txt").find("File"), std::string::npos);
    if (!HasFailure()) fs::remove_all(dir);
}

}  // namespace
}  // namespace tavro
