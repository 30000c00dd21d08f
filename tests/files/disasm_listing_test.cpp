// The disassembly listing: its page heads, columns and ends.
#include "files/disasm_listing.h"

#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "core/simulator.h"

namespace tavro {
namespace {

// Ends the title line, adds a blank line and then the column names. With the form feed line and
// the title, a page head is four lines ended by CR LF.
const std::string Page_head_rest = "\r\n"
                                   "\r\n"
                                   "addresse  code    instr                 ASCII\r\n";

std::string Page_head(int page) {
    return "\f\r\n TAVRO  Disassembler" + std::string(32, ' ') + "page " + std::to_string(page) +
           Page_head_rest;
}

// Both addresses are inclusive, so equal ones still list one instruction. The listing must also
// report success, or the calling test fails.
std::string Listing(Simulator& sim, std::uint16_t from, std::uint16_t to) {
    std::ostringstream out;
    EXPECT_TRUE(Write_disasm_listing(sim, out, from, to));
    return out.str();
}

// Splits at CR LF and drops the ends. Text after the last CR LF is a test failure and is not
// returned, so a lone LF cannot pass as a line end.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = text.find("\r\n", pos);
        if (end == std::string::npos) {
            ADD_FAILURE() << "text does not end with CR LF";
            break;
        }
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    return lines;
}

// The instruction lines only (head lines dropped).
std::vector<std::string> Instruction_lines(const std::string& text) {
    std::vector<std::string> lines;
    for (const std::string& line : Lines(text))
        if (line.size() > 41 && line[40] == ';') lines.push_back(line);
    return lines;
}

// Writes straight into code memory. Tests with an instruction that runs past FFFF place the bytes
// at 0000 with a second call.
void Put(Simulator& sim, std::uint16_t address, std::vector<std::uint8_t> bytes) {
    for (std::uint8_t b : bytes) sim.m.Code_memory[address++] = b;
}

// The bytes 02 and 03 are not printable and become blanks, 45 is 'E', which gives ";  E". The text
// before the padding has 28 characters, so 12 blanks put the ';' at index 40.
TEST(Disasm_listing, ExampleLineUnderTheFirstPageHead) {
    auto sim = Make_simulator();
    Put(*sim, 0x0200, {0x02, 0x03, 0x45});
    // Address from column 2, bytes from 11, mnemonic from 19, ';' in 41.
    const std::string line = " 0200     020345  LJMP  0345" + std::string(12, ' ') + ";  E";
    ASSERT_EQ(line.find(';'), 40u);
    EXPECT_EQ(Listing(*sim, 0x0200, 0x0200), Page_head(1) + line + "\r\n");
}

// The padding shrinks as the instruction text grows: 29 characters need 11 blanks, 26 need 14. The
// blank after "INC   A" belongs to the instruction text. The character column has as many
// characters as the instruction has bytes.
TEST(Disasm_listing, OneAndTwoByteLinesKeepTheColumns) {
    auto sim = Make_simulator();
    Put(*sim, 0x0000, {0x74, 0x41, 0x04});
    const auto lines = Instruction_lines(Listing(*sim, 0, 2));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], " 0000     7441    MOV   A,#41" + std::string(11, ' ') + ";tA");
    EXPECT_EQ(lines[1], " 0002     04      INC   A " + std::string(14, ' ') + "; ");
}

// The operands sit on both sides of the limits: 7F is shown as it is and 20 is the blank itself,
// while 1F and 80 are replaced by blanks, as is the opcode 90.
TEST(Disasm_listing, CharacterColumnShows32To127Only) {
    auto sim = Make_simulator();
    Put(*sim, 0x0000, {0x90, 0x7F, 0x20, 0x90, 0x1F, 0x80});  // MOV DPTR twice
    const auto lines = Instruction_lines(Listing(*sim, 0, 3));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(40), "; \x7F ");
    EXPECT_EQ(lines[1].substr(40), ";   ");
}

// 17 full pages hold 17 * 58 = 986 instructions, which leaves 38 of the 1024 for page 18. Each
// page adds four head lines to the total.
TEST(Disasm_listing, PagesHold58InstructionLines) {
    auto sim = Make_simulator();  // all NOP
    const std::string text = Listing(*sim, 0x0000, 0x03FF);
    const auto lines = Lines(text);
    ASSERT_EQ(lines.size(), 1024u + 18 * 4);  // 1024 NOPs need 18 pages
    std::vector<std::string> pages;  // the text split at its form feeds
    // Every page starts with its form feed, so the search begins one character later. On the last
    // page next is npos, substr takes the rest and the loop ends.
    for (std::size_t pos = 0; pos != std::string::npos;) {
        const std::size_t next = text.find('\f', pos + 1);
        pages.push_back(text.substr(pos, next == std::string::npos ? next : next - pos));
        pos = next;
    }
    ASSERT_EQ(pages.size(), 18u);
    for (int page = 1; page <= 18; ++page) {
        const std::string& body = pages[page - 1];
        EXPECT_EQ(body.substr(0, Page_head(page).size()), Page_head(page));
        EXPECT_EQ(Instruction_lines(body).size(), page < 18 ? 58u : 1024u - 17 * 58) << "page " << page;
    }
    EXPECT_EQ(Instruction_lines(text).back().substr(0, 6), " 03FF ");
}

// The end address limits where an instruction may start, not where it may end. The LJMP at 0000 is
// listed whole for an end of 0001, and an end of 0003 adds the NOP that follows it.
TEST(Disasm_listing, LastInstructionMayReachPastTheEnd) {
    auto sim = Make_simulator();
    Put(*sim, 0x0000, {0x02, 0x12, 0x34});
    auto lines = Instruction_lines(Listing(*sim, 0x0000, 0x0001));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(0, 28), " 0000     021234  LJMP  1234");
    lines = Instruction_lines(Listing(*sim, 0x0000, 0x0003));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].substr(0, 6), " 0003 ");
}

// FFF0 to FFFD hold 14 NOPs, and the LJMP at FFFE makes 15 lines. Its third byte comes from 0000,
// so the target reads 4142.
TEST(Disasm_listing, InstructionCoveringFFFFEndsWithoutWrapping) {
    auto sim = Make_simulator();
    Put(*sim, 0xFFFE, {0x02, 0x41});
    Put(*sim, 0x0000, {0x42});
    const auto lines = Instruction_lines(Listing(*sim, 0xFFF0, 0xFFFF));
    ASSERT_EQ(lines.size(), 15u);
    // The operand byte from 0000 is disassembled and shown in the character
    // column, as in the code column; the listing does not go on at 0000.
    EXPECT_EQ(lines.back().substr(0, 28), " FFFE     024142  LJMP  4142");
    EXPECT_EQ(lines.back().substr(40), "; AB");
}

TEST(Disasm_listing, TopInstructionEndsAlsoBeforeTheLastAddress) {
    // The range ends at FFFE, but the instruction there reaches FFFF: the
    // listing ends after it instead of starting again at 0000.
    auto sim = Make_simulator();
    Put(*sim, 0xFFFE, {0x75, 0x61});
    Put(*sim, 0x0000, {0x62});
    const auto lines = Instruction_lines(Listing(*sim, 0xFFFE, 0xFFFE));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(40), ";uab");
}

// The next address after this two-byte instruction would be 0001 in 16 bits, which is again below
// the end FFFF. The end of the listing therefore cannot be found by comparing the wrapped address
// alone.
TEST(Disasm_listing, ListingOfFFFFAloneEnds) {
    auto sim = Make_simulator();
    Put(*sim, 0xFFFF, {0x74});
    Put(*sim, 0x0000, {0x43});
    const auto lines = Instruction_lines(Listing(*sim, 0xFFFF, 0xFFFF));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(0, 27), " FFFF     7443    MOV   A,#");
    EXPECT_EQ(lines[0].substr(40), ";tC");
}

// Stands in for the user interface: it answers reports with the preset stop value and records the
// calls the listing makes. With stop left false the listing goes on.
class Answering_host : public Null_host {
public:
    bool stop = false;
    int reports = 0;
    std::vector<std::string> messages;
    int restores = 0;
    bool Stop_or_continue(const Report&) override {
        ++reports;
        return stop;
    }
    // Stores a string of its own, because the view need not stay valid after the call.
    void Show_message(std::string_view text) override { messages.emplace_back(text); }
    void Restore_message() override { ++restores; }
};

// A Code_map entry covers 400 hex addresses, so entry 1 begins at 0400. The lines are 03FC, 03FD
// and 03FE; 03FF gets none although it lies below the undefined block. The user is asked only
// once.
TEST(Disasm_listing, EscAtAnUndefinedBlockEndsAfterTheCurrentLine) {
    auto sim = Make_simulator();
    Answering_host host;
    host.stop = true;
    sim->host = &host;
    sim->s.Code_map[1] = Map_undefined;  // 0400..07FF
    const auto lines = Instruction_lines(Listing(*sim, 0x03FC, 0x0500));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines.back().substr(0, 6), " 03FE ");
    EXPECT_EQ(host.reports, 1);
}

// No FF is written to Code_memory here: the undefined block itself makes the listing show FF,
// which is MOV R7,A. As FF is above 127, its character is a blank.
TEST(Disasm_listing, ContinuingAtAnUndefinedBlockListsFF) {
    auto sim = Make_simulator();
    Answering_host host;
    sim->host = &host;
    sim->s.Code_map[1] = Map_undefined;
    const auto lines = Instruction_lines(Listing(*sim, 0x03FF, 0x0400));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].substr(0, 40), " 0400     FF      MOV   R7,A" + std::string(12, ' '));
    EXPECT_EQ(lines[1].substr(40), "; ");
}

// Address texts passed by the caller appear in the message as typed, "0" and not "0000". Without
// them the numbers are shown with four hex digits. Each listing shows one message and restores it
// once.
TEST(Disasm_listing, ShowsProgressMessageWithTypedAddresses) {
    auto sim = Make_simulator();
    Answering_host host;
    sim->host = &host;
    std::ostringstream out;
    Write_disasm_listing(*sim, out, 0x0000, 0x03FF, "0", "3FF");
    Write_disasm_listing(*sim, out, 0x0010, 0x0020);
    EXPECT_EQ(host.messages, (std::vector<std::string>{"  Disassembling from  0 to 3FF  ...",
                                                       "  Disassembling from  0010 to 0020  ..."}));
    EXPECT_EQ(host.restores, 2);
}

// The base class sets up no buffer, so the very first character reaches overflow. Its eof answer
// makes the stream go bad, as a failed write to a file would.
class Full_disk_buffer : public std::streambuf {
protected:
    int_type overflow(int_type) override { return traits_type::eof(); }
};

TEST(Disasm_listing, WriteErrorIsReported) {
    auto sim = Make_simulator();
    Full_disk_buffer buffer;
    std::ostream out(&buffer);
    EXPECT_FALSE(Write_disasm_listing(*sim, out, 0, 0x3FF));
}

}  // namespace
}  // namespace tavro

namespace tavro {
namespace {

// With symbols: a label line before each labelled instruction, names in place
// of targets that leave the character column where it is, and no label line
// for a name the listing does not reach.
TEST(Disasm_listing_symbols, LabelLinesAndNamedTargets) {
    auto sim = Make_simulator();
    const std::vector<std::uint8_t> code = {0x12, 0x00, 0x06,   // 0000 LCALL 0006
                                            0x02, 0x00, 0x07,   // 0003 LJMP  0007
                                            0x22,               // 0006 RET
                                            0x00};              // 0007 NOP
    for (std::size_t i = 0; i < code.size(); ++i) sim->m.Code_memory[i] = code[i];
    // _helper fits between the mnemonic and column 41 and replaces 0006. The second name has 28
    // characters where 16 are free, so LJMP keeps 0007, yet the label line still shows the name in
    // full. _beyond lies above the end 0007 and appears nowhere.
    Symbol_table symbols;
    symbols.Add_code("_helper", 0x0006);
    symbols.Add_code("_a_name_much_too_long_for_it", 0x0007);
    symbols.Add_code("_beyond", 0x0100);
    std::ostringstream out;
    ASSERT_TRUE(Write_disasm_listing(*sim, out, 0x0000, 0x0007, {}, {}, &symbols));
    std::vector<std::string> lines = Lines(out.str());
    // Stops the test when there is no complete page head, since the erase below needs four lines
    // to exist.
    ASSERT_GE(lines.size(), 4u);
    lines.erase(lines.begin(), lines.begin() + 4);  // the page head
    // The character column stays at 41 on every instruction line.
    const std::vector<std::string> expected = {
        " 0000     120006  LCALL _helper         ;   ",
        " 0003     020007  LJMP  0007            ;   ",
        " _helper:",
        " 0006     22      RET                   ;\"",
        " _a_name_much_too_long_for_it:",
        " 0007     00      NOP                   ; ",
    };
    EXPECT_EQ(lines, expected);
}

}  // namespace
}  // namespace tavro
