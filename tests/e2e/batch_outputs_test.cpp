// Where tavro --batch puts its outputs: through symbolic links onto the files
// they name, never onto the program or another output, into places checked
// before the run, and without a work file left behind when a signal ends it.
// The program loops for ever after its toggles unless --stop-at 80 ends it,
// so a check made only after the run is caught by the deadline.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "e2e/disk_files.h"

namespace tavro {
namespace {

namespace fs = std::filesystem;
using e2e::Read_file;

constexpr int Deadline_seconds = 20;

struct Run_result {
    int status = -1;  // exit status, 128 + signal when killed
    std::string err;
};

// Starts tavro in dir with args, standard output appended to dir/stdout (or
// written from its start), standard error into dir/stderr; SIGALRM ends it
// after the deadline.
pid_t Start(const fs::path& dir, const std::vector<std::string>& args, bool append = true) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(121);
        const int in = open("/dev/null", O_RDONLY);
        const int out = open("stdout", O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC), 0644);
        const int err = open("stderr", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0) _exit(120);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        // The test runner may have left these ignored or blocked.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGALRM}) signal(sig, SIG_DFL);
        alarm(Deadline_seconds);
        std::vector<char*> argv{const_cast<char*>(TAVRO_EXE), const_cast<char*>("--batch")};
        std::vector<std::string> copies = args;
        for (std::string& a : copies) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(TAVRO_EXE, argv.data());
        _exit(123);
    }
    return pid;
}

Run_result Wait(const fs::path& dir, pid_t pid) {
    int status = 0;
    Run_result r;
    if (pid > 0 && waitpid(pid, &status, 0) == pid) {
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
    }
    r.err = Read_file(dir / "stderr");
    return r;
}

class Batch_outputs : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tavro_outputs_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        const fs::path programs = fs::path(TAVRO_SOURCE_DIR) / "tests" / "e2e" / "programs";
        for (const char* name : {"record_toggle.hex", "record_toggle.lst", "record_toggle.asm"})
            fs::copy_file(programs / name, dir / name);
        fs::create_directories(dir / "links");
        fs::create_directories(dir / "other");
        std::ofstream(dir / "stdout").flush();
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    Run_result Run(const std::vector<std::string>& args) {
        std::vector<std::string> all = {"record_toggle.hex"};
        all.insert(all.end(), args.begin(), args.end());
        return Wait(dir, Start(dir, all));
    }

    // Every entry below dir, links as their text, files as their content.
    std::map<std::string, std::string> Entries() const {
        std::map<std::string, std::string> entries;
        for (const auto& e : fs::recursive_directory_iterator(dir)) {
            const std::string name = e.path().lexically_relative(dir).string();
            if (name == "stderr") continue;
            if (e.is_symlink()) entries[name] = "-> " + fs::read_symlink(e.path()).string();
            else if (e.is_regular_file()) entries[name] = Read_file(e.path());
            else entries[name] = "<directory>";
        }
        return entries;
    }

    fs::path dir;
};

// A run with the three outputs into plain files, for what they hold.
struct Plain_outputs {
    std::string lcov, profile, vcd;
};

// ---- symbolic links ----

// The link stays, the file it names gets the output; a link to the
// descriptor of standard output (and /dev/fd/1) is that descriptor: the
// profile goes after what standard output held, in the same file.
TEST_F(Batch_outputs, OutputsGoThroughLinksAndTheLinksStay) {
    ASSERT_EQ(Run({"--stop-at", "80", "--coverage", "c.info", "--profile", "p.txt", "--vcd", "w.vcd"}).status, 0);
    const Plain_outputs plain{Read_file(dir / "c.info"), Read_file(dir / "p.txt"), Read_file(dir / "w.vcd")};
    ASSERT_FALSE(plain.lcov.empty());
    for (const char* name : {"c.info", "p.txt", "w.vcd"}) fs::remove(dir / name);

    std::ofstream(dir / "other" / "c.info") << "old coverage\n";
    fs::create_symlink("../other/c.info", dir / "links" / "c.info");
    fs::create_symlink(dir / "other" / "w.vcd", dir / "links" / "w.vcd");  // absolute, dangling
    fs::create_symlink("/proc/self/fd/1", dir / "links" / "out");
    std::ofstream(dir / "stdout") << "before\n";
    const Run_result r = Run({"--stop-at", "80", "--coverage", "links/c.info", "--profile", "links/out",
                              "--vcd", "links/w.vcd"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Read_file(dir / "other" / "c.info"), plain.lcov);
    EXPECT_EQ(Read_file(dir / "other" / "w.vcd"), plain.vcd);
    EXPECT_EQ(Read_file(dir / "stdout"), "before\n" + plain.profile);
    for (const char* name : {"c.info", "w.vcd", "out"}) EXPECT_TRUE(fs::is_symlink(dir / "links" / name)) << name;
    EXPECT_EQ(e2e::Names_in(dir / "links"), (std::set<std::string>{"c.info", "out", "w.vcd"}));
    EXPECT_EQ(e2e::Names_in(dir / "other"), (std::set<std::string>{"c.info", "w.vcd"}));

    ASSERT_EQ(Run({"--stop-at", "80", "--profile", "/dev/fd/1", "--dump"}).status, 0);
    const std::string out = Read_file(dir / "stdout");
    EXPECT_EQ(out.find(plain.profile, plain.profile.size()), plain.profile.size() + 7) << out;
    EXPECT_NE(out.find("PC=0080"), std::string::npos) << out;

    // All three on one stream: one after the other, the waveform first, as
    // it comes during the run.
    fs::remove(dir / "stdout");
    ASSERT_EQ(Run({"--stop-at", "80", "--coverage", "/dev/fd/1", "--profile", "/dev/fd/1", "--vcd", "/dev/fd/1"})
                  .status,
              0);
    EXPECT_EQ(Read_file(dir / "stdout"), plain.vcd + plain.lcov + plain.profile);
}

// --serial-out /dev/fd/1 is standard output as "-" is: the dump follows the
// serial text instead of writing over it.
TEST_F(Batch_outputs, SerialOutputThroughTheDescriptorOfStandardOutput) {
    fs::copy_file(fs::path(TAVRO_SOURCE_DIR) / "tests" / "e2e" / "programs" / "batch_serial.hex",
                  dir / "batch_serial.hex");
    const std::vector<std::string> run = {"batch_serial.hex", "--max-cycles", "20000", "--dump", "--serial-out"};
    std::vector<std::string> args = run;
    args.push_back("-");
    ASSERT_EQ(Wait(dir, Start(dir, args, false)).status, 1);
    const std::string expected = Read_file(dir / "stdout");
    ASSERT_NE(expected.find("\nPC="), std::string::npos) << expected;
    fs::remove(dir / "stdout");
    args = run;
    args.push_back("/dev/fd/1");
    ASSERT_EQ(Wait(dir, Start(dir, args, false)).status, 1);
    EXPECT_EQ(Read_file(dir / "stdout"), expected);
}

// ---- two names for one file ----

struct Clash_row {
    const char* label;
    std::vector<std::string> args;
    const char* first;   // the two named in the message
    const char* second;
};

void PrintTo(const Clash_row& row, std::ostream* os) { *os << row.label; }

class Batch_output_clash : public Batch_outputs, public ::testing::WithParamInterface<Clash_row> {};

// Refused before the run: nothing is written, nothing is replaced.
TEST_P(Batch_output_clash, IsRefusedBeforeTheRunNamingBoth) {
    std::ofstream(dir / "s2") << "serial so far\n";
    std::ofstream(dir / "other" / "old.info") << "old\n";
    fs::create_symlink("../other/old.info", dir / "links" / "old.info");
    const auto before = Entries();
    std::vector<std::string> args = GetParam().args;
    args.insert(args.end(), {"--stop-at", "80"});
    const Run_result r = Run(args);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(GetParam().first), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(GetParam().second), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("name the same file"), std::string::npos) << r.err;
    EXPECT_EQ(Entries(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Batch, Batch_output_clash,
    ::testing::Values(
        Clash_row{"ThreeOutputsOnOneName", {"--coverage", "same", "--profile", "same", "--vcd", "same"},
                  "--coverage same", "--profile same"},
        Clash_row{"SerialOutAndProfile", {"--serial-out", "s2", "--profile", "s2"}, "--serial-out s2",
                  "--profile s2"},
        Clash_row{"CoverageOnTheProgram", {"--coverage", "record_toggle.hex"}, "--batch record_toggle.hex",
                  "--coverage record_toggle.hex"},
        Clash_row{"ProfileOnTheListingItsSymbolsComeFrom", {"--profile", "./record_toggle.lst"},
                  "record_toggle.lst", "--profile ./record_toggle.lst"},
        Clash_row{"SymbolFileNamedOnTheCommandLine",
                  {"--symbols", "record_toggle.lst", "--vcd", "other/../record_toggle.lst"},
                  "--symbols record_toggle.lst", "--vcd other/../record_toggle.lst"},
        Clash_row{"ALinkAndItsFile", {"--vcd", "links/old.info", "--coverage", "other/old.info"},
                  "--coverage other/old.info", "--vcd links/old.info"},
        Clash_row{"SerialInputAndCoverage", {"--serial-in", "s2", "--coverage", "s2"}, "--serial-in s2",
                  "--coverage s2"},
        Clash_row{"StandardOutputInAFileAndAProfileReplacingIt", {"--dump", "--profile", "stdout"},
                  "--profile stdout", "standard output"}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- the outputs' places, before the run ----

struct Place_row {
    const char* label;
    const char* option;
    const char* name;
};

void PrintTo(const Place_row& row, std::ostream* os) { *os << row.label; }

class Batch_output_place : public Batch_outputs, public ::testing::WithParamInterface<Place_row> {};

// The run would never end: only a check before it gives exit status 2.
TEST_P(Batch_output_place, UnwritablePlaceEndsTheRunBeforeItStarts) {
    std::ofstream(dir / "locked") << "old\n";
    fs::permissions(dir / "locked", fs::perms(0444));
    fs::create_directories(dir / "sub");
    fs::create_symlink("../missing/p.txt", dir / "links" / "dangling");
    const auto before = Entries();
    // Nor is another output opened first.
    const Run_result r = Run({"--serial-out", "serial.txt", GetParam().option, GetParam().name});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(GetParam().name), std::string::npos) << r.err;
    EXPECT_EQ(Entries(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Batch, Batch_output_place,
    ::testing::Values(Place_row{"CoverageIntoAMissingDirectory", "--coverage", "missing/c.info"},
                      Place_row{"ProfileIntoAMissingDirectory", "--profile", "missing/deeper/p.txt"},
                      Place_row{"ProfileOnADirectory", "--profile", "sub"},
                      Place_row{"VcdIntoAMissingDirectory", "--vcd", "missing/w.vcd"},
                      Place_row{"CoverageOnAReadOnlyFile", "--coverage", "locked"},
                      Place_row{"ProfileOnALinkIntoAMissingDirectory", "--profile", "links/dangling"}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- signals ----

bool Has_work_file(const fs::path& dir) {
    for (const std::string& name : e2e::Names_in(dir))
        if (name.starts_with(".w.vcd.")) return true;
    return false;
}

// What a CI timeout does to a run that records a waveform: the work file
// goes, the old waveform stays, and the program ends by the signal.
TEST_F(Batch_outputs, TerminatingSignalRemovesTheWorkFileAndKeepsTheOldTarget) {
    std::ofstream(dir / "w.vcd") << "old waveform\n";
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE("signal " + std::to_string(sig));
        const pid_t pid = Start(dir, {"record_toggle.hex", "--vcd", "w.vcd", "--coverage", "c.info"});
        bool started = false;
        for (int i = 0; i < 5000 && !started; ++i) {
            started = Has_work_file(dir);
            if (!started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Well into the run, past the start.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        kill(pid, sig);
        const Run_result r = Wait(dir, pid);
        ASSERT_TRUE(started);
        EXPECT_EQ(r.status, 128 + sig) << r.err;
        EXPECT_EQ(e2e::Names_in(dir),
                  (std::set<std::string>{"links", "other", "record_toggle.asm", "record_toggle.hex",
                                         "record_toggle.lst", "stderr", "stdout", "w.vcd"}));
        EXPECT_EQ(Read_file(dir / "w.vcd"), "old waveform\n");
    }
}

}  // namespace
}  // namespace tavro
