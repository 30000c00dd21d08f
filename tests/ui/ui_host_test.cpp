// What the core and the run control notify, as the interactive host puts it
// on the main screen: row, column, text and attribute.
#include "ui/ui_host.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/defaults.h"
#include "debug/run_control.h"
#include "screen_test_support.h"
#include "ui/state_display.h"

namespace tavro {
namespace {

using test::Attrs_at;
using test::Text_at;

// One notification and the cells it must leave on the main screen. The one attribute is expected
// on each cell of the text.
struct Notice_row {
    const char* name;
    std::function<void(Simulator&)> notify;
    int row, column;
    const char* text;
    std::uint8_t attribute;
};

class Ui_host_notice : public ::testing::TestWithParam<Notice_row>, public test::Ui_fixture {};

// The host is installed and the main screen drawn before the notification, so the text is checked
// as it lands on top of the drawn screen.
TEST_P(Ui_host_notice, DrawsItsPlace) {
    const Notice_row& p = GetParam();
    Load_defaults(*sim);
    Ui_host host(*ui);
    sim->host = &host;
    Draw_main_screen(*ui);
    p.notify(*sim);
    // The length of the expected text sets how many cells are compared: "Condition 5" checks 11,
    // while trailing blanks in other rows also prove that the rest of the field is cleared.
    const int width = static_cast<int>(std::string(p.text).size());
    EXPECT_EQ(Text_at(ui->screen, p.row, p.column, width), p.text);
    char attr[3];
    std::snprintf(attr, sizeof attr, "%02X", p.attribute);
    std::string attrs;
    // Repeats the attribute with blanks only between the cells, so three cells of 0F give "0F 0F
    // 0F", the form Attrs_at returns.
    for (int i = 0; i < width; ++i) attrs += std::string(attr) + (i + 1 < width ? " " : "");
    EXPECT_EQ(Attrs_at(ui->screen, p.row, p.column, width), attrs);
}

// Goes through sim.host, so a host must be set before the call. The user stop passes 0 because its
// text shows no number.
void Stop(Simulator& sim, Stop_kind kind, int number) {
    sim.host->Show_stop_reason(Stop_reason{kind, number});
}

INSTANTIATE_TEST_SUITE_P(
    Notices, Ui_host_notice,
    ::testing::Values(
        Notice_row{"break_point", [](Simulator& s) { Stop(s, Stop_kind::Break_point, 3); }, 20, 3,
                   "Break Point 3              ", 0x0F},
        Notice_row{"condition", [](Simulator& s) { Stop(s, Stop_kind::Condition, 5); }, 20, 3,
                   "Condition 5", 0x0F},
        Notice_row{"user", [](Simulator& s) { Stop(s, Stop_kind::User, 0); }, 20, 3,
                   "Stopped by user", 0x0F},
        Notice_row{"go_watch", [](Simulator& s) { Next_run_mode(s); }, 18, 3,
                   "Mode GO:  watch            ", 0x0F},
        Notice_row{"go_fast",
                   [](Simulator& s) {
                       // The case above shows that one step from the defaults gives watch, so the
                       // second step must give fast.
                       Next_run_mode(s);
                       Next_run_mode(s);
                   },
                   18, 3, "Mode GO:  fast   ", 0x0F},
        Notice_row{"trace_over", [](Simulator& s) { Toggle_trace_over(s); }, 19, 3,
                   "Trace over procedure", 0x0F},
        Notice_row{"trace_in",
                   [](Simulator& s) {
                       // The second toggle writes a text two characters shorter than the first,
                       // and the trailing blanks in the expected text catch a leftover "re".
                       Toggle_trace_over(s);
                       Toggle_trace_over(s);
                   },
                   19, 3, "Trace in procedure         ", 0x0F},
        Notice_row{"nesting_full", [](Simulator& s) { s.host->Show_nesting_full(); }, 22, 3,
                   "More then  127 Nestings    ", 0x0C},
        Notice_row{"disassembly_at",
                   [](Simulator& s) { s.host->Show_progress(Progress_kind::Disassembly, 0x12AF); },
                   25, 40, "12AF", 0x7F},
        Notice_row{"hex_save_at",
                   [](Simulator& s) { s.host->Show_progress(Progress_kind::Hex_save, 0xFFF0); }, 25,
                   44, "FFF0", 0x7F}),
    [](const auto& info) { return std::string(info.param.name); });

class Ui_host_progress : public ::testing::Test, public test::Ui_fixture {};

// The message is 39 characters long, so the count starts at column 40, the same place the
// disassembly_at case above expects.
TEST_F(Ui_host_progress, CountRunsBehindTheMessageAndLeavesIt) {
    Ui_host host(*ui);
    sim->host = &host;
    Draw_main_screen(*ui);
    const std::string message = "  Disassembling from  0000 to 0100  ...";
    host.Show_message(message);
    // Sends 0000, 0080 and 0100. The wider loop variable is narrowed only for the call.
    for (unsigned a = 0; a <= 0x100; a += 0x80) {
        host.Show_progress(Progress_kind::Disassembly, static_cast<std::uint16_t>(a));
    }
    // 39 message characters and 4 digits make 43 columns. Only the last count may remain, so each
    // one has to overwrite the one before it.
    EXPECT_EQ(Text_at(ui->screen, 25, 1, 43), message + "0100");
}

}  // namespace
}  // namespace tavro
