// The real program in script mode (TAVRO_EXE --script) in a fresh temporary
// directory, with small HEX programs written there and the screen dumps read
// back row by row.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace tavro::e2e {

namespace fs = std::filesystem;

// Intel HEX text of bytes placed at addresses, 16 bytes a record, end record 0000.
inline std::string Hex_text(const std::map<std::uint16_t, std::vector<std::uint8_t>>& blocks) {
    std::string text;
    char line[64];
    for (const auto& [address, bytes] : blocks) {
        for (std::size_t i = 0; i < bytes.size(); i += 16) {
            const std::size_t n = std::min<std::size_t>(16, bytes.size() - i);
            const unsigned a = address + static_cast<unsigned>(i);
            unsigned sum = static_cast<unsigned>(n) + (a >> 8) + (a & 0xFF);
            std::snprintf(line, sizeof line, ":%02X%04X00", static_cast<unsigned>(n), a);
            text += line;
            for (std::size_t k = 0; k < n; ++k) {
                std::snprintf(line, sizeof line, "%02X", bytes[i + k]);
                text += line;
                sum += bytes[i + k];
            }
            std::snprintf(line, sizeof line, "%02X\r\n", (0x100 - (sum & 0xFF)) & 0xFF);
            text += line;
        }
    }
    return text + ":00000001FF\r\n";
}

// Cells first..first+count-1 (1-based) of a dump line; a dump cell is one
// UTF-8 character.
inline std::string Cells(const std::string& line, int first, int count) {
    std::string out;
    int cell = 0;
    for (std::size_t i = 0; i < line.size();) {
        std::size_t len = 1;
        const auto c = static_cast<unsigned char>(line[i]);
        if (c >= 0xF0) len = 4;
        else if (c >= 0xE0) len = 3;
        else if (c >= 0xC0) len = 2;
        ++cell;
        if (cell >= first && cell < first + count) out += line.substr(i, len);
        i += len;
    }
    return out;
}

// The same cells of a captured terminal line, blanks where the line ends early.
inline std::string Padded_cells(const std::string& line, int first, int count) {
    std::string out = Cells(line, first, count);
    int have = 0;
    for (unsigned char c : out) have += (c & 0xC0) != 0x80;
    return out + std::string(static_cast<std::size_t>(count - have), ' ');
}

inline std::vector<std::string> Screen_lines(const std::string& screen) {
    std::vector<std::string> lines;
    std::istringstream in(screen);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class Interactive_test : public testing::Test {
protected:
    void SetUp() override {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name)
            if (c == '/') c = '_';
        dir = fs::temp_directory_path() / ("tavro_ia_" + std::to_string(::getpid()) + "_" + name);
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(dir);
    }

    void Write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(dir / name, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    // Runs the program with the script in the temporary directory; returns
    // the exit status.
    int Run(const std::string& script, const std::string& arguments = "") {
        Write("keys.txt", script);
        const std::string cmd = "cd '" + dir.string() + "' && '" + std::string(TAVRO_EXE) +
                                "' --script keys.txt " + arguments + " >out.txt 2>err.txt";
        const int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Row (1..25) of a DUMP file.
    std::string Row(const std::string& dump, int row) const {
        std::istringstream in(Read(dump));
        std::string line;
        for (int r = 1; r <= row; ++r)
            if (!std::getline(in, line)) return "<no row " + std::to_string(row) + ">";
        return line;
    }
    std::string At(const std::string& dump, int row, int column, int count) const {
        return Cells(Row(dump, row), column, count);
    }

    fs::path dir;
};

}  // namespace tavro::e2e

#include "core/defaults.h"
#include "core/simulator.h"
#include "files/pick_list.h"
#include "files/saved_settings.h"

namespace tavro::e2e {

// A pick list file in dir that start-up reads: the defaults, changed by set.
template <typename Set>
void Write_pick_list(const fs::path& dir, Set set) {
    auto sim = Make_simulator();
    Load_defaults(*sim);
    File_names names;
    names.Default_dir = dir.string();
    names.Default_file = "*.* ";
    Pick_list picks;
    Ui_settings ui;
    ui.Listing_file = (dir / "KLEM51.LST").string();
    set(*sim);
    ASSERT_TRUE(Write_pick_file((dir / "TAVRO.PCK").string(), Settings_refs{*sim, names, picks, ui}).ok);
}

}  // namespace tavro::e2e
