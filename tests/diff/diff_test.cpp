// Differential tests: each program of tests/diff/programs runs in the real
// executable (tavro --batch) and its final state is compared, field by field,
// with the state the independent simulator s51 reached on the same program
// (tests/diff/expected, written by tests/diff/regenerate.py). Fields given as
// "--" there are not compared; the reasons for TAVRO's own values are in the
// head of each expected file.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/disk_files.h"

namespace tavro {
namespace {

namespace fs = std::filesystem;

const fs::path Diff_dir = fs::path(TAVRO_SOURCE_DIR) / "tests" / "diff";

// One row per program; a program left out here is caught by Every_program_has_a_row.
const char* const Program_names[] = {
    "arith",
    "pages",
    "c_arith",
    "c_struct",
    "c_irq",
    "report_stack",
    "report_illegal",
    "report_sfr",
    "report_p0",
    "report_ret",
    "report_xdata",
    "report_code",
    "p0_movx",
    "irq_refused",
    "irq_same_level",
    "irq_order",
    "irq_timer",
    "irq_rate",
    "idle",
    "timers",
    "serial",
    "branches",
    "bits",
    "moves",
    "indirect_high",
    "edges",
    "wrap",
    "logic",
    "t2_modes",
    "t2_irq",
    "iram_8052",
    "t2_serial",
    "report_stack_8052",
    "c_t2_printf",
};

using e2e::Read_file;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

std::string Quote(const std::string& arg) {
    std::string q = "'";
    for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

struct Expected {
    std::vector<std::string> args;
    int exit_status = 0;
    std::string stderr_line;
    std::vector<std::string> notes;  // the head's comments, shown on a mismatch
    std::vector<std::string> dump;
};

Expected Read_expected(const fs::path& path) {
    Expected e;
    for (const std::string& line : Lines(Read_file(path))) {
        if (line.rfind("#", 0) == 0) {
            e.notes.push_back(line);
        } else if (line.rfind("args:", 0) == 0) {
            e.args = Words(line.substr(5));
        } else if (line.rfind("exit:", 0) == 0) {
            e.exit_status = std::stoi(line.substr(5));
        } else if (line.rfind("stderr:", 0) == 0) {
            e.stderr_line = line.size() > 8 ? line.substr(8) : "";
        } else {
            e.dump.push_back(line);
        }
    }
    return e;
}

struct Field {
    std::string name;
    std::string value;
};

// "PC=0123 A=00 ..." gives PC, A, ...; "IRAM 30: 00 11 ..." gives IRAM 30, IRAM 31, ...
std::vector<Field> Fields(const std::vector<std::string>& dump) {
    std::vector<Field> out;
    for (const std::string& line : dump) {
        const std::vector<std::string> w = Words(line);
        if (w.size() >= 2 && w[1].back() == ':') {
            const std::string space = w[0];
            const unsigned long base = std::stoul(w[1].substr(0, w[1].size() - 1), nullptr, 16);
            const int digits = static_cast<int>(w[1].size()) - 1;
            for (std::size_t k = 2; k < w.size(); ++k) {
                std::ostringstream name;
                name << space << ' ' << std::uppercase << std::hex;
                name.width(digits);
                name.fill('0');
                name << base + (k - 2);
                out.push_back({name.str(), w[k]});
            }
        } else {
            for (const std::string& token : w) {
                const std::size_t eq = token.find('=');
                out.push_back({token.substr(0, eq), eq == std::string::npos ? "" : token.substr(eq + 1)});
            }
        }
    }
    return out;
}

// The differences, one line each; empty when every compared field agrees.
std::string Compare(const std::vector<std::string>& expected, const std::vector<std::string>& actual) {
    const std::vector<Field> want = Fields(expected), got = Fields(actual);
    std::ostringstream out;
    const std::size_t n = std::max(want.size(), got.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (i >= want.size()) {
            out << "  unexpected field " << got[i].name << "=" << got[i].value << "\n";
        } else if (i >= got.size()) {
            out << "  missing field " << want[i].name << " (expected " << want[i].value << ")\n";
        } else if (want[i].name != got[i].name) {
            out << "  field " << i << ": expected " << want[i].name << ", got " << got[i].name
                << " (the dump layout differs)\n";
            break;
        } else if (want[i].value != "--" && want[i].value != got[i].value) {
            out << "  " << want[i].name << ": expected " << want[i].value << ", TAVRO "
                << got[i].value << "\n";
        }
    }
    return out.str();
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += "    " + l + "\n";
    return s;
}

class Differential : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tavro-diff-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path dir_;
};

TEST_P(Differential, Final_state_agrees_with_the_reference) {
    const std::string name = GetParam();
    const fs::path hex = Diff_dir / "programs" / (name + ".hex");
    const fs::path dump = Diff_dir / "expected" / (name + ".dump");
    ASSERT_TRUE(fs::exists(hex)) << hex;
    ASSERT_TRUE(fs::exists(dump)) << dump;
    const Expected e = Read_expected(dump);
    ASSERT_FALSE(e.dump.empty()) << dump;

    // A program that misses its stop address ends at the cycle limit, not never.
    std::string command = Quote(TAVRO_EXE);
    command += " --batch ";
    command += Quote(hex.string());
    for (const std::string& a : e.args) {
        command += ' ';
        command += Quote(a);
    }
    command += " --max-cycles 100000000";
    const fs::path out = dir_ / "out", err = dir_ / "err", serial = dir_ / "serial";
    // The bytes the reference sent, where the program's expected output has them.
    const fs::path expected_serial = Diff_dir / "expected" / (name + ".serial");
    const bool compare_serial = fs::exists(expected_serial);
    if (compare_serial) command += " --serial-out " + Quote(serial.string());
    command += " >";
    command += Quote(out.string());
    command += " 2>";
    command += Quote(err.string());
    command += " </dev/null";
    const int raw = std::system(command.c_str());
    const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    const std::vector<std::string> actual = Lines(Read_file(out));
    const std::vector<std::string> err_lines = Lines(Read_file(err));

    std::string notes;
    for (const std::string& n : e.notes) notes += n + "\n";
    EXPECT_EQ(status, e.exit_status) << "standard error:\n" << Joined(err_lines);
    if (e.stderr_line.empty()) {
        EXPECT_TRUE(err_lines.empty()) << "standard error:\n" << Joined(err_lines);
    } else {
        EXPECT_EQ(err_lines, std::vector<std::string>{e.stderr_line});
    }
    if (compare_serial) {
        EXPECT_EQ(Read_file(serial), Read_file(expected_serial)) << "serial output of " << name;
    }
    const std::string differences = Compare(e.dump, actual);
    EXPECT_TRUE(differences.empty()) << command << "\n"
                                     << notes << "differences:\n"
                                     << differences << "expected:\n"
                                     << Joined(e.dump) << "TAVRO:\n"
                                     << Joined(actual);
}

INSTANTIATE_TEST_SUITE_P(Programs, Differential, ::testing::ValuesIn(Program_names),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

// Every program in the directory has a row, its .hex and its expected dump.
TEST(Differential_files, Every_program_has_a_row) {
    std::set<std::string> sources, rows(std::begin(Program_names), std::end(Program_names));
    for (const auto& entry : fs::directory_iterator(Diff_dir / "programs")) {
        const std::string ext = entry.path().extension().string();
        if (ext == ".asm" || ext == ".c") sources.insert(entry.path().stem().string());
    }
    for (const auto& entry : fs::directory_iterator(Diff_dir / "expected")) {
        EXPECT_TRUE(rows.count(entry.path().stem().string())) << entry.path() << " has no row";
        if (entry.path().extension() == ".serial") {
            EXPECT_TRUE(fs::exists(fs::path(entry.path()).replace_extension(".dump"))) << entry.path();
        }
    }
    EXPECT_EQ(sources, rows);
    for (const std::string& name : rows) {
        EXPECT_TRUE(fs::exists(Diff_dir / "programs" / (name + ".hex"))) << name;
        EXPECT_TRUE(fs::exists(Diff_dir / "expected" / (name + ".dump"))) << name;
    }
}

// --- Opcode coverage -------------------------------------------------------
// The committed programs are walked as the CPU would reach them, from the
// reset address and the interrupt vectors, so data (MOVC tables, .db bytes)
// and code that nothing reaches do not count. The walk is this file's own and
// does not use TAVRO's disassembler.

using Code_image = std::map<std::uint16_t, std::uint8_t>;

// The data records of an Intel HEX file; an empty image when it does not parse.
Code_image Read_hex_image(const fs::path& path) {
    Code_image image;
    for (const std::string& raw : Lines(Read_file(path))) {
        std::string line = raw;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (line.empty()) continue;
        if (line[0] != ':' || line.size() < 11 || line.size() % 2 == 0) return {};
        std::vector<unsigned> b;
        unsigned sum = 0;
        for (std::size_t i = 1; i + 1 < line.size(); i += 2) {
            b.push_back(static_cast<unsigned>(std::stoul(line.substr(i, 2), nullptr, 16)));
            sum += b.back();
        }
        if ((sum & 0xFF) != 0 || b.size() != b[0] + 5u) return {};
        if (b[3] != 0) continue;
        const unsigned address = b[1] << 8 | b[2];
        for (unsigned k = 0; k < b[0]; ++k) {
            image[static_cast<std::uint16_t>(address + k)] = static_cast<std::uint8_t>(b[4 + k]);
        }
    }
    return image;
}

// Length in bytes of each 8051 instruction (A5, reserved, runs as 1 byte).
int Instruction_length(std::uint8_t op) {
    const int lo = op & 0x0F, hi = op >> 4;
    static constexpr std::array<std::array<int, 16>, 6> By_column = {{
        {1, 3, 3, 3, 2, 2, 2, 2, 2, 3, 2, 2, 2, 2, 1, 1},  // x0
        {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2},  // x1 AJMP / ACALL
        {3, 3, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1, 1},  // x2
        {1, 1, 1, 1, 3, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1},  // x3
        {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 1, 3, 1, 1, 1, 1},  // x4
        {2, 2, 2, 2, 2, 2, 2, 3, 3, 2, 1, 3, 2, 3, 2, 2},  // x5
    }};
    if (lo <= 5) return By_column[lo][hi];
    // @Ri and Rn forms: one byte but for an immediate, direct or relative operand.
    if (hi == 0x7 || hi == 0x8 || hi == 0xA) return 2;
    if (hi == 0xB) return 3;
    if (hi == 0xD && lo >= 8) return 2;
    return 1;
}

struct Walk {
    std::set<std::uint16_t> starts;    // addresses where an instruction begins
    std::map<int, std::uint16_t> ops;  // opcode -> first address met
    std::string error;                 // set when the walk left the loaded bytes
};

Walk Walk_code(const Code_image& image) {
    Walk w;
    std::set<std::uint16_t> covered;
    const auto byte = [&](unsigned a) -> unsigned {
        const auto it = image.find(static_cast<std::uint16_t>(a));
        return it == image.end() ? 0u : it->second;
    };
    const auto go = [&](std::uint16_t start) {
        std::vector<std::uint16_t> todo{start};
        while (!todo.empty() && w.error.empty()) {
            const std::uint16_t pc = todo.back();
            todo.pop_back();
            if (!w.starts.insert(pc).second) continue;
            const auto it = image.find(pc);
            const int n = it == image.end() ? 0 : Instruction_length(it->second);
            bool inside = it != image.end();
            for (int k = 1; inside && k < n; ++k) {
                inside = image.count(static_cast<std::uint16_t>(pc + k)) != 0;
            }
            if (!inside) {
                std::ostringstream e;
                e << "the walk reached " << std::hex << std::uppercase << pc
                  << ", outside the loaded bytes";
                w.error = e.str();
                break;
            }
            const unsigned op = it->second;
            w.ops.emplace(static_cast<int>(op), pc);
            for (int k = 0; k < n; ++k) covered.insert(static_cast<std::uint16_t>(pc + k));
            const auto next = static_cast<std::uint16_t>(pc + n);
            const auto rel = [&](int at) {
                const int r = static_cast<int>(byte(pc + at));
                return static_cast<std::uint16_t>(next + (r > 127 ? r - 256 : r));
            };
            std::vector<std::uint16_t> succ{next};
            if (op == 0x10 || op == 0x20 || op == 0x30 || (op >= 0xB4 && op <= 0xBF) ||
                op == 0xD5) {
                succ.push_back(rel(2));  // JBC JB JNB CJNE DJNZ direct
            } else if (op == 0x40 || op == 0x50 || op == 0x60 || op == 0x70 ||
                       (op >= 0xD8 && op <= 0xDF)) {
                succ.push_back(rel(1));  // JC JNC JZ JNZ DJNZ Rn
            } else if (op == 0x80) {
                succ = {rel(1)};  // SJMP
            } else if ((op & 0x0F) == 0x01) {
                const auto target =
                    static_cast<std::uint16_t>((next & 0xF800) | (op >> 5) << 8 | byte(pc + 1));
                if (op & 0x10) succ.push_back(target);  // ACALL
                else succ = {target};                   // AJMP
            } else if (op == 0x02) {
                succ = {static_cast<std::uint16_t>(byte(pc + 1) << 8 | byte(pc + 2))};
            } else if (op == 0x12) {
                succ.push_back(static_cast<std::uint16_t>(byte(pc + 1) << 8 | byte(pc + 2)));
            } else if (op == 0x22 || op == 0x32) {
                succ.clear();  // RET, RETI: the caller's side is walked from the call
            }
            // JMP @A+DPTR goes on with the table of jumps that follows it.
            todo.insert(todo.end(), succ.begin(), succ.end());
        }
    };
    go(0x0000);
    // A vector is walked when code was put there, not when it lies inside an
    // instruction of the main program.
    for (std::uint16_t v : {0x03, 0x0B, 0x13, 0x1B, 0x23, 0x2B}) {
        if (image.count(v) && !covered.count(v) && w.error.empty()) go(v);
    }
    return w;
}

// The walk counts only what can be reached: a jump over data, both sides of a
// conditional jump, a call and its return, and a vector where code was put.
TEST(Differential_files, Code_walk_skips_what_nothing_reaches) {
    // 0000 LJMP 0030 | 000B RETI | 0030 JZ 0034 | 0032 INC A | 0033 NOP |
    // 0034 ACALL 0040 | 0036 SJMP 0036 | 0038 74 FF (data) | 0040 RET
    const Code_image image = {{0x00, 0x02}, {0x01, 0x00}, {0x02, 0x30}, {0x0B, 0x32},
                              {0x30, 0x60}, {0x31, 0x02}, {0x32, 0x04}, {0x33, 0x00},
                              {0x34, 0x11}, {0x35, 0x40}, {0x36, 0x80}, {0x37, 0xFE},
                              {0x38, 0x74}, {0x39, 0xFF}, {0x40, 0x22}};
    const Walk w = Walk_code(image);
    EXPECT_EQ(w.error, "");
    std::set<int> ops;
    for (const auto& [op, at] : w.ops) ops.insert(op);
    EXPECT_EQ(ops, (std::set<int>{0x02, 0x32, 0x60, 0x04, 0x00, 0x11, 0x80, 0x22}));
    EXPECT_EQ(w.starts,
              (std::set<std::uint16_t>{0x00, 0x0B, 0x30, 0x32, 0x33, 0x34, 0x36, 0x40}));
    // A jump into bytes the file does not hold is an error, not an empty walk.
    EXPECT_NE(Walk_code({{0x00, 0x80}, {0x01, 0x10}}).error, "");
}

// Every opcode 00..FF is met on the way of at least one program (A5 in the
// program of its report), and each walk passes the program's stop address.
TEST(Differential_files, Every_opcode_occurs_in_a_program) {
    std::map<int, std::string> where;
    for (const std::string name : Program_names) {
        const Code_image image = Read_hex_image(Diff_dir / "programs" / (name + ".hex"));
        ASSERT_FALSE(image.empty()) << name;
        const Walk w = Walk_code(image);
        EXPECT_EQ(w.error, "") << name;
        const Expected e = Read_expected(Diff_dir / "expected" / (name + ".dump"));
        const auto stop = std::find(e.args.begin(), e.args.end(), "--stop-at");
        ASSERT_NE(stop, e.args.end()) << name;
        ASSERT_NE(stop + 1, e.args.end()) << name;
        const auto stop_address = static_cast<std::uint16_t>(std::stoul(*(stop + 1), nullptr, 16));
        EXPECT_TRUE(w.starts.count(stop_address)) << name << ": the walk misses " << *(stop + 1);
        for (const auto& [op, at] : w.ops) where.emplace(op, name);
    }
    std::string missing;
    for (int op = 0; op < 256; ++op) {
        if (!where.count(op)) {
            char text[4];
            std::snprintf(text, sizeof text, " %02X", op);
            missing += text;
        }
    }
    EXPECT_EQ(missing, "") << "opcodes met in no program";
    EXPECT_EQ(where.size(), 256u);
}

// The comparison itself: a differing byte, a skipped field and a short dump.
TEST(Differential_files, Compare_names_each_difference) {
    const std::vector<std::string> want = {"PC=0010 A=--", "IRAM 30: 01 02"};
    EXPECT_EQ(Compare(want, {"PC=0010 A=55", "IRAM 30: 01 02"}), "");
    EXPECT_EQ(Compare(want, {"PC=0010 A=55", "IRAM 30: 01 03"}),
              "  IRAM 31: expected 02, TAVRO 03\n");
    EXPECT_EQ(Compare(want, {"PC=0012 A=55"}),
              "  PC: expected 0010, TAVRO 0012\n  missing field IRAM 30 (expected 01)\n"
              "  missing field IRAM 31 (expected 02)\n");
}

}  // namespace
}  // namespace tavro
