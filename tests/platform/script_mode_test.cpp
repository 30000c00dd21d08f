/*
 * Runs scripts through Script_main, given an argument list as main would get it, and checks the
 * exit status and the dump files. Run writes the script text to a file in the test's own directory
 * and passes any further arguments on; Read fetches what a dump left there. Status 0 means that
 * the keys ran out normally, 1 that a dump could not be written, and 2 that the script was
 * missing, unreadable or malformed. The last test repeats the good and the malformed case with the
 * built executable in a shell.
 */
#include "app/script_mode.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tavro {
namespace {

namespace fs = std::filesystem;

// Cells of a dump line: UTF-8 characters, not bytes.
std::size_t Cells(const std::string& line) {
    std::size_t n = 0;
    // Bytes of the form 10xxxxxx continue a character and are skipped. A box corner is E2 94 8C,
    // of which E2 alone is counted, so it is one cell.
    for (unsigned char c : line)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

class ScriptMode : public testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("tavro_script_" + std::to_string(::getpid()) + "_" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    int Run(const std::string& script_text, std::vector<std::string> extra = {}) {
        const fs::path script = dir / "keys.txt";
        // The unnamed stream is closed at the end of this statement, so the text is on disk before
        // Script_main opens it.
        std::ofstream(script) << script_text;
        std::vector<std::string> args = {"tavro", "--script", script.string()};
        for (auto& e : extra) args.push_back(e);
        std::vector<char*> argv;
        // Pointers are taken after the last push_back: a growing vector moves its strings and
        // would leave earlier pointers dangling.
        for (auto& a : args) argv.push_back(a.data());
        // main is promised a null after the last argument; it is not included in the count passed
        // below.
        argv.push_back(nullptr);
        return Script_main(static_cast<int>(args.size()), argv.data());
    }
    std::string Read(const std::string& name) {
        std::ifstream in(dir / name, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    fs::path dir;
};

TEST_F(ScriptMode, EndsWithStatusZeroWhenKeysRunOut) {
    // No key here asks the program to quit, so the end of the script itself has to end the run.
    // The second click is on the last cell of the screen.
    EXPECT_EQ(Run("F10 \"abc\" CLICK 1 3 RCLICK 25 80 ESC"), 0);
}

// The loaded program is the two bytes 80 FE. FE is -2, counted from the next address 0002, so the
// jump lands on itself.
TEST_F(ScriptMode, KeysRunningOutDuringAnEndlessRunEndTheProgram) {
    // 0000 SJMP 0000: nothing but a key would stop Go.
    std::ofstream(dir / "LOOP.HEX") << ":0200000080FE80\r\n:00000001FF\r\n";
    // The DUMP follows ALT-G, so it is reached while the program is running, and running dry at
    // that point must still give status 0.
    ASSERT_EQ(Run("SPACE ALT-G DUMP " + (dir / "run.txt").string(), {(dir / "LOOP.HEX").string()}),
              0);
    const std::string dump = Read("run.txt");
    EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 25);
    // This text shows that the dump was taken during the run and not before or after it.
    EXPECT_NE(dump.find("GO, press space to stop"), std::string::npos) << dump;
}

TEST_F(ScriptMode, DumpsHaveExactlyTwentyFiveLinesOfEightyCells) {
    const std::string t = (dir / "t.txt").string(), a = (dir / "a.txt").string();
    // The paths are quoted because a blank in the name of the temporary directory would split them
    // into two tokens.
    ASSERT_EQ(Run("ESC DUMP \"" + t + "\" DUMPATTR \"" + a + "\""), 0);
    std::istringstream text(Read("t.txt")), attrs(Read("a.txt"));
    std::string line;
    int lines = 0;
    while (std::getline(text, line)) {
        ++lines;
        EXPECT_EQ(Cells(line), 80u);
    }
    EXPECT_EQ(lines, 25);
    lines = 0;
    while (std::getline(attrs, line)) {
        ++lines;
        // 80 cells of two digits and the 79 blanks between them.
        ASSERT_EQ(line.size(), 239u);
        for (std::size_t i = 0; i < line.size(); ++i) {
            // Offsets 0 and 1 of each group of three are digits and offset 2 is the blank: 3 and 4
            // are the second cell, 5 the next blank.
            if (i % 3 == 2)
                EXPECT_EQ(line[i], ' ');
            else
                EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(line[i])) ||
                            (line[i] >= 'A' && line[i] <= 'F'));
        }
    }
    EXPECT_EQ(lines, 25);
}

TEST_F(ScriptMode, RelativeDumpPathsAreTakenFromTheStartDirectory) {
    const fs::path old = fs::current_path();
    fs::current_path(dir);
    int status = Run("DUMP rel.txt");
    // The current directory is shared by the whole process, so it is put back before any check and
    // before TearDown removes the directory.
    fs::current_path(old);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(fs::exists(dir / "rel.txt"));
}

TEST_F(ScriptMode, BadTokenIsAUsageErrorWithStatusTwo) {
    const std::string out = (dir / "never.txt").string();
    testing::internal::CaptureStderr();
    // The valid DUMP stands before the bad token, so a file would appear if items were carried out
    // while the script was still being parsed.
    EXPECT_EQ(Run("DUMP \"" + out + "\" ESC\nBOGUS"), 2);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("line 2: unknown token \"BOGUS\""), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(out));  // nothing ran
}

TEST_F(ScriptMode, MissingScriptIsStatusTwo) {
    std::string missing = (dir / "none.txt").string();
    std::vector<std::string> args = {"tavro", "--script", missing};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    testing::internal::CaptureStderr();
    EXPECT_EQ(Script_main(3, argv.data()), 2);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot read script"),
              std::string::npos);
    // The option without a file name is refused with the same status.
    std::vector<std::string> bare = {"tavro", "--script"};
    std::vector<char*> bare_argv;
    for (auto& a : bare) bare_argv.push_back(a.data());
    testing::internal::CaptureStderr();
    EXPECT_EQ(Script_main(2, bare_argv.data()), 2);
    // Ends the capture, which otherwise would stay in force; the wording is not checked here.
    testing::internal::GetCapturedStderr();
}

TEST_F(ScriptMode, FailedDumpMakesStatusOne) {
    testing::internal::CaptureStderr();
    // The directory "missing" is not created, so the file cannot be opened. The script itself is
    // valid, hence status 1 and not 2.
    EXPECT_EQ(Run("DUMP \"" + (dir / "missing" / "x.txt").string() + "\""), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot write"), std::string::npos);
}

}  // namespace
}  // namespace tavro

namespace tavro {
namespace {

// The same through the real command line.
TEST_F(ScriptMode, ExecutableRunsScriptsAndRejectsBadOnes) {
    const fs::path good = dir / "good.txt", bad = dir / "bad.txt";
    std::ofstream(good) << "F10 \"x\" DUMP \"" << (dir / "d.txt").string() << "\"\n";
    std::ofstream(bad) << "ESC NOPE\n";
    const std::string exe = TAVRO_EXE;
    auto status = [&](const fs::path& script) {
        // The single quotes keep paths with blanks whole in the shell, and the error output goes
        // to a file so that Read can fetch it afterwards.
        std::string cmd = "'" + exe + "' --script '" + script.string() + "' 2>'" +
                          (dir / "err.txt").string() + "'";
        int st = std::system(cmd.c_str());
        // system returns a wait status and not the exit code. A shell that was killed or could not
        // start gives -1, which matches neither expected value.
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    };
    EXPECT_EQ(status(good), 0);
    std::istringstream dump(Read("d.txt"));
    int lines = 0;
    for (std::string line; std::getline(dump, line); ++lines) EXPECT_EQ(Cells(line), 80u);
    EXPECT_EQ(lines, 25);
    EXPECT_EQ(status(bad), 2);
    EXPECT_NE(Read("err.txt").find("unknown token \"NOPE\""), std::string::npos) << Read("err.txt");
}

}  // namespace
}  // namespace tavro
