/*
 * Follows a trace listing from the typed name to the file on disk: the name is completed, a target
 * is chosen, and Listing_output then takes Open, a header, lines and Close. Its calls report
 * through a File_result, which holds ok and an error text. When a plain file is overwritten, the
 * new text replaces the old at Close, so tests reread the file and count the directory's entries
 * to show that no helper file stays behind.
 */
#include "files/trace_listing.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "files/temp_dir.h"

namespace tavro {
namespace {

// The header shows the field order: year, month, day, a value it does not print, then hour, minute
// and second. Here the day, month and time are single digits, so any zero padding would show.
constexpr Date_time March_5{1996, 3, 5, 2, 9, 7, 3, 0};
constexpr Date_time December_31{2024, 12, 31, 2, 23, 59, 58, 0};

TEST(Listing_header, NumbersWithoutPadding) {
    EXPECT_EQ(Listing_header(March_5), " TAVRO  TRACE: 5-3-1996  9:7:3\r\n");
    EXPECT_EQ(Listing_header(December_31), " TAVRO  TRACE: 31-12-2024  23:59:58\r\n");
}

struct Name_row {
    const char* label;
    const char* typed;
    const char* name;
};

class New_file_name : public ::testing::TestWithParam<Name_row> {};

TEST_P(New_file_name, IsCompletedWithTheDefaults) {
    File_names names;
    names.Default_dir = "/home/user/work";
    EXPECT_EQ(Complete_listing_name(names, GetParam().typed), GetParam().name);
}

// A name without a directory goes into Default_dir, even with a separator in front. A name with a
// directory is kept as typed, and a drive letter gets a slash after its colon.
INSTANTIATE_TEST_SUITE_P(
    Names, New_file_name,
    ::testing::Values(Name_row{"PlainName", "TRACE.LST", "/home/user/work/TRACE.LST"},
                      Name_row{"LeadingSeparator", "/TRACE.LST", "/home/user/work/TRACE.LST"},
                      Name_row{"RelativeDirectory", "SUB/T.LST", "SUB/T.LST"},
                      Name_row{"AbsoluteDirectory", "/TMP/T.LST", "/TMP/T.LST"},
                      Name_row{"DriveLetter", "A:T.LST", "A:/T.LST"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(New_file_name, FieldShowsThirtyNineCharacters) {
    File_names names;
    names.Default_dir = "/home/user/projects/with/a/long/path";
    const std::string name = Complete_listing_name(names, "TRACE.LST");
    EXPECT_EQ(name, "/home/user/projects/with/a/long/path/TRACE.LST");  // kept whole
    // The directory and its slash take 37 characters, which leaves two for the file name. A short
    // name is filled up with blanks: 6 characters and 33 blanks make 39.
    EXPECT_EQ(Listing_field_text(name), "/home/user/projects/with/a/long/path/TR");
    EXPECT_EQ(Listing_field_text("/A.LST"), "/A.LST" + std::string(33, ' '));
}

class Trace_listing : public testing::Temp_dir_test {
protected:
    File_names Names() const {
        File_names names;
        names.Default_dir = dir_;
        return names;
    }
};

TEST_F(Trace_listing, NewFileIsCreatedAndDirectoryEntered) {
    std::filesystem::create_directory(Path("sub"));
    // The relative name SUB/T.LST is looked up from here. It finds the directory sub although the
    // case differs, and the result carries the spelling on disk.
    ASSERT_TRUE(Change_directory(dir_));
    const Listing_target target = Choose_listing_file(Names(), "SUB/T.LST");
    EXPECT_EQ(target.status, Listing_target_status::Create);
    EXPECT_EQ(target.Listing_file, std::filesystem::canonical(Path("sub")).string() + "/T.LST");
}

TEST_F(Trace_listing, ExistingFileAsksFirst) {
    Write("KLEM51.LST", "old\r\n");
    const Listing_target target = Choose_listing_file(Names(), "KLEM51.LST");
    EXPECT_EQ(target.status, Listing_target_status::Ask);
    EXPECT_EQ(target.Listing_file, Path("KLEM51.LST"));
}

TEST_F(Trace_listing, UnknownDirectoryKeepsOnlyDirectory) {
    const Listing_target target = Choose_listing_file(Names(), "NOSUCH/T.LST");
    EXPECT_EQ(target.status, Listing_target_status::No_such_directory);
    // The file part is dropped, so the caller is left with the directory that was not found.
    EXPECT_EQ(target.Listing_file, "NOSUCH");
}

TEST_F(Trace_listing, FileHoldsTheHeaderAndOneLinePerInstruction) {
    Listing_output out;
    ASSERT_TRUE(out.Open(Path("KLEM51.LST"), false).ok);
    EXPECT_TRUE(out.Is_open());
    ASSERT_TRUE(out.Write_header(March_5).ok);
    ASSERT_TRUE(out.Write_line("PC=0000 758160   MOV  SP,#60   A=00 R0=00").ok);
    ASSERT_TRUE(out.Write_line("PC=0003 E4       CLR  A   A=00 R0=00").ok);
    ASSERT_TRUE(out.Close().ok);
    EXPECT_FALSE(out.Is_open());
    EXPECT_EQ(Read("KLEM51.LST"),
              " TAVRO  TRACE: 5-3-1996  9:7:3\r\n"
              "PC=0000 758160   MOV  SP,#60   A=00 R0=00\r\n"
              "PC=0003 E4       CLR  A   A=00 R0=00\r\n");
}

TEST_F(Trace_listing, AppendKeepsTheOldLinesBehindANewHeader) {
    Write("KLEM51.LST", " TAVRO  TRACE: 1-1-1996  1:1:1\r\nPC=0000 00  NOP\r\n");
    Listing_output out;
    ASSERT_TRUE(out.Open(Path("KLEM51.LST"), true).ok);
    ASSERT_TRUE(out.Write_header(March_5).ok);
    ASSERT_TRUE(out.Write_line("PC=0001 00  NOP").ok);
    ASSERT_TRUE(out.Close().ok);
    EXPECT_EQ(Read("KLEM51.LST"),
              " TAVRO  TRACE: 1-1-1996  1:1:1\r\nPC=0000 00  NOP\r\n"
              " TAVRO  TRACE: 5-3-1996  9:7:3\r\nPC=0001 00  NOP\r\n");
}

TEST_F(Trace_listing, OverwriteReplacesTheOldFileOnlyWhenClosed) {
    Write("KLEM51.LST", "old listing\r\n");
    Listing_output out;
    ASSERT_TRUE(out.Open(Path("KLEM51.LST"), false).ok);
    ASSERT_TRUE(out.Write_header(December_31).ok);
    // The header has been accepted, yet the old text is still in place. Opening the file for
    // truncation would have emptied it by now.
    EXPECT_EQ(Read("KLEM51.LST"), "old listing\r\n");
    ASSERT_TRUE(out.Close().ok);
    EXPECT_EQ(Read("KLEM51.LST"), " TAVRO  TRACE: 31-12-2024  23:59:58\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_),
                            std::filesystem::directory_iterator()),
              1);
}

// A rename would put a plain file where the pipe (or /dev/null) was.
TEST_F(Trace_listing, PipeTakesTheLinesInPlaceAndStaysAPipe) {
    const std::string fifo = Path("TRACE.LST");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Both ends in one descriptor: no open blocks, and the lines wait in the pipe.
    const int pipe_end = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(pipe_end, 0);
    Listing_output out;
    const File_result opened = out.Open(fifo, false);
    EXPECT_TRUE(opened.ok) << opened.error;
    EXPECT_TRUE(out.Write_header(March_5).ok);
    EXPECT_TRUE(out.Write_line("PC=0000 00  NOP").ok);
    EXPECT_TRUE(out.Close().ok);
    char text[256];
    // The descriptor does not block, so an empty pipe gives -1 instead of hanging the test, and
    // the check below turns that into an empty string. The expected 49 bytes fit the buffer.
    const ssize_t got = read(pipe_end, text, sizeof text);
    close(pipe_end);
    EXPECT_EQ(std::string(text, got > 0 ? static_cast<std::size_t>(got) : 0),
              " TAVRO  TRACE: 5-3-1996  9:7:3\r\nPC=0000 00  NOP\r\n");
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_),
                            std::filesystem::directory_iterator()),
              1);
}

// The inner block ends without a call to Close, so the destructor has to finish the file before it
// is read.
TEST_F(Trace_listing, ClosingTheProgramClosesTheListing) {
    {
        Listing_output out;
        ASSERT_TRUE(out.Open(Path("QUIT.LST"), false).ok);
        ASSERT_TRUE(out.Write_header(March_5).ok);
    }
    EXPECT_EQ(Read("QUIT.LST"), " TAVRO  TRACE: 5-3-1996  9:7:3\r\n");
}

TEST_F(Trace_listing, FailedWriteLeavesTheOldFile) {
    Write("KLEM51.LST", "old listing\r\n");
    Listing_output out;
    ASSERT_TRUE(out.Open(Path("KLEM51.LST"), false).ok);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ would end the process at the size limit. Ignored, it lets the write fail
    // with an error that the listing can report.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    // The hard limit stays as it was, so the soft one can be raised again afterwards.
    rlimit small = saved;
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    File_result result;
    // Each line is 62 bytes with its line end, so the second one already passes the limit of 64.
    // Buffering may hide that for a while, hence the many rounds and the Close after them, which
    // has to report what is still pending.
    for (int i = 0; i < 10000 && result.ok; ++i) result = out.Write_line(std::string(60, 'x'));
    if (result.ok) result = out.Close();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.empty());
    EXPECT_FALSE(out.Is_open());  // the listing is off
    EXPECT_EQ(Read("KLEM51.LST"), "old listing\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(Trace_listing, DirectoryOfTheListingsNameIsRefusedAtOnce) {
    std::filesystem::create_directory(Path("KLEM51.LST"));
    // Both modes have to fail in Open, before any trace line is lost to a listing that could not
    // be put in place at Close.
    for (bool append : {false, true}) {
        Listing_output out;
        const File_result opened = out.Open(Path("KLEM51.LST"), append);
        EXPECT_FALSE(opened.ok);
        EXPECT_EQ(opened.error, "  Listing not opened: Is a directory ");
        EXPECT_FALSE(out.Is_open());
    }
    EXPECT_TRUE(std::filesystem::is_directory(Path("KLEM51.LST")));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(Trace_listing, WritingWithoutAnOpenFileIsAnError) {
    Listing_output out;
    EXPECT_FALSE(out.Write_line("PC=0000").ok);
    // Closing without an open file counts as success, unlike writing.
    EXPECT_TRUE(out.Close().ok);
}

}  // namespace
}  // namespace tavro
