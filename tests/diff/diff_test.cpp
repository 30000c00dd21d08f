// Differential tests: each program of tests/diff/programs runs in the real
// executable (tavro --batch) and its final state is compared, field by field,
// with the state the independent simulator s51 reached on the same program
// (tests/diff/expected, written by tests/diff/regenerate.py). Fields given as
// "--" there are not compared; the reasons for TAVRO's own values are in the
// head of each expected file.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace tavro {
namespace {

namespace fs = std::filesystem;

const fs::path Diff_dir = fs::path(TAVRO_SOURCE_DIR) / "tests" / "diff";

// One row per program; a program left out here is caught by Every_program_has_a_row.
const char* const Program_names[] = {
    "arith",
    "report_stack",
    "report_illegal",
    "report_sfr",
    "report_p0",
    "report_ret",
    "p0_movx",
    "irq_refused",
    "irq_same_level",
    "irq_order",
    "timers",
    "branches",
    "bits",
    "moves",
    "logic",
};

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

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
    for (const std::string& line : Lines(Read(path))) {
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
    const fs::path out = dir_ / "out", err = dir_ / "err";
    command += " >";
    command += Quote(out.string());
    command += " 2>";
    command += Quote(err.string());
    command += " </dev/null";
    const int raw = std::system(command.c_str());
    const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    const std::vector<std::string> actual = Lines(Read(out));
    const std::vector<std::string> err_lines = Lines(Read(err));

    std::string notes;
    for (const std::string& n : e.notes) notes += n + "\n";
    EXPECT_EQ(status, e.exit_status) << "standard error:\n" << Joined(err_lines);
    if (e.stderr_line.empty()) {
        EXPECT_TRUE(err_lines.empty()) << "standard error:\n" << Joined(err_lines);
    } else {
        EXPECT_EQ(err_lines, std::vector<std::string>{e.stderr_line});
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
    }
    EXPECT_EQ(sources, rows);
    for (const std::string& name : rows) {
        EXPECT_TRUE(fs::exists(Diff_dir / "programs" / (name + ".hex"))) << name;
        EXPECT_TRUE(fs::exists(Diff_dir / "expected" / (name + ".dump"))) << name;
    }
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
