#include "files/file_system.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <vector>
#include <string>

#include "files/hostile_fs.h"
#include "files/temp_dir.h"

namespace tavro {
namespace {

class File_system : public testing::Temp_dir_test {
protected:
    int Entry_count() const {
        int count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir_)) ++count;
        return count;
    }
};

TEST_F(File_system, UpperCasedNameFindsTheFileOnDisk) {
    Write("Data.Hex", "x");
    EXPECT_EQ(Resolve_path(Path("DATA.HEX")), Path("Data.Hex"));
    EXPECT_TRUE(File_exists(Path("DATA.HEX")));
    EXPECT_FALSE(Directory_exists(Path("DATA.HEX")));
}

TEST_F(File_system, ExactNameWinsOverACaseVariant) {
    Write("DATA.HEX", "upper");
    Write("data.hex", "lower");
    EXPECT_EQ(Read_whole_file(Path("DATA.HEX")).content, "upper");
    EXPECT_EQ(Read_whole_file(Path("data.hex")).content, "lower");
}

TEST_F(File_system, EveryComponentIsResolved) {
    std::filesystem::create_directories(Path("Sub/Deeper"));
    Write("Sub/Deeper/File.txt", "deep");
    const std::string typed = dir_ + "/SUB/DEEPER/FILE.TXT";
    EXPECT_EQ(Resolve_path(typed), Path("Sub/Deeper/File.txt"));
    EXPECT_TRUE(Directory_exists(dir_ + "/SUB/DEEPER"));
}

TEST_F(File_system, NewFileKeepsTheTypedName) {
    ASSERT_TRUE(Replace_file(Path("NEW.HEX"), "abc").ok);
    EXPECT_EQ(Read("NEW.HEX"), "abc");
    EXPECT_EQ(Entry_count(), 1);
}

TEST_F(File_system, ReplaceWritesOverTheExistingCaseVariant) {
    Write("store.i51", "old");
    ASSERT_TRUE(Replace_file(Path("STORE.I51"), "new").ok);
    EXPECT_EQ(Read("store.i51"), "new");
    EXPECT_EQ(Entry_count(), 1);  // no second file, no temporary left
}

TEST_F(File_system, ReplaceKeepsThePermissionsOfTheOldFile) {
    Write("KEEP.TXT", "old");
    std::filesystem::permissions(Path("KEEP.TXT"), std::filesystem::perms(0640));
    ASSERT_TRUE(Replace_file(Path("KEEP.TXT"), "new").ok);
    struct stat st;
    ASSERT_EQ(stat(Path("KEEP.TXT").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A file size limit makes the write fail even for root.
TEST_F(File_system, FailedWriteLeavesTheOldFile) {
    Write("STATE.I51", "the old content");
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 8;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const File_result result = Replace_file(Path("STATE.I51"), std::string(100, 'n'));
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, old_handler);

    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.empty());
    EXPECT_EQ(Read("STATE.I51"), "the old content");
    EXPECT_EQ(Entry_count(), 1);
}

TEST_F(File_system, ReadOnlyDirectoryLeavesTheOldFile) {
    Write("STATE.I51", "old");
    // Readable by everyone, writable by no one: root's rights do not apply
    // to the process that tries.
    std::filesystem::permissions(dir_, std::filesystem::perms(0555));
    const std::string error = testing::Run_unprivileged([&] {
        const File_result result = Replace_file(Path("STATE.I51"), "new");
        return result.ok ? std::string("written") : result.error;
    });
    std::filesystem::permissions(dir_, std::filesystem::perms(0700));
    EXPECT_NE(error, "written");
    EXPECT_NE(error, "child failed");
    EXPECT_EQ(Read("STATE.I51"), "old");
    EXPECT_EQ(Entry_count(), 1);
}

TEST_F(File_system, MissingFileIsReportedAsNotFound) {
    const Read_file_result result = Read_whole_file(Path("NONE.HEX"));
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.not_found);
    const Read_file_result directory = Read_whole_file(dir_);
    EXPECT_FALSE(directory.ok);
    EXPECT_FALSE(directory.not_found);
}

TEST_F(File_system, ChangeDirectoryIgnoresCase) {
    std::filesystem::create_directory(Path("work"));
    ASSERT_TRUE(Change_directory(dir_ + "/WORK"));
    EXPECT_EQ(Current_directory(), std::filesystem::canonical(Path("work")).string());
    EXPECT_FALSE(Change_directory(dir_ + "/NOSUCH"));
    EXPECT_TRUE(Change_directory(""));
}

TEST_F(File_system, FindEntriesSortsAndMatchesWithoutCase) {
    Write("b.hex", "");
    Write("A.HEX", "");
    Write("c.txt", "");
    std::filesystem::create_directory(Path("Dir.hex"));
    const std::vector<Dir_entry> found = Find_entries(dir_, "*.HEX");
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].name, "A.HEX");
    EXPECT_EQ(found[1].name, "b.hex");
    EXPECT_EQ(found[2].name, "Dir.hex");
    EXPECT_FALSE(found[0].is_directory);
    EXPECT_TRUE(found[2].is_directory);

    const std::vector<Dir_entry> all = Find_entries(dir_, "*.*");
    ASSERT_EQ(all.size(), 6u);  // ".", ".." and the four
    EXPECT_EQ(all[0].name, ".");
    EXPECT_EQ(all[1].name, "..");
    EXPECT_TRUE(all[1].is_directory);
}

struct Mask_row {
    const char* label;
    const char* mask;
    const char* name;
    bool matches;
};

class Mask_table : public ::testing::TestWithParam<Mask_row> {};

TEST_P(Mask_table, Matches) {
    EXPECT_EQ(Mask_matches(GetParam().mask, GetParam().name), GetParam().matches);
}

INSTANTIATE_TEST_SUITE_P(
    Masks, Mask_table,
    ::testing::Values(Mask_row{"StarExtension", "*.HEX", "data.hex", true},
                      Mask_row{"WrongExtension", "*.HEX", "data.hexx", false},
                      Mask_row{"QuestionMark", "D?TA.HEX", "DATA.HEX", true},
                      Mask_row{"QuestionNeedsACharacter", "DATA?.HEX", "DATA.HEX", false},
                      Mask_row{"AllMatchesNoExtension", "*.*", "Makefile", true},
                      Mask_row{"AllMatchesParent", "*.*", "..", true},
                      Mask_row{"TrailingBlankIgnored", "*.* ", "x.c", true},
                      Mask_row{"StarInTheMiddle", "A*Z.TXT", "abcz.txt", true},
                      Mask_row{"StarInTheMiddleMiss", "A*Z.TXT", "abcy.txt", false},
                      Mask_row{"ExactName", "DATA.HEX", "Data.Hex", true}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- names that are symbolic links ----

class Links : public File_system {
protected:
    void SetUp() override {
        File_system::SetUp();
        std::filesystem::create_directories(Path("links"));
        std::filesystem::create_directories(Path("other"));
    }
    bool Is_link(const std::string& name) const { return std::filesystem::is_symlink(Path(name)); }
    std::set<std::string> Names(const std::string& sub) const {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(Path(sub))) names.insert(e.path().filename());
        return names;
    }
};

struct Link_row {
    const char* label;
    const char* link_text;  // what links/out points to
    const char* target;     // the file it reaches, below the test's directory
    bool target_exists;
};

void PrintTo(const Link_row& row, std::ostream* os) { *os << row.label; }

class Link_write : public Links, public ::testing::WithParamInterface<Link_row> {};

// The file the link names gets the content; the link stays a link, and no
// temporary file is left in either directory.
TEST_P(Link_write, WritesThroughTheLinkAndKeepsIt) {
    const Link_row& row = GetParam();
    if (row.target_exists) Write(row.target, "old");
    std::string text = row.link_text;
    if (text.starts_with("ABS/")) text = dir_ + text.substr(3);
    std::filesystem::create_symlink(text, Path("links/out"));
    std::filesystem::create_symlink("out", Path("links/chain"));

    for (const char* name : {"links/out", "links/chain"}) {
        const File_result written = Replace_file(Path(name), name);
        ASSERT_TRUE(written.ok) << name << ": " << written.error;
        EXPECT_EQ(Read(row.target), name);
        EXPECT_TRUE(Is_link("links/out"));
        EXPECT_TRUE(Is_link("links/chain"));
    }
    EXPECT_EQ(Names("links"), (std::set<std::string>{"chain", "out"}));
    EXPECT_EQ(Names("other"), std::set<std::string>{"c.info"});
}

INSTANTIATE_TEST_SUITE_P(
    Files, Link_write,
    ::testing::Values(Link_row{"RelativeToAnotherDirectory", "../other/c.info", "other/c.info", true},
                      Link_row{"Absolute", "ABS/other/c.info", "other/c.info", true},
                      Link_row{"DanglingMakesTheTarget", "../other/c.info", "other/c.info", false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(Links, LinkLoopIsAnErrorAndChangesNothing) {
    std::filesystem::create_symlink("b", Path("links/a"));
    std::filesystem::create_symlink("a", Path("links/b"));
    const File_result written = Replace_file(Path("links/a"), "new");
    EXPECT_FALSE(written.ok);
    EXPECT_EQ(written.error, Error_text(ELOOP));
    EXPECT_TRUE(Is_link("links/a"));
    EXPECT_TRUE(Is_link("links/b"));
    EXPECT_EQ(Names("links"), (std::set<std::string>{"a", "b"}));
}

// /dev/fd/N and a link to /proc/self/fd/N are the descriptor: the bytes go
// where it writes (after what it wrote, an appending one at the end), and
// the file behind it is neither replaced nor truncated.
TEST_F(Links, DescriptorLinkWritesThroughTheDescriptor) {
    Write("log", "first\n");
    const int fd = open(Path("log").c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    struct stat before;
    ASSERT_EQ(fstat(fd, &before), 0);
    std::filesystem::create_symlink("/proc/self/fd/" + std::to_string(fd), Path("links/mine"));
    ASSERT_TRUE(Replace_file("/dev/fd/" + std::to_string(fd), "second\n").ok);
    ASSERT_TRUE(Replace_file(Path("links/mine"), "third\n").ok);
    close(fd);
    EXPECT_EQ(Read("log"), "first\nsecond\nthird\n");
    struct stat after;
    ASSERT_EQ(stat(Path("log").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_TRUE(Is_link("links/mine"));
    EXPECT_EQ(Names("links"), std::set<std::string>{"mine"});
}

// ---- the place of an output, checked before the work ----

struct Place_row {
    const char* label;
    const char* name;  // below the test's directory
    bool ok;
    bool read_only;
};

void PrintTo(const Place_row& row, std::ostream* os) { *os << row.label; }

class Output_place : public File_system, public ::testing::WithParamInterface<Place_row> {};

TEST_P(Output_place, FailsAsTheWriteWouldAndLeavesNothing) {
    std::filesystem::create_directories(Path("sub"));
    Write("locked", "old");
    std::filesystem::permissions(Path("locked"), std::filesystem::perms(0444));
    std::filesystem::create_symlink("sub", Path("sublink"));
    const auto before = testing::Files_below(dir_);
    const File_result place = Check_output_place(Path(GetParam().name));
    EXPECT_EQ(place.ok, GetParam().ok) << place.error;
    EXPECT_EQ(place.read_only, GetParam().read_only);
    EXPECT_EQ(place.ok, place.error.empty()) << place.error;
    EXPECT_EQ(testing::Files_below(dir_), before);
}

INSTANTIATE_TEST_SUITE_P(
    Files, Output_place,
    ::testing::Values(Place_row{"NewFile", "new.info", true, false},
                      Place_row{"NewFileThroughADirectoryLink", "sublink/new.info", true, false},
                      Place_row{"MissingDirectory", "missing/c.info", false, false},
                      Place_row{"Directory", "sub", false, false},
                      Place_row{"ReadOnlyFile", "locked", false, true}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(File_system, OutputPlaceInADirectoryTheUserMayNotWrite) {
    testing::Open_for_everyone(dir_);
    std::filesystem::create_directories(Path("closed"));
    std::filesystem::permissions(Path("closed"), std::filesystem::perms(0555));
    const std::string error = testing::Run_unprivileged([&] {
        const File_result place = Check_output_place(Path("closed/c.info"));
        return place.ok ? std::string("ok") : place.error;
    });
    EXPECT_EQ(error, Error_text(EACCES));
    EXPECT_TRUE(std::filesystem::is_empty(Path("closed")));
}

TEST_F(File_system, OutputPlaceOfADeviceIsNotOpened) {
    EXPECT_TRUE(Check_output_place("/dev/null").ok);
    // A FIFO without a reader would hold an open for writing.
    ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
    EXPECT_TRUE(Check_output_place(Path("fifo")).ok);
}

// ---- two names for one file ----

struct Clash_row {
    const char* label;
    std::vector<Named_file> files;  // paths below the test's directory, "/..." as they are
    int first, second;              // -1: no clash
};

void PrintTo(const Clash_row& row, std::ostream* os) { *os << row.label; }

class File_clashes : public File_system, public ::testing::WithParamInterface<Clash_row> {};

TEST_P(File_clashes, FoundByWhatTheNamesReach) {
    Write("prog.hex", "x");
    Write("exists", "x");
    std::filesystem::create_directories(Path("sub"));
    std::filesystem::create_symlink("exists", Path("link"));
    std::filesystem::create_symlink("sub", Path("sublink"));
    std::filesystem::create_hard_link(Path("exists"), Path("hard"));
    std::filesystem::current_path(dir_);
    std::vector<Named_file> files = GetParam().files;
    for (Named_file& f : files) {
        if (!f.path.starts_with("/")) f.path = (f.path.starts_with("rel:") ? f.path.substr(4) : Path(f.path));
    }
    const std::optional<File_clash> clash = Find_clash(files);
    if (GetParam().first < 0) {
        EXPECT_FALSE(clash) << clash->first << " " << clash->second;
    } else {
        ASSERT_TRUE(clash);
        EXPECT_EQ(clash->first, static_cast<std::size_t>(GetParam().first));
        EXPECT_EQ(clash->second, static_cast<std::size_t>(GetParam().second));
    }
}

const auto W = File_use::Written;
const auto R = File_use::Read;

INSTANTIATE_TEST_SUITE_P(
    Files, File_clashes,
    ::testing::Values(
        Clash_row{"OneNewNameThrice", {{"a", "same", W}, {"b", "same", W}, {"c", "same", W}}, 0, 1},
        Clash_row{"DotSpelling", {{"a", "rel:new", W}, {"b", "rel:./sub/../new", W}}, 0, 1},
        Clash_row{"LinkAndItsFile", {{"a", "exists", W}, {"b", "link", W}}, 0, 1},
        Clash_row{"HardLink", {{"a", "hard", W}, {"b", "exists", W}}, 0, 1},
        Clash_row{"NewFileThroughADirectoryLink", {{"a", "sub/new", W}, {"b", "sublink/new", W}}, 0, 1},
        Clash_row{"OutputOnTheProgram", {{"hex", "prog.hex", R}, {"out", "other", W}, {"cov", "prog.hex", W}}, 0, 2},
        Clash_row{"CaseVariantOfAnExistingFile", {{"hex", "prog.hex", R}, {"cov", "PROG.HEX", W}}, 0, 1},
        Clash_row{"TwoReadsOfOneFile", {{"hex", "prog.hex", R}, {"sym", "prog.hex", R}}, -1, -1},
        Clash_row{"DifferentFiles", {{"a", "one", W}, {"b", "two", W}, {"c", "sub/one", W}}, -1, -1},
        Clash_row{"DeviceTakesOneAfterAnother", {{"a", "/dev/null", W}, {"b", "/dev/null", W}}, -1, -1},
        Clash_row{"MissingDirectorySameSpelling", {{"a", "no/x", W}, {"b", "no/./x", W}, {"c", "no/x", W}}, 0, 2}),
    [](const auto& info) { return std::string(info.param.label); });

// Writes through one descriptor follow each other; a name that replaces the
// file behind it does not.
TEST_F(File_system, DescriptorClashesOnlyWithAnotherNameOfItsFile) {
    Write("log", "");
    const int fd = open(Path("log").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    const std::string through = "/dev/fd/" + std::to_string(fd);
    EXPECT_FALSE(Find_clash({{"a", through, W}, {"b", "/proc/self/fd/" + std::to_string(fd), W}}));
    const std::optional<File_clash> clash = Find_clash({{"a", through, W}, {"b", Path("log"), W}});
    close(fd);
    EXPECT_TRUE(clash);
}

}  // namespace
}  // namespace tavro
