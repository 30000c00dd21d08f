// The outside end of the serial port: the output as a terminal shows it,
// typed input in order, and the pseudo terminal both ways.
#include "ui/serial_terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace tavro {
namespace {

void Send(Serial_terminal& t, const std::string& bytes) {
    for (char c : bytes) t.Sent(static_cast<std::uint8_t>(c));
}

struct Screen_row {
    const char* name;
    std::string sent;
    std::vector<std::string> lines;
    int column;
};

class Serial_terminal_output : public ::testing::TestWithParam<Screen_row> {};

TEST_P(Serial_terminal_output, LinesAsATerminalShowsThem) {
    Serial_terminal t;
    Send(t, GetParam().sent);
    EXPECT_EQ(std::vector<std::string>(t.Lines().begin(), t.Lines().end()), GetParam().lines);
    EXPECT_EQ(t.Column(), GetParam().column);
    EXPECT_EQ(t.Sent_count(), GetParam().sent.size());
}

const Screen_row screen_rows[] = {
    {"CrLf", "ab\r\ncd", {"ab", "cd"}, 2},
    {"CrOverwrites", "hello\rJ", {"Jello"}, 1},
    {"BackspaceThenOverwrite", "abc\b\bX", {"aXc"}, 2},
    {"BackspaceStopsAtTheStart", "\b\bz", {"z"}, 1},
    {"TabToNextEight", "a\tb", {"a       b"}, 9},
    {"BellShowsNothing", "a\ab", {"ab"}, 2},
    {"ZeroAndFFAreGlyphs", std::string("\x00\xff", 2), {std::string("\x00\xff", 2)}, 2},
    {"WrapsAfterEighty", std::string(81, 'w'), {std::string(80, 'w'), "w"}, 1},
};

INSTANTIATE_TEST_SUITE_P(Rows, Serial_terminal_output, ::testing::ValuesIn(screen_rows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Serial_terminal, KeepsTheNewestLinesAndClears) {
    Serial_terminal t;
    for (std::size_t i = 0; i < Serial_terminal::Line_limit + 5; ++i)
        Send(t, std::to_string(i) + "\n");
    ASSERT_EQ(t.Lines().size(), Serial_terminal::Line_limit);
    EXPECT_EQ(t.Lines().front(), "6");
    EXPECT_EQ(t.Lines()[t.Lines().size() - 2], std::to_string(Serial_terminal::Line_limit + 4));
    t.Clear_output();
    EXPECT_EQ(t.Lines().size(), 1u);
    EXPECT_EQ(t.Sent_count(), 0u);
}

// Going back in time takes characters back: the view is what the shorter
// output gives, CR and BS overwrites undone; sent again, they come back.
TEST(Serial_terminal, UnsentCharactersLeaveTheViewAndComeBackWhenSentAgain) {
    const std::string first = "line one\r\nhello\rJ";
    const std::string rest = "\b\bXY\r\nthree";
    Serial_terminal t;
    Send(t, first + rest);
    t.Unsend(rest.size());
    Serial_terminal shorter;
    Send(shorter, first);
    EXPECT_EQ(std::vector<std::string>(t.Lines().begin(), t.Lines().end()),
              std::vector<std::string>(shorter.Lines().begin(), shorter.Lines().end()));
    EXPECT_EQ(t.Column(), shorter.Column());
    EXPECT_EQ(t.Sent_count(), first.size());
    for (const char c : rest) t.Sent_again(static_cast<std::uint8_t>(c));
    Serial_terminal whole;
    Send(whole, first + rest);
    EXPECT_EQ(std::vector<std::string>(t.Lines().begin(), t.Lines().end()),
              std::vector<std::string>(whole.Lines().begin(), whole.Lines().end()));
    EXPECT_EQ(t.Sent_count(), whole.Sent_count());
    t.Unsend(1000);  // more than was sent: back to nothing
    EXPECT_EQ(t.Lines().size(), 1u);
    EXPECT_EQ(t.Lines().front(), "");
    EXPECT_EQ(t.Sent_count(), 0u);
}

TEST(Serial_terminal, TypedBytesComeInOrderAndEndWithoutAPty) {
    Serial_terminal t;
    std::uint8_t ch = 0;
    EXPECT_FALSE(t.Peek(ch, false));
    EXPECT_TRUE(t.Ended());
    t.Type('a');
    t.Type(0x00);
    EXPECT_FALSE(t.Ended());
    ASSERT_TRUE(t.Peek(ch, false));
    EXPECT_EQ(ch, 'a');
    ASSERT_TRUE(t.Peek(ch, false));  // not taken: offered again
    EXPECT_EQ(ch, 'a');
    t.Take();
    ASSERT_TRUE(t.Peek(ch, false));
    EXPECT_EQ(ch, 0x00);
    t.Take();
    EXPECT_FALSE(t.Peek(ch, false));
}

// As the interactive program uses it: never waiting, asking the pty now and then.
TEST(Serial_terminal, PtyPeerWritesAndReads) {
    Serial_terminal t;
    std::string error;
    ASSERT_TRUE(t.Open_pty(error)) << error;
    EXPECT_FALSE(t.Ended());
    const int peer = open(t.Pty_name().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(peer, 0);
    ASSERT_EQ(write(peer, "\x00\xffok", 4), 4);
    std::string got;
    std::uint8_t ch = 0;
    for (int i = 0; i < 2000000 && got.size() < 4; ++i) {
        if (t.Peek(ch, false)) {
            got += static_cast<char>(ch);
            t.Take();
        }
    }
    EXPECT_EQ(got, std::string("\x00\xffok", 4));

    Send(t, "back\r\n");
    std::string echoed;
    char buffer[64];
    pollfd p{peer, POLLIN, 0};
    while (echoed.size() < 6 && poll(&p, 1, 2000) > 0) {
        const ssize_t n = read(peer, buffer, sizeof buffer);
        if (n <= 0) break;
        echoed.append(buffer, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(echoed, "back\r\n");
    close(peer);
}

}  // namespace
}  // namespace tavro
