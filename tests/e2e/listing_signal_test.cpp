// A signal that ends a script-mode run while a trace listing is open: the
// listing is closed as quitting closes it, with every line traced so far,
// and no temporary file stays.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/disk_files.h"
#include "e2e/process.h"

namespace tavro {
namespace {

namespace fs = std::filesystem;

// True while pid waits in open() for a reader of a FIFO: it has reached the
// screen dump into "hold".
bool Waits_for_a_reader(pid_t pid) {
    const std::string proc = "/proc/" + std::to_string(pid);
    if (e2e::Read_file(proc + "/wchan") == "wait_for_partner") return true;
    return e2e::Read_file(proc + "/syscall").starts_with("257 ");  // openat
}

bool Has_temporary_listing(const fs::path& dir) {
    for (const std::string& name : e2e::Names_in(dir))
        if (name.starts_with(".KLEM51.LST.")) return true;
    return false;
}

TEST(Listing_signal, SignalWithAListingOpenClosesItWithItsLinesSoFar) {
    const fs::path dir =
        fs::temp_directory_path() / ("tavro_listing_signal_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy_file(fs::path(TAVRO_SOURCE_DIR) / "examples" / "demo.hex", dir / "demo.hex");
    const std::string old = "old listing\r\n";
    std::ofstream(dir / "KLEM51.LST", std::ios::binary) << old;
    // The screen dump into a FIFO that nobody reads holds the program, with
    // the listing open, until the signal comes.
    ASSERT_EQ(::mkfifo((dir / "hold").c_str(), 0600), 0);
    // Options / Listing: NoPrint -> LST1: -> File, overwrite; three steps traced.
    std::ofstream(dir / "keys.txt")
        << "SPACE \"F\" \"L\" \"demo.hex\" ENTER ESC ESC \"O\" \"L\" ENTER ENTER ESC \"O\" ESC "
           "\"R\" \"S\" \"S\" \"S\" DUMP hold ESC \"F\" \"Q\" \"Y\"\n";
    const std::set<std::string> names = e2e::Names_in(dir);

    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE("signal " + std::to_string(sig));
        const pid_t pid = testing::Start_script_in(dir.string());
        ASSERT_GE(pid, 0);
        bool open = false;
        for (int i = 0; i < 5000 && !(open = Has_temporary_listing(dir) && Waits_for_a_reader(pid));
             ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ::kill(pid, sig);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(open) << "the listing was not opened";
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        EXPECT_EQ(e2e::Names_in(dir), names);
        const std::string listing = e2e::Read_file(dir / "KLEM51.LST");
        std::vector<std::string> starts;
        for (std::size_t at = 0; at < listing.size();) {
            const std::size_t end = listing.find("\r\n", at);
            ASSERT_NE(end, std::string::npos) << "a line cut: " << listing.substr(at);
            starts.push_back(listing.substr(at, 15));
            at = end + 2;
        }
        EXPECT_EQ(starts, (std::vector<std::string>{" TAVRO  TRACE: ", "PC=0000 020030 ",
                                                    "PC=0030 75815F ", "PC=0033 758922 "}));
    }
    if (!HasFailure()) fs::remove_all(dir);
}

}  // namespace
}  // namespace tavro
