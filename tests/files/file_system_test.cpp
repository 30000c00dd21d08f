#include "files/file_system.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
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

}  // namespace
}  // namespace tavro
