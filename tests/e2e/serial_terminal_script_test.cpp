// The serial terminal in script mode: typing during Go, the firmware's
// answers as they come, scrolling through more than 1000 characters, bytes
// given in hex, Space as a key for the firmware, the output since reset.
#include "e2e/disk_files.h"
#include "e2e/interactive_support.h"

namespace tavro::e2e {
namespace {

struct Row_text {
    int row;
    std::string text;  // the row starts with it
};

struct Terminal_row {
    const char* name;
    const char* keys;  // after the logo's SPACE; the last DUMP is t.txt
    std::vector<Row_text> rows;
};

class Serial_terminal_script : public Interactive_test,
                               public testing::WithParamInterface<Terminal_row> {};

// serial_lines.hex sends "Line 000" .. "Line 149" (1500 characters), then
// echoes what it receives. The first key of the script during a Go comes
// once the run has gone on for a while, so the lines are all out by then;
// the keys after it follow at once, so "ESC ALT-G ESC" gives the echo of
// keys typed just before time to come.
TEST_P(Serial_terminal_script, ShowsWhatTheFirmwareSent) {
    const Terminal_row& row = GetParam();
    Write("p.hex", Read_file(std::string(TAVRO_SOURCE_DIR) + "/tests/e2e/programs/serial_lines.hex"));
    ASSERT_EQ(Run(std::string("SPACE ") + row.keys, "p.hex"), 0) << Read("err.txt");
    for (const Row_text& r : row.rows)
        EXPECT_EQ(Row("t.txt", r.row).substr(0, r.text.size()), r.text)
            << "row " << r.row << "\n" << Read("t.txt");
}

const Terminal_row terminal_rows[] = {
    {"TypingDuringGoIsEchoed",
     "ALT-E ALT-G \"hi there\" ENTER ESC DUMP t.txt",
     {{1, " Serial terminal "}, {23, "Line 149"}, {24, "hi there "},
      {25, " AltG-Go  F2-Hex byte"}}},
    {"RunningViewNamesEscAsStop",
     "ALT-E ALT-G \"x\" ESC ALT-G DUMP t.txt",
     {{1, " Serial terminal  -  running"}, {24, "x "}, {25, " ESC-Stop Go"}}},
    {"KeysTypedBeforeGoWaitForIt",
     "ALT-E \"abc\" DUMP t.txt",
     {{1, " Serial terminal                                               input waiting: 3"},
      {23, "  "}}},
    {"KeysTypedBeforeGoArriveDuringIt",
     "ALT-E \"abc\" ALT-G DUMP t.txt",
     {{1, " Serial terminal  -  running                                   input waiting: 0"},
      {24, "abc "}}},
    {"OutputAfter1000CharactersIsAllThere",
     "ALT-E ALT-G \"!\" ESC HOME DUMP t.txt",
     {{2, "Line 000"}, {24, "Line 022"}}},
    {"PageUpScrollsBackOnePage",
     "ALT-E ALT-G \"!\" ESC PGUP DUMP t.txt",
     {{2, "Line 106"}, {24, "Line 128"}}},
    {"PageDownComesBack",
     "ALT-E ALT-G \"!\" ESC ALT-G ESC HOME PGDN PGDN END DUMP t.txt",
     {{23, "Line 149"}, {24, "! "}}},
    {"SpaceGoesToTheFirmware",
     "ALT-E ALT-G \"a b c\" ESC ALT-G ESC DUMP t.txt",
     {{24, "a b c "}}},
    {"HexByteIsSent",
     "ALT-E ALT-G F2 \"4\" \"1\" F2 \"7e\" \"z\" ESC ALT-G ESC DUMP t.txt",
     {{24, "A~z "}}},
    {"OtherKeyDropsAHalfTypedHexByte",
     "ALT-E ALT-G F2 \"4\" \"g\" \"h\" ESC ALT-G ESC DUMP t.txt",
     {{24, "h "}}},
    {"OutputWithoutTheViewIsKept",
     "\"R\" \"G\" SPACE ALT-E DUMP t.txt",
     {{22, "Line 148"}, {23, "Line 149"}}},
    {"ResetClearsTheOutput",
     "\"R\" \"G\" SPACE ALT-H ALT-E DUMP t.txt",
     {{2, "  "}, {23, "  "}}},
    {"LeavingDuringGoShowsTheRunScreen",
     "ALT-E ALT-G ALT-E DUMP t.txt",
     {{25, "  GO, press space to stop"}}},
    {"EscLeavesTheIdleView",
     "ALT-E ESC DUMP t.txt",
     {{1, "   File         Memory"}}},
};

INSTANTIATE_TEST_SUITE_P(Rows, Serial_terminal_script, testing::ValuesIn(terminal_rows),
                         [](const auto& info) { return std::string(info.param.name); });

// A pseudo terminal whose peer never reads: the view says how many bytes
// were dropped for it. serial_flood.hex sends a byte every 20 instructions
// or so; the Go lasts until the ESC after it, about 2.5 million instructions.
TEST_F(Interactive_test, SerialViewCountsWhatThePtyPeerDidNotRead) {
    Write("p.hex", Read_file(std::string(TAVRO_SOURCE_DIR) + "/tests/e2e/programs/serial_flood.hex"));
    ASSERT_EQ(Run("SPACE ALT-E ALT-G ESC DUMP t.txt", "--serial-pty p.hex"), 0) << Read("err.txt");
    const std::string title = Row("t.txt", 1);
    const std::size_t at = title.find("dropped: ");
    ASSERT_NE(at, std::string::npos) << title;
    EXPECT_GT(std::stoul(title.substr(at + 9)), 0u) << title;
    EXPECT_NE(title.find("  input: 0"), std::string::npos) << title;
    EXPECT_EQ(title.rfind(" Serial terminal  -  line on /dev/pts/", 0), 0u) << title;
}

}  // namespace
}  // namespace tavro::e2e
