/*
 * Checks how a typed name is split into drive, directory and file, and how the parts become a full
 * path again. Split_path fills gaps from the defaults in File_names; Compose_load_path only joins
 * text, while Compose_save_path also changes the current directory. The load rows need no real
 * directories, but the save rows run in a temporary one. The last tests cover setting the defaults
 * and returning to them.
 */
#include "files/file_names.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>

#include "files/temp_dir.h"

namespace tavro {
namespace {

// What was typed and the three parts expected from it, with /WORK as the default directory and no
// default drive.
struct Split_row {
    const char* label;
    const char* typed;
    const char* drive;
    const char* directory;
    const char* file;
};

class Split_path_table : public ::testing::TestWithParam<Split_row> {};

TEST_P(Split_path_table, GivesDriveDirectoryAndFile) {
    File_names names;
    names.Default_drive = "";
    names.Default_dir = "/WORK";
    const Split_row& row = GetParam();
    const Path_parts parts = Split_path(names, row.typed);
    EXPECT_EQ(parts.drive, row.drive);
    EXPECT_EQ(parts.directory, row.directory);
    EXPECT_EQ(parts.file, row.file);
}

// The separator before the name stays with the file part, so "SUB/DATA.HEX" gives "SUB" and
// "/DATA.HEX". The default directory is used only if neither drive nor directory was typed. A
// colon after a separator makes no drive, and a drive may have more than one letter, as LPT1:
// shows. An empty file part becomes "*.*".
INSTANTIATE_TEST_SUITE_P(
    Paths, Split_path_table,
    ::testing::Values(
        Split_row{"PlainName", "DATA.HEX", "", "/WORK", "DATA.HEX"},
        Split_row{"LeadingSeparator", "/DATA.HEX", "", "/WORK", "/DATA.HEX"},
        Split_row{"RelativeDirectory", "SUB/DATA.HEX", "", "SUB", "/DATA.HEX"},
        Split_row{"DriveAndDirectory", "C:/WORK/DATA.HEX", "C:", "/WORK", "/DATA.HEX"},
        Split_row{"DriveOnlyName", "A:DATA.HEX", "A:", "", "DATA.HEX"},
        Split_row{"DriveRootName", "A:/DATA.HEX", "A:", "", "/DATA.HEX"},
        Split_row{"DriveAlone", "A:", "A:", "", "*.*"},
        Split_row{"Empty", "", "", "/WORK", "*.*"},
        Split_row{"DirectoryOnly", "/TMP/", "", "/TMP", "/"},
        Split_row{"AbsoluteDirectory", "/HOME/USER/X.HEX", "", "/HOME/USER", "/X.HEX"},
        Split_row{"ColonInsideAPath", "/TMP/A:B/X.HEX", "", "/TMP/A:B", "/X.HEX"},
        Split_row{"PrinterDevice", "LPT1:", "LPT1:", "", "*.*"}),
    [](const auto& info) { return std::string(info.param.label); });

struct Load_row {
    const char* label;
    const char* typed;
    const char* full_path;
};

class Compose_load_table : public ::testing::TestWithParam<Load_row> {};

// The directory is read before and after, because composing a load path must leave the process
// where it is. /WORK need not exist.
TEST_P(Compose_load_table, ComposesWithoutChangingDirectory) {
    File_names names;
    names.Default_dir = "/WORK";
    const std::string before = Current_directory();
    EXPECT_EQ(Compose_load_path(Split_path(names, GetParam().typed)), GetParam().full_path);
    EXPECT_EQ(Current_directory(), before);
}

// A separator is added only where directory and file lack one: "/WORK" and "X.HEX" need it,
// "/WORK" and "/X.HEX" do not. "A:X.HEX" has no directory part and gets none, as "A:/X.HEX" would
// name a different place.
INSTANTIATE_TEST_SUITE_P(
    Paths, Compose_load_table,
    ::testing::Values(Load_row{"PlainName", "X.HEX", "/WORK/X.HEX"},
                      Load_row{"LeadingSeparatorSameFile", "/X.HEX", "/WORK/X.HEX"},
                      Load_row{"RelativeDirectory", "SUB/X.HEX", "SUB/X.HEX"},
                      Load_row{"DriveKeepsItsCurrentDirectory", "A:X.HEX", "A:X.HEX"},
                      Load_row{"DriveRoot", "A:/X.HEX", "A:/X.HEX"},
                      Load_row{"RootDefault", "", "/WORK/*.*"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(Compose_load, RootDefaultDirectoryGivesNoDoubledSeparator) {
    File_names names;
    names.Default_dir = "/";
    EXPECT_EQ(Compose_load_path(Split_path(names, "X.HEX")), "/X.HEX");
}

// The SAVE form enters real directories, so its rows run in a temporary one.
struct Save_row {
    const char* label;
    const char* typed;      // "@" the temporary directory, "^" the same upper-cased
    bool ok;
    // On failure this is the part that could not be entered, such as "NOSUCH" or "A:", not a full
    // path.
    const char* full_path;
    const char* cwd;        // below the temporary directory
};

class Compose_save_table : public testing::Temp_dir_test,
                           public ::testing::WithParamInterface<Save_row> {
protected:
    // Puts the real directory into a row's text, as its name is known only at run time. It expects
    // a directory name without '@' or '^', because each search starts again at the front.
    static std::string Substitute(std::string text, const std::string& real) {
        for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@'))
            text.replace(at, 1, real);
        for (std::size_t at = text.find('^'); at != std::string::npos; at = text.find('^'))
            text.replace(at, 1, Upper(real));
        return text;
    }
    static std::string Upper(std::string text) {
        // The cast to unsigned char is needed because toupper is undefined for negative values,
        // which a plain char can have.
        for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return text;
    }
};

TEST_P(Compose_save_table, EntersTheDirectoryAndComposes) {
    // Links are resolved first, so that the name can be compared with what Current_directory
    // returns.
    const std::string real = std::filesystem::canonical(dir_).string();
    std::filesystem::create_directory(real + "/sub");
    File_names names;
    names.Default_dir = real;
    // Every row starts from this directory, so an empty cwd in a failing row proves that nothing
    // was entered.
    ASSERT_TRUE(Change_directory(real));

    const Save_row& row = GetParam();
    const Composed_path composed =
        Compose_save_path(Split_path(names, Substitute(row.typed, real)));
    EXPECT_EQ(composed.ok, row.ok);
    EXPECT_EQ(composed.Full_path, Substitute(row.full_path, real));
    EXPECT_EQ(Current_directory(), real + row.cwd);
}

// "SUB" finds the directory "sub". A relative path becomes absolute with the spelling on disk,
// "@/sub/DATA.HEX", while an absolute one keeps the typed spelling although the process is then in
// "/sub".
INSTANTIATE_TEST_SUITE_P(
    Paths, Compose_save_table,
    ::testing::Values(
        Save_row{"PlainName", "DATA.HEX", true, "@/DATA.HEX", ""},
        Save_row{"LeadingSeparatorSameFile", "/DATA.HEX", true, "@/DATA.HEX", ""},
        Save_row{"RelativeDirectoryBecomesAbsolute", "SUB/DATA.HEX", true, "@/sub/DATA.HEX",
                 "/sub"},
        Save_row{"UpperCasedPathFindsLowerCaseDirectory", "^/SUB/X.HEX", true, "^/SUB/X.HEX",
                 "/sub"},
        Save_row{"UnknownDirectory", "NOSUCH/X.HEX", false, "NOSUCH", ""},
        Save_row{"DriveLetterFails", "A:X.HEX", false, "A:", ""},
        Save_row{"DriveRootFails", "A:/X.HEX", false, "A:", ""}),
    [](const auto& info) { return std::string(info.param.label); });

class Directory_defaults : public testing::Temp_dir_test {};

// The test first leaves for "/", so a restore that did nothing would be noticed. With the default
// drive C: the restore fails and the process stays in "/".
TEST_F(Directory_defaults, RestoreDirectoryReturnsToTheDefault) {
    const std::string real = std::filesystem::canonical(dir_).string();
    File_names names;
    Set_default_paths(names, real);
    ASSERT_TRUE(Change_directory("/"));
    EXPECT_TRUE(Restore_directory(names));
    EXPECT_EQ(Current_directory(), real);

    names.Default_drive = "C:";
    ASSERT_TRUE(Change_directory("/"));
    EXPECT_FALSE(Restore_directory(names));
    EXPECT_EQ(Current_directory(), "/");
}

// The default file is a mask with its separator in front and a blank at the end, and the blank is
// part of the expected value.
TEST(Default_paths, StartDirectorySplitsIntoDefaults) {
    File_names names;
    Set_default_paths(names, "/home/user/work");
    EXPECT_EQ(names.Default_drive, "");
    EXPECT_EQ(names.Default_dir, "/home/user/work");
    EXPECT_EQ(names.Default_file, "/*.* ");
    EXPECT_EQ(Default_directory_file(names, "KLEM51.LST"), "/home/user/work/KLEM51.LST");
}

// Here the directory is itself a separator. Joining it with a name must give "/TAVRO.PCK", not two
// separators in a row.
TEST(Default_paths, RootGivesOneSeparator) {
    File_names names;
    Set_default_paths(names, "/");
    EXPECT_EQ(names.Default_dir, "/");
    EXPECT_EQ(names.Default_file, "/*.* ");
    EXPECT_EQ(Default_directory_file(names, "TAVRO.PCK"), "/TAVRO.PCK");
}

}  // namespace
}  // namespace tavro
