// tavro --batch with --coverage, --profile and --vcd through the real
// executable, on SDCC and as31 programs with known answers.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/disk_files.h"
#include "e2e/vcd_reader.h"

namespace {

namespace fs = std::filesystem;
using tavro::e2e::Read_file;
using tavro::e2e::Read_vcd;
using tavro::e2e::Vcd_file;

std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string Program(const std::string& name) {
    return std::string(TAVRO_SOURCE_DIR) + "/tests/e2e/programs/" + name;
}

// The number of the first line of a source file that holds text.
int Line_of(const std::string& path, const std::string& text) {
    std::istringstream in(Read_file(path));
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        if (line.find(text) != std::string::npos) return n;
    }
    return 0;
}

// The lines of the records whose SF ends with file (the SF lines left out).
std::vector<std::string> Record_lines(const std::string& lcov, const std::string& file) {
    std::vector<std::string> lines;
    std::istringstream in(lcov);
    std::string line;
    bool in_file = false;
    while (std::getline(in, line)) {
        if (line.rfind("SF:", 0) == 0) {
            in_file = line.size() >= file.size() && line.compare(line.size() - file.size(), file.size(), file) == 0;
        } else if (in_file) {
            lines.push_back(line);
        }
    }
    return lines;
}

// DA counts of the record whose SF ends with file.
std::map<int, std::uint64_t> Line_counts(const std::string& lcov, const std::string& file) {
    std::map<int, std::uint64_t> counts;
    for (const std::string& line : Record_lines(lcov, file)) {
        if (line.rfind("DA:", 0) == 0) {
            const std::size_t comma = line.find(',');
            counts[std::stoi(line.substr(3, comma - 3))] = std::stoull(line.substr(comma + 1));
        }
    }
    return counts;
}

struct Profile_row {
    std::uint64_t own = 0, total = 0, calls = 0, instructions = 0;
};

struct Profile {
    std::map<std::string, Profile_row> rows;
    std::uint64_t total_cycles = 0, total_instructions = 0, own_sum = 0;
    std::vector<std::uint64_t> own_order;
};

// Rows "own own% total calls instructions name", then "cycles 100.00 instructions total".
Profile Read_profile(const std::string& text) {
    Profile p;
    std::istringstream in(text);
    std::string line;
    for (int heads = 0; heads < 3; ++heads) std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::vector<std::string> words;
        for (std::string w; f >> w;) words.push_back(w);
        if (words.size() == 4 && words[3] == "total") {
            p.total_cycles = std::stoull(words[0]);
            p.total_instructions = std::stoull(words[2]);
            continue;
        }
        if (words.size() < 6) continue;
        Profile_row row{std::stoull(words[0]), std::stoull(words[2]), std::stoull(words[3]),
                        std::stoull(words[4])};
        std::string name = words[5];
        for (std::size_t i = 6; i < words.size(); ++i) name += " " + words[i];
        p.rows[name] = row;
        p.own_sum += row.own;
        p.own_order.push_back(row.own);
    }
    return p;
}

std::uint64_t Dump_cycles(const std::string& dump) {
    const std::size_t at = dump.find("CYCLES=");
    return at == std::string::npos ? 0 : std::stoull(dump.substr(at + 7));
}

unsigned Dump_iram(const std::string& dump, unsigned address) {
    char head[16];
    std::snprintf(head, sizeof head, "IRAM %02X:", address & 0xF0);
    const std::size_t at = dump.find(head);
    if (at == std::string::npos) return 0x100;
    return static_cast<unsigned>(std::stoul(dump.substr(at + 9 + 3 * (address & 0x0F), 2), nullptr, 16));
}

struct Outcome {
    int status = -1;
    std::string out, err, lcov, profile, vcd;
};

class Record_test : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tavro_record_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    // One batch run writing all three files into the test's directory.
    Outcome Record(const std::string& hex, const std::vector<std::string>& args) {
        std::vector<std::string> all = {"--dump", "--coverage", (dir / "cov.info").string(),
                                        "--profile", (dir / "profile.txt").string(),
                                        "--vcd", (dir / "wave.vcd").string()};
        all.insert(all.end(), args.begin(), args.end());
        return Run(Quote(TAVRO_EXE) + " --batch " + Quote(hex), all);
    }
    Outcome Run(std::string cmd, const std::vector<std::string>& args) {
        for (const std::string& a : args) cmd.append(" ").append(Quote(a));
        cmd.append(" >").append(Quote((dir / "out").string()));
        cmd.append(" 2>").append(Quote((dir / "err").string()));
        Outcome o;
        const int raw = std::system(cmd.c_str());
        o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        o.out = Read_file(dir / "out");
        o.err = Read_file(dir / "err");
        o.lcov = Read_file(dir / "cov.info");
        o.profile = Read_file(dir / "profile.txt");
        o.vcd = Read_file(dir / "wave.vcd");
        return o;
    }

    fs::path dir;
};

// ---- coverage: source lines executed a known number of times ----

struct Coverage_row {
    const char* name;
    const char* program;  // base name in tests/e2e/programs
    const char* source;   // the file the lines are in
    std::vector<std::string> stop;
    const char* line_text;
    std::uint64_t count;
};

class Coverage_lines : public Record_test, public ::testing::WithParamInterface<Coverage_row> {};

TEST_P(Coverage_lines, CountIsTheTimesTheLineRan) {
    const Coverage_row& row = GetParam();
    const Outcome o = Record(Program(std::string(row.program) + ".hex"), row.stop);
    ASSERT_TRUE(o.status == 0 || o.status == 1) << o.err;
    const int line = Line_of(Program(row.source), row.line_text);
    ASSERT_NE(line, 0) << row.line_text;
    const auto counts = Line_counts(o.lcov, std::string("/") + row.source);
    ASSERT_TRUE(counts.count(line)) << o.lcov;
    EXPECT_EQ(counts.at(line), row.count);
}

const std::vector<std::string> C_stop = {"--max-cycles", "3000"};
const std::vector<std::string> Toggle_stop = {"--stop-at", "80"};
const std::vector<std::string> Isr_stop = {"--stop-at", "100"};

INSTANTIATE_TEST_SUITE_P(
    Programs, Coverage_lines,
    ::testing::Values(
        Coverage_row{"CLoopHeader", "record_c", "record_c.c", C_stop, "for (i = 0; i < 7; i++)", 7},
        Coverage_row{"CLoopBody", "record_c", "record_c.c", C_stop, "        bump();", 7},
        Coverage_row{"CFunctionBody", "record_c", "record_c.c", C_stop, "hits++;", 7},
        Coverage_row{"CStraightLine", "record_c", "record_c.c", C_stop, "P2 = hits;", 1},
        Coverage_row{"CNeverExecuted", "record_c", "record_c.c", C_stop, "P1 = 0;", 0},
        Coverage_row{"AsmOuterLoop", "record_toggle", "record_toggle.asm", Toggle_stop, "cpl     p1.0", 10},
        Coverage_row{"AsmInnerLoop", "record_toggle", "record_toggle.asm", Toggle_stop, "dly:    djnz", 90},
        Coverage_row{"AsmStopNotExecuted", "record_toggle", "record_toggle.asm", Toggle_stop, "done:   sjmp", 0},
        Coverage_row{"AsmCalledSix", "record_isr", "record_isr.asm", Isr_stop, "work:   mov", 6}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Record_test, CoverageByAddressWithoutSourceFiles) {
    // The HEX alone: the lines are addresses + 1 of the file "CODE".
    fs::copy_file(Program("record_toggle.hex"), dir / "alone.hex");
    const Outcome o = Record((dir / "alone.hex").string(), Toggle_stop);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.lcov.find("SF:CODE\n"), std::string::npos) << o.lcov;
    const auto counts = Line_counts(o.lcov, "CODE");
    EXPECT_EQ(counts.at(0x0002 + 1), 10u);  // CPL P1.0
    EXPECT_EQ(counts.at(0x0006 + 1), 90u);  // DJNZ R7
    EXPECT_FALSE(counts.count(0x0080 + 1)); // stopped before DONE
}

TEST_F(Record_test, GenhtmlRendersTheCLines) {
    if (std::system("command -v genhtml >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "genhtml (lcov) is not installed";
    }
    const Outcome o = Record(Program("record_c.hex"), C_stop);
    ASSERT_EQ(o.status, 1) << o.err;
    const std::string cmd = "genhtml --quiet -o " + Quote((dir / "html").string()) + " " +
                            Quote((dir / "cov.info").string()) + " >" + Quote((dir / "gen").string()) +
                            " 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << Read_file(dir / "gen");
    // The page of the C file shows its lines with their counts.
    std::string page;
    for (const auto& e : fs::recursive_directory_iterator(dir / "html")) {
        if (e.path().filename() == "record_c.c.gcov.html") page = Read_file(e.path());
    }
    ASSERT_FALSE(page.empty());
    EXPECT_NE(page.find("bump();"), std::string::npos);
    EXPECT_NE(page.find("lineNoCov"), std::string::npos);  // the line never run
}

// ---- profile ----

struct Profile_expectation {
    const char* name;
    const char* program;
    std::vector<std::string> stop;
    const char* function;
    std::uint64_t calls, instructions, own, total;
};

class Profile_functions : public Record_test,
                          public ::testing::WithParamInterface<Profile_expectation> {};

TEST_P(Profile_functions, KnownCallsAndCycles) {
    const Profile_expectation& row = GetParam();
    const Outcome o = Record(Program(std::string(row.program) + ".hex"), row.stop);
    ASSERT_TRUE(o.status == 0 || o.status == 1) << o.err;
    const Profile p = Read_profile(o.profile);
    ASSERT_TRUE(p.rows.count(row.function)) << o.profile;
    const Profile_row& f = p.rows.at(row.function);
    EXPECT_EQ(f.calls, row.calls);
    EXPECT_EQ(f.instructions, row.instructions);
    EXPECT_EQ(f.own, row.own);
    EXPECT_EQ(f.total, row.total);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, Profile_functions,
    ::testing::Values(
        // MOV A,dir; INC A; MOV dir,A; RET: 4 instructions, 5 cycles a call.
        Profile_expectation{"CStaticFunction", "record_c", C_stop, "_bump", 7, 28, 35, 35},
        // MOV R7,#200; DJNZ x 200; RET: 202 instructions, 403 cycles a call;
        // the interrupts taken meanwhile count for their handlers.
        Profile_expectation{"AsmCalledRoutine", "record_isr", Isr_stop, "work", 6, 1212, 2418, 2418},
        // INC dir; RETI (3 cycles) and the entry's 2 cycles, twelve times.
        Profile_expectation{"NamedHandler", "record_isr", Isr_stop, "t0_isr", 12, 24, 60, 60}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Record_test, ProfileTotalsEqualTheDumpCycles) {
    for (const auto& [program, stop] :
         std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"record_c", C_stop}, {"record_isr", Isr_stop}, {"record_toggle", Toggle_stop}}) {
        SCOPED_TRACE(program);
        const Outcome o = Record(Program(program + ".hex"), stop);
        ASSERT_TRUE(o.status == 0 || o.status == 1) << o.err;
        const Profile p = Read_profile(o.profile);
        const std::uint64_t cycles = Dump_cycles(o.out);
        ASSERT_GT(cycles, 0u);
        EXPECT_EQ(p.total_cycles, cycles);
        EXPECT_EQ(p.own_sum, cycles);
        EXPECT_TRUE(std::is_sorted(p.own_order.rbegin(), p.own_order.rend())) << o.profile;
        std::uint64_t instructions = 0;
        for (const auto& [name, row] : p.rows) {
            instructions += row.instructions;
            EXPECT_LE(row.own, row.total) << name;
        }
        EXPECT_EQ(instructions, p.total_instructions);
    }
}

TEST_F(Record_test, InterruptHandlersAreTheirOwnEntries) {
    const Outcome o = Record(Program("record_isr.hex"), Isr_stop);
    ASSERT_EQ(o.status, 0) << o.err;
    const Profile p = Read_profile(o.profile);
    // The handlers count their entries in 30h and 31h; the one at 001B has no label.
    EXPECT_EQ(p.rows.at("t0_isr").calls, Dump_iram(o.out, 0x30));
    ASSERT_TRUE(p.rows.count("(interrupt 001B)")) << o.profile;
    EXPECT_EQ(p.rows.at("(interrupt 001B)").calls, Dump_iram(o.out, 0x31));
    // The main program's cycles with callees leave the interrupts out.
    const Profile_row& reset = p.rows.at("reset");
    EXPECT_EQ(reset.total, p.total_cycles - p.rows.at("t0_isr").own - p.rows.at("(interrupt 001B)").own);
}

// ---- calls: through pointers, by printf, into polling loops ----

// FN and FNDA records of the record whose SF ends with file: name -> line, name -> count.
struct Function_records {
    std::map<std::string, int> lines;
    std::map<std::string, std::uint64_t> calls;
};
Function_records Functions_of(const std::string& lcov, const std::string& file) {
    Function_records r;
    for (const std::string& line : Record_lines(lcov, file)) {
        if (line.rfind("FN:", 0) == 0) {
            const std::size_t comma = line.find(',');
            r.lines[line.substr(comma + 1)] = std::stoi(line.substr(3, comma - 3));
        } else if (line.rfind("FNDA:", 0) == 0) {
            const std::size_t comma = line.find(',');
            r.calls[line.substr(comma + 1)] = std::stoull(line.substr(5, comma - 5));
        }
    }
    return r;
}

// record_calls.c reads "aaalqla": list three times, add, quit, add, list.
class Record_calls : public Record_test {
protected:
    Outcome Run_commands(const std::vector<std::string>& extra = {}) {
        std::ofstream(dir / "in") << "aaalqla";
        std::vector<std::string> args = {"--serial-in", (dir / "in").string(), "--stop-at", "_finished"};
        args.insert(args.end(), extra.begin(), extra.end());
        return Record(Program("record_calls.hex"), args);
    }
};

TEST_F(Record_calls, ProfileCountsEachCallOnce) {
    const Outcome o = Run_commands();
    ASSERT_EQ(o.status, 0) << o.err;
    const Profile p = Read_profile(o.profile);
    struct Expected {
        const char* function;
        std::uint64_t calls;
    };
    // Entered at their first address by the RET of __sdcc_call_dptr after
    // run_command's call; printf's helpers inside its range and getchar's
    // loop back to its first instruction are no calls; main is entered once,
    // by the startup code's jump. putchar sends the 41 characters.
    for (const Expected& e : {Expected{"_cmd_list", 4}, Expected{"_cmd_add", 2}, Expected{"_cmd_quit", 1},
                              Expected{"_bump", 2}, Expected{"_run_command", 7}, Expected{"__sdcc_call_dptr", 7},
                              Expected{"_printf", 7}, Expected{"_getchar", 7}, Expected{"_putchar", 41},
                              Expected{"_main", 1}, Expected{"_finished", 1}}) {
        ASSERT_TRUE(p.rows.count(e.function)) << e.function << "\n" << o.profile;
        EXPECT_EQ(p.rows.at(e.function).calls, e.calls) << e.function;
    }
    EXPECT_EQ(p.total_cycles, Dump_cycles(o.out));
}

TEST_F(Record_calls, CoverageHasEveryFunctionWithItsCalls) {
    for (const bool with_profile : {true, false}) {
        SCOPED_TRACE(with_profile ? "with the profile" : "coverage alone");
        std::string alone = Quote(TAVRO_EXE);
        alone.append(" --batch ").append(Quote(Program("record_calls.hex")));
        const Outcome o = with_profile ? Run_commands()
                                       : Run(alone, {"--coverage", (dir / "cov.info").string(), "--serial-in",
                                                     (dir / "in").string(), "--stop-at", "_finished"});
        ASSERT_EQ(o.status, 0) << o.err;
        const Function_records f = Functions_of(o.lcov, "/record_calls.c");
        const std::string source = Program("record_calls.c");
        struct Expected {
            const char* name;
            const char* line_text;
            std::uint64_t calls;
        };
        for (const Expected& e : {Expected{"timer0_isr", "void timer0_isr(void)", 0},
                                  Expected{"putchar", "int putchar(int c)", 41},
                                  Expected{"getchar", "int getchar(void)", 7},
                                  Expected{"bump", "static void bump(void)", 2},
                                  Expected{"cmd_add", "static void cmd_add(void)", 2},
                                  Expected{"cmd_list", "static void cmd_list(void)", 4},
                                  Expected{"cmd_quit", "static void cmd_quit(void)", 1},
                                  Expected{"run_command", "static void run_command(", 7},
                                  Expected{"finished", "void finished(void)", 1},
                                  Expected{"main", "void main(void)", 1}}) {
            ASSERT_TRUE(f.lines.count(e.name)) << e.name << "\n" << o.lcov;
            EXPECT_EQ(f.lines.at(e.name), Line_of(source, e.line_text)) << e.name;
            ASSERT_TRUE(f.calls.count(e.name)) << e.name;
            if (e.calls != 0) {
                EXPECT_EQ(f.calls.at(e.name), e.calls) << e.name;
            }
        }
        // The timer's entries, as many as the profile's.
        EXPECT_GT(f.calls.at("timer0_isr"), 0u);
        if (with_profile) {
            EXPECT_EQ(f.calls.at("timer0_isr"), Read_profile(o.profile).rows.at("_timer0_isr").calls);
        }
        // A one-line function's line counts its whole code: bump ran twice.
        EXPECT_EQ(Line_counts(o.lcov, "/record_calls.c").at(Line_of(source, "static void bump(void)")), 2u);
    }
}

// Among an as31 listing's labels only the called ones are functions: the
// loop labels (again, wdly) and the jump targets (start, done) are none.
TEST_F(Record_test, ListingFunctionsAreTheCalledLabels) {
    const Outcome o = Record(Program("record_isr.hex"), Isr_stop);
    ASSERT_EQ(o.status, 0) << o.err;
    const Function_records f = Functions_of(o.lcov, "/record_isr.asm");
    const std::map<std::string, std::uint64_t> expected = {{"t0_isr", 12}, {"work", 6}};
    EXPECT_EQ(f.calls, expected) << o.lcov;
    EXPECT_EQ(f.lines.at("work"), Line_of(Program("record_isr.asm"), "work:   mov"));
}

// ---- waveform ----

TEST_F(Record_test, PortToggleHasItsPeriod) {
    const Outcome o = Record(Program("record_toggle.hex"), Toggle_stop);
    ASSERT_EQ(o.status, 0) << o.err;
    const Vcd_file v = Read_vcd(o.vcd);
    ASSERT_TRUE(v.ok) << v.error;
    EXPECT_EQ(v.timescale, "1 us");
    const auto edges = v.wires.at("P1").Edges();
    ASSERT_EQ(edges.size(), 10u);
    for (std::size_t i = 1; i < edges.size(); ++i) EXPECT_EQ(edges[i] - edges[i - 1], 24u) << i;
    EXPECT_EQ(v.wires.at("P1").At(edges[0]), 0xFEu);
    EXPECT_EQ(v.wires.at("P1").At(edges[1]), 0xFFu);
    EXPECT_EQ(v.last_time, Dump_cycles(o.out));
    EXPECT_TRUE(v.wires.at("P0").Edges().empty());
}

TEST_F(Record_test, SerialFrameBitsAtTheBaudRate) {
    // Timer 1 reloads FD: an overflow every 3 cycles, 32 overflows a bit
    // (SMOD 0), so each bit lasts 96 machine cycles.
    const Outcome o = Record(Program("record_c.hex"), C_stop);
    ASSERT_EQ(o.status, 1) << o.err;
    const Vcd_file v = Read_vcd(o.vcd);
    ASSERT_TRUE(v.ok) << v.error;
    const auto& txd = v.wires.at("TxD");
    const auto edges = txd.Edges();
    ASSERT_GE(edges.size(), 2u);
    const std::uint64_t start = edges[0];
    EXPECT_EQ(txd.At(start), 0u);  // the start bit
    const std::uint64_t d0 = edges[1];
    EXPECT_LE(d0 - start, 96u);  // the start bit began at the write of SBUF
    EXPECT_GT(d0 - start, 90u);
    // 0x55, LSB first, then the stop bit: every bit at d0 + 96 k.
    const unsigned frame[9] = {1, 0, 1, 0, 1, 0, 1, 0, 1};
    for (unsigned k = 0; k < 9; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(txd.At(d0 + 96 * k), frame[k]);
        EXPECT_EQ(txd.At(d0 + 96 * k + 95), frame[k]);
    }
    ASSERT_EQ(edges.size(), 10u);  // alternating bits: an edge at each boundary
    for (unsigned k = 1; k < 9; ++k) EXPECT_EQ(edges[1 + k], d0 + 96 * k);
    // P3.1 follows the line; TI rises as the stop bit ends.
    EXPECT_EQ(v.wires.at("P3").At(start) & 0x02, 0u);
    const auto ti = v.wires.at("TI").Edges();
    ASSERT_FALSE(ti.empty());
    EXPECT_EQ(ti[0], d0 + 96 * 9);
}

TEST_F(Record_test, ReceivedFrameBitsAtTheBaudRate) {
    // The echo program: timer 1 reloads FE with SMOD 1, 16 overflows of 2
    // cycles a bit, so 32 machine cycles; "U" comes in from --serial-in.
    {
        std::ofstream in(dir / "in.txt", std::ios::binary);
        in << 'U';
    }
    const Outcome o = Record(Program("serial_echo.hex"),
                             {"--serial-in", (dir / "in.txt").string(), "--max-cycles", "1000"});
    ASSERT_EQ(o.status, 1) << o.err;
    const Vcd_file v = Read_vcd(o.vcd);
    ASSERT_TRUE(v.ok) << v.error;
    const auto& rxd = v.wires.at("RxD");
    const auto edges = rxd.Edges();
    ASSERT_EQ(edges.size(), 10u) << o.vcd;  // 0x55 alternates: an edge at every boundary
    EXPECT_EQ(rxd.At(edges[0]), 0u);        // the start bit
    EXPECT_LE(edges[1] - edges[0], 32u);
    for (unsigned k = 2; k < 10; ++k) EXPECT_EQ(edges[k] - edges[k - 1], 32u) << k;
    const auto ri = v.wires.at("RI").Edges();
    ASSERT_FALSE(ri.empty());
    EXPECT_EQ(ri[0], edges[9] + 32);  // RI as the stop bit ends
    EXPECT_EQ(v.wires.at("P3").At(edges[0]) & 0x01, 0u);
}

TEST_F(Record_test, InterruptLevelFollowsEntriesAndReturns) {
    const Outcome o = Record(Program("record_isr.hex"), Isr_stop);
    ASSERT_EQ(o.status, 0) << o.err;
    const Vcd_file v = Read_vcd(o.vcd);
    ASSERT_TRUE(v.ok) << v.error;
    const auto& level = v.wires.at("level");
    unsigned entries = 0;
    for (const auto& c : level.changes) entries += c.value == 1;
    EXPECT_EQ(entries, Dump_iram(o.out, 0x30) + Dump_iram(o.out, 0x31));
    EXPECT_EQ(level.changes.back().value, 0u);
    // Timer 0 overflows every 200 cycles: TF0 rises 200 cycles apart.
    std::vector<std::uint64_t> rises;
    for (const auto& c : v.wires.at("TF0").changes) {
        if (c.value == 1) rises.push_back(c.time);
    }
    ASSERT_GE(rises.size(), 3u);
    for (std::size_t i = 2; i < rises.size(); ++i) EXPECT_NEAR(double(rises[i] - rises[i - 1]), 200.0, 4.0);
}

struct Timescale_row {
    const char* name;
    const char* mhz;
    const char* timescale;
    long double steps_per_cycle;  // of the timescale; not whole: rounded per cycle
};

void PrintTo(const Timescale_row& row, std::ostream* os) { *os << row.name; }

// IEEE 1364 allows 1, 10 or 100 of s, ms, us, ns, ps or fs and nothing else.
bool Legal_timescale(const std::string& t) {
    std::istringstream in(t);
    std::string number, unit;
    in >> number >> unit;
    const bool number_ok = number == "1" || number == "10" || number == "100";
    const bool unit_ok = unit == "s" || unit == "ms" || unit == "us" || unit == "ns" || unit == "ps" || unit == "fs";
    return number_ok && unit_ok && in.eof();
}

class Vcd_timescale : public Record_test, public ::testing::WithParamInterface<Timescale_row> {};

TEST_P(Vcd_timescale, LegalAndEachCycleAtItsExactTime) {
    const Timescale_row& row = GetParam();
    const Outcome o = Record(Program("record_toggle.hex"), {"--freq", row.mhz, "--stop-at", "80"});
    ASSERT_EQ(o.status, 0) << o.err;
    const Vcd_file v = Read_vcd(o.vcd);
    ASSERT_TRUE(v.ok) << v.error;
    EXPECT_TRUE(Legal_timescale(v.timescale)) << v.timescale;
    EXPECT_EQ(v.timescale, row.timescale);
    const auto at = [&](std::uint64_t cycle) {
        return static_cast<std::uint64_t>(std::llroundl(static_cast<long double>(cycle) * row.steps_per_cycle));
    };
    EXPECT_EQ(v.last_time, at(Dump_cycles(o.out)));
    // Every edge sits on a machine cycle's own rounded time, 24 cycles apart:
    // an error added up cycle by cycle would drift off them.
    const auto edges = v.wires.at("P1").Edges();
    ASSERT_EQ(edges.size(), 10u);
    std::uint64_t previous = 0;
    for (std::size_t i = 0; i < edges.size(); ++i) {
        SCOPED_TRACE(i);
        const auto cycle = static_cast<std::uint64_t>(std::llroundl(edges[i] / row.steps_per_cycle));
        EXPECT_EQ(edges[i], at(cycle));
        if (i > 0) {
            EXPECT_EQ(cycle - previous, 24u);
        }
        previous = cycle;
    }
    EXPECT_NE(o.vcd.find("One machine cycle"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Crystals, Vcd_timescale,
                         ::testing::Values(Timescale_row{"Mhz12", "12", "1 us", 1},
                                           Timescale_row{"Mhz1_2", "1.2", "10 us", 1},
                                           Timescale_row{"Mhz24", "24", "100 ns", 5},
                                           Timescale_row{"Mhz40", "40", "100 ns", 3},
                                           Timescale_row{"Mhz11_0592", "11.0592", "1 ps", 12e6L / 11.0592L},
                                           Timescale_row{"Mhz33", "33", "1 ps", 12e6L / 33}),
                         [](const auto& info) { return std::string(info.param.name); });

// A waveform tool's own reader: the converter to its compressed format and
// back keeps the timescale and every change (it silently takes a timescale
// it does not know for another one).
class Vcd_consumer : public Record_test, public ::testing::WithParamInterface<const char*> {};

TEST_P(Vcd_consumer, RoundTripKeepsTimescaleAndChanges) {
    if (std::system("command -v vcd2fst >/dev/null 2>&1 && command -v fst2vcd >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "vcd2fst and fst2vcd (gtkwave) are not installed";
    }
    const Outcome o = Record(Program("record_c.hex"), {"--freq", GetParam(), "--max-cycles", "3000"});
    ASSERT_EQ(o.status, 1) << o.err;
    const std::string wave = (dir / "wave.vcd").string(), fst = (dir / "wave.fst").string(),
                      back = (dir / "back.vcd").string();
    const std::string cmd = "vcd2fst " + Quote(wave) + " " + Quote(fst) + " >/dev/null 2>&1 && fst2vcd " +
                            Quote(fst) + " >" + Quote(back) + " 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    const Vcd_file mine = Read_vcd(o.vcd);
    const Vcd_file theirs = Read_vcd(Read_file(back));
    ASSERT_TRUE(mine.ok) << mine.error;
    ASSERT_TRUE(theirs.ok) << theirs.error;
    std::string unspaced = mine.timescale;
    unspaced.erase(std::remove(unspaced.begin(), unspaced.end(), ' '), unspaced.end());
    EXPECT_EQ(theirs.timescale, unspaced);
    ASSERT_EQ(theirs.wires.size(), mine.wires.size());
    for (const auto& [name, wire] : mine.wires) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(theirs.wires.count(name));
        const auto& other = theirs.wires.at(name).changes;
        ASSERT_EQ(other.size(), wire.changes.size());
        for (std::size_t i = 0; i < other.size(); ++i) {
            EXPECT_EQ(other[i].time, wire.changes[i].time) << i;
            EXPECT_EQ(other[i].value, wire.changes[i].value) << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Crystals, Vcd_consumer, ::testing::Values("12", "24", "11.0592"),
                         [](const auto& info) {
                             std::string n = std::string("Mhz") + info.param;
                             for (char& c : n) c = c == '.' ? '_' : c;
                             return n;
                         });

// ---- failures ----

TEST_F(Record_test, UnwritableFileIsAnErrorAndNothingElseIsLeft) {
    const std::string missing = (dir / "no" / "such" / "wave.vcd").string();
    Outcome o = Run(Quote(TAVRO_EXE) + " --batch " + Quote(Program("record_toggle.hex")) + " --vcd " +
                        Quote(missing),
                    Toggle_stop);
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find("wave.vcd"), std::string::npos) << o.err;
    o = Run(Quote(TAVRO_EXE) + " --batch " + Quote(Program("record_toggle.hex")) + " --coverage " +
                Quote((dir / "no" / "cov.info").string()),
            Toggle_stop);
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find("cov.info"), std::string::npos) << o.err;
    EXPECT_EQ(tavro::e2e::Names_in(dir), (std::set<std::string>{"out", "err"}));
}

// A pipe or a device (/dev/null) named as the file gets the output in place
// and stays what it was: a rename would put a plain file there.
TEST_F(Record_test, PipesGetTheFilesInPlaceAndStayPipes) {
    const Outcome plain = Record(Program("record_toggle.hex"), Toggle_stop);
    ASSERT_EQ(plain.status, 0) << plain.err;
    std::string cmd;
    std::vector<std::string> args = {"--dump"};
    for (const char* name : {"coverage", "profile", "vcd"}) {
        const std::string fifo = (dir / (std::string(name) + ".fifo")).string();
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        // Bounded, so that a run that never opens its pipe cannot hang the test.
        cmd += "timeout 60 cat " + Quote(fifo) + " >" + Quote(fifo + ".got") + " & ";
        args.push_back(std::string("--").append(name));
        args.push_back(fifo);
    }
    args.insert(args.end(), Toggle_stop.begin(), Toggle_stop.end());
    cmd += Quote(TAVRO_EXE) + " --batch " + Quote(Program("record_toggle.hex"));
    for (const std::string& a : args) cmd.append(" ").append(Quote(a));
    cmd += " >" + Quote((dir / "out").string()) + " 2>" + Quote((dir / "err").string());
    cmd += "; status=$?; wait; exit $status";
    const int raw = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 0) << Read_file(dir / "err");
    for (const char* name : {"coverage", "profile", "vcd"}) {
        EXPECT_TRUE(fs::is_fifo(dir / (std::string(name) + ".fifo"))) << name;
    }
    EXPECT_EQ(Read_file(dir / "coverage.fifo.got"), plain.lcov);
    EXPECT_EQ(Read_file(dir / "profile.fifo.got"), plain.profile);
    EXPECT_EQ(Read_file(dir / "vcd.fifo.got"), plain.vcd);
    EXPECT_EQ(Read_file(dir / "out"), plain.out);
}

TEST_F(Record_test, OptionWithoutNameIsAUsageError) {
    for (const char* option : {"--coverage", "--profile", "--vcd"}) {
        const Outcome o = Run(Quote(TAVRO_EXE) + " --batch " + Quote(Program("record_toggle.hex")) + " " + option, {});
        EXPECT_EQ(o.status, 2) << option;
        EXPECT_NE(o.err.find(option), std::string::npos) << o.err;
    }
}

}  // namespace
