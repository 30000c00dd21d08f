// Where the space beside the 80x25 cells goes on larger terminals: the side
// panel, the source pane and the serial terminal never overlap each other or
// the screen, and an 80x25 terminal has none of them.
#include <gtest/gtest.h>

#include "platform/text_screen.h"

namespace tavro {
namespace {

struct Place_case {
    const char* name;
    int rows, columns;
    bool side_used;
    Beside_place side, source, serial;
};

bool Same(const Beside_place& a, const Beside_place& b) {
    if (!a.Used() || !b.Used()) return a.Used() == b.Used();
    return a.top == b.top && a.left == b.left && a.rows == b.rows && a.columns == b.columns;
}

bool Overlap(const Beside_place& a, const Beside_place& b) {
    return a.Used() && b.Used() && a.top < b.top + b.rows && b.top < a.top + a.rows &&
           a.left < b.left + b.columns && b.left < a.left + a.columns;
}

class Beside_layout_cases : public testing::TestWithParam<Place_case> {};

TEST_P(Beside_layout_cases, PlacesEachPaneApart) {
    const Place_case& c = GetParam();
    const Beside_layout l = Lay_out_beside(c.rows, c.columns, c.side_used);
    EXPECT_TRUE(Same(l.side, c.side)) << l.side.top << "," << l.side.left << " " << l.side.rows << "x" << l.side.columns;
    EXPECT_TRUE(Same(l.source, c.source))
        << l.source.top << "," << l.source.left << " " << l.source.rows << "x" << l.source.columns;
    EXPECT_TRUE(Same(l.serial, c.serial))
        << l.serial.top << "," << l.serial.left << " " << l.serial.rows << "x" << l.serial.columns;
    const Beside_place screen{0, 0, Text_screen::Rows, Text_screen::Columns};
    const Beside_place side = c.side_used ? l.side : Beside_place{};
    for (const Beside_place* p : {&side, &l.source, &l.serial}) {
        EXPECT_FALSE(Overlap(*p, screen));
        if (p->Used()) {
            EXPECT_LE(p->top + p->rows, c.rows);
            EXPECT_LE(p->left + p->columns, c.columns);
        }
    }
    EXPECT_FALSE(Overlap(side, l.source));
    EXPECT_FALSE(Overlap(side, l.serial));
    EXPECT_FALSE(Overlap(l.source, l.serial));
}

const Place_case place_cases[] = {
    {"Exact80x25", 25, 80, true, {}, {}, {}},
    {"Wide160x50", 50, 160, false, {1, 81, 7, 14}, {0, 81, 25, 79}, {25, 0, 25, 160}},
    {"Wide160x50WithTimer2", 50, 160, true, {1, 81, 7, 14}, {9, 81, 16, 79}, {25, 0, 25, 160}},
    {"WideOnly120x25", 25, 120, false, {1, 81, 7, 14}, {0, 81, 25, 39}, {}},
    {"NarrowRightGoesBelow100x30", 30, 100, true, {1, 81, 7, 14}, {25, 0, 5, 100}, {}},
    {"TallOnly80x50", 50, 80, false, {25, 66, 7, 14}, {25, 0, 12, 80}, {37, 0, 13, 80}},
    {"TallWithTimer2Below80x50", 50, 80, true, {25, 66, 7, 14}, {32, 0, 9, 80}, {41, 0, 9, 80}},
    {"TooFewRows80x28", 28, 80, false, {}, {}, {}},
};

INSTANTIATE_TEST_SUITE_P(Sizes, Beside_layout_cases, testing::ValuesIn(place_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavro
