#include "dap/protocol.h"

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tavro::dap {
namespace {

// What the reader makes of a stream fed in pieces of the given size:
// bodies as they are, faults as "!" and their text.
std::vector<std::string> Frames_of(const std::string& stream, std::size_t piece) {
    Frame_reader reader;
    std::vector<std::string> out;
    for (std::size_t at = 0; at < stream.size(); at += piece) {
        reader.Feed(std::string_view(stream).substr(at, piece));
        for (Frame f; reader.Next(f);) out.push_back(f.ok ? f.body : "!" + f.error);
    }
    return out;
}

struct Framing_case {
    const char* name;
    std::string stream;
    std::vector<std::string> frames;
    friend void PrintTo(const Framing_case& c, std::ostream* os) { *os << c.name; }
};

class FrameReader : public ::testing::TestWithParam<Framing_case> {};

// Every case must give the same frames whether the bytes come at once or one by one.
TEST_P(FrameReader, CutsTheStreamIntoMessages) {
    const Framing_case& c = GetParam();
    EXPECT_EQ(Frames_of(c.stream, c.stream.size() + 1), c.frames);
    EXPECT_EQ(Frames_of(c.stream, 1), c.frames);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FrameReader,
    ::testing::Values(
        Framing_case{"Two", "Content-Length: 2\r\n\r\n{}Content-Length: 3\r\n\r\n[1]", {"{}", "[1]"}},
        Framing_case{"OtherFieldsAndCase",
                     "content-type: x\r\ncontent-LENGTH:   4 \r\n\r\nnull",
                     {"null"}},
        Framing_case{"LoneLineFeeds", "Content-Length: 2\n\n{}", {"{}"}},
        Framing_case{"BodyMayHoldHeaders", "Content-Length: 21\r\n\r\nContent-Length: 0\r\n\r\n", {"Content-Length: 0\r\n\r\n"}},
        Framing_case{"NoLengthThenGood",
                     "X: 1\r\n\r\nContent-Length: 2\r\n\r\n{}",
                     {"!a message without Content-Length was skipped", "{}"}},
        Framing_case{"LengthNotANumber",
                     "Content-Length: ten\r\n\r\n0123456789Content-Length: 1\r\n\r\n1",
                     {"!Content-Length is not a number: ten", "1"}},
        Framing_case{"LengthTooLarge",
                     "Content-Length: 99999999999\r\n\r\nContent-Length: 1\r\n\r\n2",
                     {"!Content-Length 99999999999 is larger than 16777216 bytes", "2"}},
        Framing_case{"LineWithoutColon",
                     "hello\r\n\r\nContent-Length: 1\r\n\r\n3",
                     {"!header line without a colon: hello", "3"}},
        Framing_case{"Incomplete", "Content-Length: 5\r\n\r\nabc", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FrameReader, AHeaderThatNeverEndsIsDroppedNotBuffered) {
    Frame_reader reader;
    std::vector<std::string> got;
    for (const std::string& piece : {std::string(70000, 'x'), std::string("Content-Length: 1\r\n\r\n7")}) {
        reader.Feed(piece);
        for (Frame f; reader.Next(f);) got.push_back(f.ok ? f.body : "!");
    }
    EXPECT_EQ(got, (std::vector<std::string>{"!", "7"}));
    EXPECT_FALSE(reader.Pending());
}

TEST(FrameReader, AHeaderAfterGarbageOnItsLineIsFound) {
    Frame_reader reader;
    reader.Feed("junk junk Content-Length: 1\r\n\r\n8");
    std::vector<std::string> got;
    for (Frame f; reader.Next(f);) got.push_back(f.ok ? f.body : "!" + f.error);
    EXPECT_EQ(got, (std::vector<std::string>{"!header line with a bad name: junk junk Content-Length: 1", "8"}));
}

TEST(FrameReader, FramedWritesTheLengthInBytes) {
    EXPECT_EQ(Framed("{\"a\":\"\xC3\xA9\"}"), "Content-Length: 10\r\n\r\n{\"a\":\"\xC3\xA9\"}");
}

}  // namespace
}  // namespace tavro::dap
