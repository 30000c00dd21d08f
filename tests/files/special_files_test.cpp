// Files that are not regular files where a HEX, state, script or pick-list
// file is expected: a FIFO nobody writes, a device, and pipes that do have a
// writer. Each reader runs in a child with a deadline, so a reader that
// blocks fails the test instead of holding the suite.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>

#include "core/simulator.h"
#include "files/file_system.h"
#include "files/intel_hex.h"
#include "files/pick_list.h"
#include "files/settings_fixture.h"
#include "files/state_file.h"
#include "files/trace_listing.h"
#include "files/temp_dir.h"
#include "targets/settings_bundle.h"

namespace tavro {
namespace {

bool Write_all(int fd, std::string_view text) {
    return write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

// The text work returns in a child that has seconds to give it, with its
// no other thread.
std::string Within(int seconds, const std::function<std::string()>& work) {
    int fds[2];
    if (pipe(fds) != 0) return "child failed";
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        alarm(static_cast<unsigned>(seconds));
        const std::string text = work();
        _exit(Write_all(fds[1], text) ? 0 : 1);
    }
    close(fds[1]);
    std::string text;
    char buffer[4096];
    ssize_t got;
    while ((got = read(fds[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(got));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) return "child ended by signal " + std::to_string(WTERMSIG(status));
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? text : "child failed";
}

std::string Hex_outcome(const std::string& path) {
    auto sim = Make_simulator();
    sim->m.Code_memory[0] = 0x5A;
    const Hex_load_result r = Load_hex_file(*sim, path);
    return r.error + (sim->m.Code_memory[0] == 0x5A ? "|untouched" : "|changed");
}

std::string State_outcome(const std::string& path) {
    Fuzz_settings b;
    const Settings_picture before(b);
    const Restore_result r = Restore_state(path, b.Refs());
    return r.error + (Settings_picture(b) == before ? "|untouched" : "|changed");
}

std::string Pick_outcome(const std::string& path) {
    Fuzz_settings b;
    const Settings_picture before(b);
    const Pick_read_result r = Read_pick_file(path, b.Refs());
    return r.error + (Settings_picture(b) == before ? "|untouched" : "|changed");
}

std::string Script_outcome(const std::string& path) {
    const Read_file_result r = Read_whole_file(path);
    return (r.ok ? "read" : "refused: " + r.error) + (r.content.empty() ? "|empty" : "|content");
}

struct Reader_row {
    const char* name;
    std::function<std::string(const std::string&)> outcome;
    // The outcome for path refused for reason.
    std::function<std::string(const std::string& path, const std::string& reason)> refused;
};

struct Special_file_row {
    const char* name;
    std::string reason;
    bool fifo;  // else the device /dev/zero
};

class Not_a_regular_file
    : public testing::Temp_dir_test,
      public ::testing::WithParamInterface<std::tuple<Reader_row, Special_file_row>> {};

TEST_P(Not_a_regular_file, IsRefusedAtOnceAndChangesNothing) {
    const auto& [reader, file] = GetParam();
    std::string path = "/dev/zero";
    if (file.fifo) {
        path = Path("FIFO");
        ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    }
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(Within(10, [&] { return reader.outcome(path); }), reader.refused(path, file.reason));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

INSTANTIATE_TEST_SUITE_P(
    Files, Not_a_regular_file,
    ::testing::Combine(
        ::testing::Values(
            Reader_row{"Hex", Hex_outcome,
                       [](const std::string& path, const std::string&) {
                           return " " + path + "  File not found, press ESC|untouched";
                       }},
            Reader_row{"State", State_outcome,
                       [](const std::string&, const std::string& reason) {
                           return "  Read error: " + reason + " |untouched";
                       }},
            Reader_row{"PickList", Pick_outcome,
                       [](const std::string&, const std::string& reason) {
                           return "  PCK file not read: " + reason + " |untouched";
                       }},
            Reader_row{"Script", Script_outcome,
                       [](const std::string&, const std::string& reason) {
                           return "refused: " + reason + "|empty";
                       }}),
        ::testing::Values(Special_file_row{"FifoWithoutWriter", "Nothing came through the pipe", true},
                          Special_file_row{"Device", "Not a regular file", false})),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
    });

const std::string Program = ":03000000020030CB\r\n:00000001FF\r\n";

// ---- every writer through a symbolic link ----

struct Writer_row {
    const char* name;
    // Writes path; the error text, empty on success.
    std::function<std::string(const std::string& path)> write;
    bool appends = false;  // keeps the old file's records
};

void PrintTo(const Writer_row& row, std::ostream* os) { *os << row.name; }

class Written_through_a_link : public testing::Temp_dir_test,
                               public ::testing::WithParamInterface<Writer_row> {};

// The file the link names gets the new content and the link stays; neither
// directory keeps a temporary file. Appending ones read the old content
// through the link as well.
TEST_P(Written_through_a_link, ReplacesTheFileAndKeepsTheLink) {
    std::filesystem::create_directories(Path("links"));
    std::filesystem::create_directories(Path("other"));
    Write("other/out", Program);
    std::filesystem::create_symlink("../other/out", Path("links/out"));
    EXPECT_EQ(GetParam().write(Path("links/out")), "");
    EXPECT_TRUE(std::filesystem::is_symlink(Path("links/out")));
    EXPECT_NE(Read("other/out"), Program);
    EXPECT_FALSE(Read("other/out").empty());
    EXPECT_EQ(Read("other/out").find(":03000000020030CB") != std::string::npos, GetParam().appends)
        << Read("other/out");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Path("links")), {}), 1);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Path("other")), {}), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Files, Written_through_a_link,
    ::testing::Values(
        Writer_row{"HexAppend",
                   [](const std::string& path) {
                       auto sim = Make_simulator();
                       return Save_hex_to_path(*sim, path, 0x100, 0x10F, Save_mode::Append).error;
                   },
                   true},
        Writer_row{"State",
                   [](const std::string& path) {
                       Fuzz_settings b;
                       return Store_state(path, b.Refs(), Code_list_snapshot{}, Date_time{}).error;
                   }},
        Writer_row{"PickList",
                   [](const std::string& path) {
                       Fuzz_settings b;
                       return Write_pick_file(path, b.Refs()).error;
                   }},
        Writer_row{"ListingAppend",
                   [](const std::string& path) {
                       Listing_output out;
                       File_result r = out.Open(path, true);
                       if (r.ok) r = out.Write_line("PC=0000 00  NOP");
                       if (r.ok) r = out.Close();
                       return r.error;
                   },
                   true}),
    [](const auto& info) { return std::string(info.param.name); });


// A writer that comes late and writes in pieces: the reader waits for it.
void Write_slowly(const std::string& fifo, const std::string& content) {
    const int fd = open(fifo.c_str(), O_WRONLY);
    if (fd < 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::string_view text = content;
    if (Write_all(fd, text.substr(0, text.size() / 2))) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        Write_all(fd, text.substr(text.size() / 2));
    }
    close(fd);
}

class Pipe_with_a_writer : public testing::Temp_dir_test {};

TEST_F(Pipe_with_a_writer, IsReadWhole) {
    const std::string fifo = Path("FIFO");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    for (const bool hex : {true, false}) {
        SCOPED_TRACE(hex ? "HEX" : "whole file");
        std::thread writer(Write_slowly, fifo, Program);
        const std::string seen = Within(10, [&] {
            if (!hex) {
                const Read_file_result r = Read_whole_file(fifo);
                return r.ok ? r.content : r.error;
            }
            auto sim = Make_simulator();
            const Hex_load_result r = Load_hex_file(*sim, fifo);
            return r.error + "|" + std::to_string(sim->m.Code_memory[1]) + "|" +
                   std::to_string(sim->m.PC);
        });
        writer.join();
        EXPECT_EQ(seen, hex ? "|0|0" : Program);
    }
}

// A HEX file far larger than the memory it may take comes through a pipe:
// the reader holds one line at a time, whatever the size.
TEST(Hex_file_size, TakesBoundedMemoryWhateverItsSize) {
    constexpr long Megabytes = 48;
    const std::string seen = Within(60, [] {
        int fds[2];
        if (pipe(fds) != 0) return std::string("no pipe");
        std::thread writer([fd = fds[1]] {
            std::string block;
            for (unsigned a = 0; a < 0x10000; a += 16) {
                char line[64];
                unsigned sum = 16 + (a >> 8) + (a & 0xFF);
                int n = std::snprintf(line, sizeof line, ":10%04X00", a);
                for (unsigned i = 0; i < 16; ++i) {
                    n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), "%02X", i);
                    sum += i;
                }
                std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), "%02X\r\n",
                              (256 - sum % 256) % 256);
                block += line;
            }
            bool sent = true;
            for (long put = 0; sent && put < Megabytes << 20; put += static_cast<long>(block.size()))
                sent = Write_all(fd, block);
            if (sent) Write_all(fd, ":00000001FF\r\n");
            close(fd);
        });
        auto sim = Make_simulator();
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        const Hex_load_result r = Load_hex_file(*sim, "/proc/self/fd/" + std::to_string(fds[0]));
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        writer.join();
        close(fds[0]);
        const long grown_kb = after.ru_maxrss - before.ru_maxrss;
        return std::string(r.ok() ? "loaded" : r.error) +
               (grown_kb < 16 * 1024 ? "|bounded" : "|grew " + std::to_string(grown_kb) + " KB") +
               "|" + std::to_string(sim->m.Code_memory[0xFFFF]);
    });
    EXPECT_EQ(seen, "loaded|bounded|15");
}

}  // namespace
}  // namespace tavro
