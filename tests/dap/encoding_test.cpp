#include "dap/encoding.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tavro::dap {
namespace {

TEST(Base64, RoundTripsEveryLengthAndRefusesGarbage) {
    std::vector<std::uint8_t> bytes;
    for (int n = 0; n < 8; ++n) {
        const std::string text = Base64_encode(bytes.data(), bytes.size());
        EXPECT_EQ(text.size() % 4, 0u);
        EXPECT_EQ(Base64_decode(text), bytes) << text;
        bytes.push_back(static_cast<std::uint8_t>(0xF0 + n * 7));
    }
    const std::uint8_t abc[] = {'a', 'b', 'c', 0xFF};
    EXPECT_EQ(Base64_encode(abc, 4), "YWJj/w==");
    EXPECT_EQ(Base64_decode("YWJj/w"), std::vector<std::uint8_t>(abc, abc + 4));  // padding optional
    EXPECT_FALSE(Base64_decode("YW*j"));
    EXPECT_FALSE(Base64_decode("Y"));
    EXPECT_FALSE(Base64_decode("YQ==YQ"));
}

struct Reference_case {
    const char* text;
    bool ok;
    Memory_space space;
    std::int64_t address;
};

TEST(MemoryReference, ParsesTheSpacesAndBareCodeAddresses) {
    const Reference_case cases[] = {
        {"CODE:0x0123", true, Memory_space::Code, 0x123},
        {"0x0123", true, Memory_space::Code, 0x123},
        {"iram:0x30", true, Memory_space::Iram, 0x30},
        {"XDATA:16", true, Memory_space::Xdata, 16},
        {"XDATA", true, Memory_space::Xdata, 0},
        {"XDATA:0x10000", false, Memory_space::Code, 0},
        {"PDATA:0x10", false, Memory_space::Code, 0},
        {"CODE:", false, Memory_space::Code, 0},
        {"", false, Memory_space::Code, 0},
    };
    for (const Reference_case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<Memory_reference> r = Parse_reference(c.text);
        ASSERT_EQ(r.has_value(), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(r->space, c.space);
        EXPECT_EQ(r->address, c.address);
        EXPECT_EQ(Parse_reference(Reference_text(r->space, static_cast<std::uint32_t>(r->address)))->address,
                  c.address);
    }
}

TEST(ParseNumber, TakesHexDecimalAndCharacters) {
    EXPECT_EQ(Parse_number("0x3C"), 0x3C);
    EXPECT_EQ(Parse_number(" 3Ch "), 0x3C);
    EXPECT_EQ(Parse_number("60"), 60);
    EXPECT_EQ(Parse_number("-1"), -1);
    EXPECT_EQ(Parse_number("'A'"), 65);
    EXPECT_FALSE(Parse_number("0x"));
    EXPECT_FALSE(Parse_number("12z"));
    EXPECT_FALSE(Parse_number("FFh"));  // a hex number with h starts with a digit, as assemblers say
    EXPECT_FALSE(Parse_number(""));
}

TEST(BytesAsText, KeepsEveryByteAsOneCharacter) {
    EXPECT_EQ(Bytes_as_text("OK\r\n"), "OK\r\n");
    EXPECT_EQ(Bytes_as_text("\xB0\xFF"), "\xC2\xB0\xC3\xBF");
}

}  // namespace
}  // namespace tavro::dap
