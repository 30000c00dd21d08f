#include "ui/symbol_prompt.h"

#include <gtest/gtest.h>

#include "ui/window_test_support.h"

namespace tavro {
namespace {

// C names differ by case alone: a typed name finds its own symbol.
class Symbol_prompt : public ::testing::Test, public test::Window_ui_fixture {
protected:
    void SetUp() override {
        ui.symbols.Add_code("_ticks", 0x0120);
        ui.symbols.Add_code("_TICKS", 0x0340);
        Reset_window_stack(ui);
    }
    // The first key as a dialog hands it on (upper-cased, its raw byte
    // remembered), then the rest of the name and Return.
    std::optional<std::uint16_t> Ask(std::string_view typed) {
        terminal.Add_text(typed);
        terminal.Add_key(Key_return);
        const int first = Read_key(ui);
        return Ask_symbol_address(ui, first);
    }
};

TEST_F(Symbol_prompt, LowerCaseNameFindsTheLowerCaseSymbol) {
    EXPECT_EQ(Ask("_ticks"), std::optional<std::uint16_t>(0x0120));
}

TEST_F(Symbol_prompt, UpperCaseNameFindsTheUpperCaseSymbol) {
    EXPECT_EQ(Ask("_TICKS"), std::optional<std::uint16_t>(0x0340));
}

TEST_F(Symbol_prompt, FirstLetterKeepsItsCaseToo) {
    ui.symbols.Add_code("tick", 0x0400);
    ui.symbols.Add_code("Tick", 0x0500);
    EXPECT_EQ(Ask("tick"), std::optional<std::uint16_t>(0x0400));
    EXPECT_EQ(Ask("Tick"), std::optional<std::uint16_t>(0x0500));
}

}  // namespace
}  // namespace tavro
