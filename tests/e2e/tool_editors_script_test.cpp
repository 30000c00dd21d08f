// The interrupt-source, serial line, baud rate, processor-mode, map and
// memory editors through the real program in script mode.
#include "e2e/interactive_support.h"

namespace tavro::e2e {
namespace {

// Drives the whole program with scripted keys and compares cells of the screens it draws. A test
// joins key names and quoted text into one string. Script puts SPACE in front and requires exit
// status 0, and each DUMP writes the screen of that moment to a named file. At and Shows then read
// those files, with rows and columns counted from 1. One run often holds several dumps, so a value
// can be checked before and after a window is closed and opened again. Tables of rows feed the
// parameterised tests, and the timer 2 test calls Run itself because it also loads a program.
class Tool_editors_script : public Interactive_test {
protected:
    // Runs the script after the logo's key.
    void Script(const std::string& keys) { ASSERT_EQ(Run("SPACE " + keys), 0) << Read("err.txt"); }
    // Looks anywhere in the row, which suits titles whose column does not matter and checks that a
    // window has gone.
    bool Shows(const std::string& dump, int row, const std::string& text) const {
        return Row(dump, row).find(text) != std::string::npos;
    }
};

// ---- Set Int.

struct Set_int_row {
    // Becomes the test's suffix through the naming lambda, so it must be unique in its table and
    // hold letters and digits.
    const char* name;
    const char* moves;   // from the first field to the one changed
    const char* typed;
    // Where shown begins. The refusals in these tables sit at row 17, column 13, and the serial
    // start test relies on that row to tell them from accepted values.
    int row, column;
    // Its length decides how many cells are compared, so padding counts: "       0" checks eight
    // cells with the digit at the right.
    const char* shown;   // the field after the input, or the refusal
};

class Set_int_script : public Tool_editors_script, public testing::WithParamInterface<Set_int_row> {};

// The first ENTER opens the field and the second ends the input. The dump comes straight after,
// while a refusal is still on the screen, so one script serves accepted and refused input.
TEST_P(Set_int_script, ChecksWhatIsTyped) {
    const Set_int_row& p = GetParam();
    Script(std::string("\"I\" \"I\" ") + p.moves + " ENTER \"" + p.typed + "\" ENTER DUMP d.txt");
    EXPECT_EQ(At("d.txt", p.row, p.column, static_cast<int>(std::strlen(p.shown))), p.shown)
        << Read("d.txt");
}

// The rows lie at or next to the limits: nine digits where eight are allowed, five hex characters
// where four are, 0.5 below the lowest 1 Hz, and 500000 exactly on the highest. A lone A must be
// filled up to 000A.
INSTANTIATE_TEST_SUITE_P(
    Rows, Set_int_script,
    testing::Values(
        Set_int_row{"PeriodZero", "RIGHT", "0", 6, 50, "       0"},
        Set_int_row{"PeriodTooLong", "RIGHT", "123456789", 17, 13, "  Syntax error,  max 8 number  0..9"},
        Set_int_row{"PeriodNotANumber", "RIGHT", "12X", 17, 13, "  Syntax error,  max 8 number  0..9"},
        Set_int_row{"AddressPadded", "DOWN DOWN RIGHT", "A", 8, 54, "000A"},
        Set_int_row{"AddressTooLong", "DOWN DOWN RIGHT", "12345", 17, 13,
                    "  Syntax error, max four hex character range 0..F"},
        Set_int_row{"FrequencyTooLow", "END", "0.5", 17, 13, "  Syntax error,  range 1..500000 Hz"},
        Set_int_row{"FrequencyHighest", "END", "500000", 16, 52, "  500000"}),
    [](const testing::TestParamInfo<Set_int_row>& info) { return std::string(info.param.name); });

TEST_F(Tool_editors_script, SetIntRefusalAsksForAKeyInBothLanguages) {
    // SPACE is the key the refusal waits for, so the two ESCs after it can leave the window. The
    // language is changed in the same run, which shows that an already running program takes its
    // messages from the new one.
    Script("\"I\" \"I\" RIGHT ENTER \"-1\" ENTER DUMP en.txt SPACE ESC ESC "
           "\"I\" \"C\" \"I\" \"I\" RIGHT ENTER \"-1\" ENTER DUMP cz.txt");
    EXPECT_EQ(At("en.txt", 25, 1, 18), " Press any key ...") << Read("en.txt");
    EXPECT_EQ(At("cz.txt", 17, 13, 35), "  Chybny zapis,  max 8 cisel  0..9 ") << Read("cz.txt");
    EXPECT_EQ(At("cz.txt", 25, 1, 12), " Stiskni ...");
}

TEST_F(Tool_editors_script, SetIntSavesAndRenewDrops) {
    // ON, then F9 before saving puts back OFF; a second ON is saved.
    Script("\"I\" \"I\" ENTER F9 DUMP renewed.txt ENTER ESC \"I\" DUMP again.txt");
    EXPECT_EQ(At("renewed.txt", 6, 37, 3), "OFF") << Read("renewed.txt");
    // This dump follows ESC and a fresh opening of the window, so it shows the stored setting and
    // not the copy being edited. The blank after ON covers the third cell of OFF.
    EXPECT_EQ(At("again.txt", 6, 37, 3), "ON ") << Read("again.txt");
}

// The T2 and T2EX generators of an 8052 drive a program: 0000 MOV T2CON,#t;
// 0003 MOV R1,#100; 0005 DJNZ R1,0005; 0007 MOV A,register; 0009 SJMP 0009,
// stopped by a break register at 0009. At 100 kHz and 12 MHz a pulse comes
// every 10 machine cycles, 20 of them in the loop's 200.
struct Timer2_input_row {
    const char* name;
    std::uint8_t t2con;
    std::uint8_t shown;    // TL2 or T2CON, into A
    const char* settings;  // Set Int keys from its first field
    // A in hexadecimal once the program has stopped, two digits.
    const char* a;
};

class Timer2_input_script : public Tool_editors_script,
                            public testing::WithParamInterface<Timer2_input_row> {};

TEST_P(Timer2_input_script, GeneratorDrivesTheProgram) {
    const Timer2_input_row& p = GetParam();
    // Both jumps have the offset FE, which is -2, and so lead to themselves: DJNZ at 0005 ends at
    // 0007, and 0007 - 2 is 0005; SJMP at 0009 likewise stays at 0009.
    Write("p.hex", Hex_text({{0x0000, {0x75, 0xC8, p.t2con, 0x79, 100, 0xD9, 0xFE, 0xE5, p.shown,
                                       0x80, 0xFE}}}));
    // The pick list must be written before Run, since the program takes its starting state from
    // it. Timer 2 exists on the 8052 and not on the 8051, hence the mode.
    Write_pick_list(dir, [](Simulator& sim) {
        sim.s.Processor_mode = Processor_kind::I8052;
        // Slot 0 is the one the screen calls Break Point 1.
        sim.dbg.Break_regs[0] = {true, Mark_pc, 0x0009};
    });
    ASSERT_EQ(Run(std::string("SPACE \"I\" \"I\" ") + p.settings +
                      " ESC ESC \"R\" \"G\" DUMP g.txt",
                  "p.hex"),
              0)
        << Read("err.txt");
    // Checked before A, because A has its final value only if the program got as far as this
    // break.
    EXPECT_EQ(At("g.txt", 20, 3, 15), "Break Point 1  ") << Read("g.txt");
    EXPECT_EQ(At("g.txt", 6, 31, 7), std::string("0009 ") + p.a) << Read("g.txt");
}

// Twenty pulses give 14 hex in TL2, and EXF2 is bit 6, so 08 becomes 48. The Off rows set the same
// frequency but leave out LEFT ENTER RIGHT, the step that switches the generator on; their
// unchanged 00 and 08 show that the pulses cause the difference.
INSTANTIATE_TEST_SUITE_P(
    Rows, Timer2_input_script,
    testing::Values(
        // C/T2 and TR2: TL2 counts the T2 pulses.
        Timer2_input_row{"T2Counts", 0x06, 0xCC, "END UP LEFT ENTER RIGHT ENTER \"100000\" ENTER", "14"},
        Timer2_input_row{"T2Off", 0x06, 0xCC, "END UP ENTER \"100000\" ENTER", "00"},
        // EXEN2: a T2EX edge sets EXF2.
        Timer2_input_row{"T2exSetsExf2", 0x08, 0xC8, "END LEFT ENTER RIGHT ENTER \"100000\" ENTER", "48"},
        Timer2_input_row{"T2exOff", 0x08, 0xC8, "END ENTER \"100000\" ENTER", "08"}),
    [](const testing::TestParamInfo<Timer2_input_row>& info) { return std::string(info.param.name); });

// ---- RxD/TxD.

TEST_F(Tool_editors_script, InputListInsertStopsAtTwentyFive) {
    std::string keys = "\"I\" \"R\" END ENTER \"Y\"";  // Change RxD on the empty list
    // The confirmed change already made one character, so 24 insertions bring the list to 25, its
    // limit.
    for (int i = 0; i < 24; ++i) keys += " INS";
    keys += " DUMP full.txt INS DUMP refused.txt SPACE ESC DUMP saved.txt";
    Script(keys);
    EXPECT_EQ(At("full.txt", 17, 63, 2), "19") << Read("full.txt");  // 25 characters
    // Each character takes two cells from column 15, so the twenty-fifth begins at 15 + 2 * 24 =
    // 63. An unused place would show dashes.
    EXPECT_EQ(At("full.txt", 14, 63, 2), "00");
    EXPECT_EQ(At("refused.txt", 17, 13, 22), " Input Buffer full    ") << Read("refused.txt");
    // The count is still 19 hex, or 25, after the refused insertion: nothing was added and nothing
    // pushed out.
    EXPECT_EQ(At("saved.txt", 17, 63, 2), "19") << Read("saved.txt");
}

TEST_F(Tool_editors_script, InputListTypedCharactersAndNextArrow) {
    // Three places are made first and then typed over. END in the second window moves the
    // next-character index to the last of them.
    Script("\"I\" \"R\" END ENTER \"Y\" INS INS DOWN DOWN \"hi!\" ESC "
           "UP ENTER END DUMP arrow.txt ESC ESC \"R\" DUMP reopened.txt");
    // The ASCII codes of h, i and ! are 68, 69 and 21. The row of characters below gives each the
    // same two cells, so the two rows line up.
    EXPECT_EQ(At("arrow.txt", 14, 15, 6), "686921") << Read("arrow.txt");
    EXPECT_EQ(At("arrow.txt", 16, 15, 6), " h i !");
    // The third character begins at column 15 + 2 * 2 = 19, and the index below counts from 1, so
    // it reads 03.
    EXPECT_EQ(At("arrow.txt", 13, 19, 1), "\u2193");  // over character 3
    EXPECT_EQ(At("arrow.txt", 17, 15, 2), "03");
    // The serial line dialog's Save kept the list and the index.
    EXPECT_EQ(At("reopened.txt", 14, 15, 6), "686921") << Read("reopened.txt");
    EXPECT_EQ(At("reopened.txt", 17, 15, 2), "03");
}

// The serial start fields check what is typed as Set Int does, with the
// window's own period message.
class Serial_start_script : public Tool_editors_script,
                            public testing::WithParamInterface<Set_int_row> {};

TEST_P(Serial_start_script, ChecksWhatIsTyped) {
    const Set_int_row& p = GetParam();
    // The script is the same for both outcomes. SPACE answers a refusal, but after accepted input
    // it reaches the window itself and must leave the value alone.
    Script(std::string("\"I\" \"R\" ") + p.moves + " ENTER \"" + p.typed +
           "\" ENTER DUMP d.txt SPACE ESC \"R\" DUMP saved.txt");
    EXPECT_EQ(At("d.txt", p.row, p.column, static_cast<int>(std::strlen(p.shown))), p.shown)
        << Read("d.txt");
    // Row 17 is the message row, so an accepted field placed on it could not be listed in this
    // table: its saved value would go unchecked.
    if (p.row != 17) {  // accepted: ESC took it over
        EXPECT_EQ(At("saved.txt", p.row, p.column, static_cast<int>(std::strlen(p.shown))), p.shown)
            << Read("saved.txt");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Serial_start_script,
    testing::Values(
        Set_int_row{"PeriodZero", "RIGHT", "0", 19, 43, "       0"},
        Set_int_row{"PeriodTooLarge", "RIGHT", "123456789", 17, 13,
                    " Range Error, available 1 to 99999999  "},
        Set_int_row{"AddressPadded", "DOWN DOWN RIGHT", "A", 21, 40, "000A"},
        Set_int_row{"AddressTooLong", "DOWN DOWN RIGHT", "12345", 17, 13,
                    "  Syntax error, max four hex character range 0..F "}),
    [](const testing::TestParamInfo<Set_int_row>& info) { return std::string(info.param.name); });

TEST_F(Tool_editors_script, ListButtonsOnEmptyAndFilledLists) {
    // Set RxD on the empty list only tells so; Null RxD empties a list of three.
    Script("\"I\" \"R\" END UP ENTER DUMP empty.txt SPACE END ENTER \"Y\" INS INS ESC "
           "DUMP three.txt UP UP ENTER DUMP nulled.txt ESC \"C\" \"R\" END UP ENTER DUMP cz.txt");
    EXPECT_EQ(At("empty.txt", 17, 13, 25), " Input Buffer empty      ") << Read("empty.txt");
    EXPECT_EQ(At("empty.txt", 25, 1, 18), " Press any key ...");
    // Three characters of value 00, then the dashes of the first unused place, which show where
    // the list ends.
    EXPECT_EQ(At("three.txt", 14, 15, 8), "000000--") << Read("three.txt");
    EXPECT_EQ(At("three.txt", 17, 63, 2), "03");
    EXPECT_EQ(At("nulled.txt", 14, 15, 6), "------") << Read("nulled.txt");
    // Emptying the list resets the index at column 15 as well as the count at column 63, so the
    // index cannot point past the end.
    EXPECT_EQ(At("nulled.txt", 17, 15, 2), "00");
    EXPECT_EQ(At("nulled.txt", 17, 63, 2), "00");
    EXPECT_EQ(At("cz.txt", 17, 13, 25), " Vstupni bufr je prazdny ") << Read("cz.txt");
    EXPECT_EQ(At("cz.txt", 25, 1, 12), " Stiskni ...");
}

// Set RxD opens from the Serial I/O window, so F10 has to close both; the missing title in row 4
// shows that the outer one went too.
TEST_F(Tool_editors_script, SetRxdF10GoesToTheMainMenu) {
    Script("\"I\" \"R\" END ENTER \"Y\" ESC UP ENTER F9 F10 DUMP bar.txt");
    EXPECT_FALSE(Shows("bar.txt", 4, "Serial I/O")) << Read("bar.txt");
    EXPECT_TRUE(Shows("bar.txt", 25, "-Go to topic")) << Read("bar.txt");
}

// ALT-X also closes both windows before it asks. Answering N does not bring them back: the program
// goes on with Load showing in row 3.
TEST_F(Tool_editors_script, SetRxdAltXAsksTheQuitQuestion) {
    Script("\"I\" \"R\" END ENTER \"Y\" ESC UP ENTER ALT-X DUMP quit.txt \"N\" DUMP file.txt");
    EXPECT_EQ(At("quit.txt", 17, 13, 31), " Are you sure to quit ? (Y/[N])") << Read("quit.txt");
    EXPECT_FALSE(Shows("quit.txt", 4, "Serial I/O"));
    EXPECT_EQ(At("file.txt", 3, 4, 10), " Load     ") << Read("file.txt");
}

// ---- Baud rate.

TEST_F(Tool_editors_script, BaudRate9600At11059200) {
    // SM1 (mode 1), M1 (timer 1 mode 2), Fosc, TH1; then C.
    Script("\"I\" \"B\" DOWN ENTER DOWN DOWN ENTER \"11.0592\" ENTER DOWN DOWN ENTER "
           "DOWN DOWN ENTER \"FD\" ENTER \"C\" DUMP d.txt");
    // The display rounds to three decimals, but the rate below needs the full value: 11059200 /
    // (32 * 12 * (256 - 253)) is 9600.00, while 11059000 would give 9599.83.
    EXPECT_EQ(At("d.txt", 11, 30, 10), "    11.059") << Read("d.txt");
    EXPECT_EQ(At("d.txt", 15, 38, 2), "FD");
    EXPECT_EQ(At("d.txt", 19, 62, 13), "   9600.00 Bd");
    EXPECT_EQ(At("d.txt", 25, 72, 6), "C-Comp");
}

TEST_F(Tool_editors_script, BaudRateMode0IsFoscBy12) {
    Script("\"I\" \"B\" \"C\" DUMP d.txt");
    // The window opens with 12 MHz, and 12000000 / 12 is 1000000. Mode 0 takes its rate from the
    // oscillator, so no timer has to be set.
    EXPECT_EQ(At("d.txt", 19, 62, 13), "1000000.00 Bd") << Read("d.txt");
    EXPECT_EQ(At("d.txt", 19, 25, 7), "Fosc/12");
}

TEST_F(Tool_editors_script, BaudRateRangeAndSaveQuestion) {
    Script("\"I\" \"B\" DOWN DOWN DOWN ENTER \"41\" ENTER DUMP range.txt SPACE "
           "END UP ENTER \"1\" ENTER ESC DUMP ask.txt \"Y\" DUMP saved.txt \"B\" DUMP reopened.txt");
    EXPECT_EQ(At("range.txt", 17, 13, 39), " Range Error, available 1.2MHz to 40MHz") << Read("range.txt");
    EXPECT_EQ(At("ask.txt", 17, 13, 32), " Registers overwrite ? (Y/[N])  ") << Read("ask.txt");
    // A machine cycle is 12 clocks, so 1.0000 usec means 12 MHz: the refused 41 did not reach the
    // frequency, as 12 / 41 would show about 0.2927.
    EXPECT_EQ(At("saved.txt", 23, 3, 22), "Period Tcy=1.0000 usec") << Read("saved.txt");
    EXPECT_EQ(At("reopened.txt", 15, 38, 2), "01") << Read("reopened.txt");
}

TEST_F(Tool_editors_script, BaudRateTimerMode3HoldsItsCount) {
    // Mode 1, then M1 and M0 of timer 1: mode 3.
    Script("\"I\" \"B\" DOWN ENTER DOWN DOWN DOWN DOWN ENTER DOWN ENTER \"C\" DUMP d.txt");
    EXPECT_EQ(At("d.txt", 19, 25, 25), " Timer 1 in Mode 3 simply") << Read("d.txt");
    EXPECT_EQ(At("d.txt", 20, 25, 25), " holds its count         ");
    EXPECT_EQ(At("d.txt", 19, 53, 8), "  Value:");
    // A timer that holds its count never overflows, and the overflows are what clock the serial
    // port in mode 1, so the rate is zero.
    EXPECT_EQ(At("d.txt", 19, 62, 13), "      0.00 Bd");
}

TEST_F(Tool_editors_script, BaudRateFrequencyLimitsInCzech) {
    // 40.01 lies just above the range, while 1.2 and 40 are its two ends and must both be
    // accepted.
    Script("\"I\" \"C\" \"B\" DOWN DOWN DOWN ENTER \"40.01\" ENTER DUMP range.txt SPACE "
           "ENTER \"1.2\" ENTER DUMP low.txt ENTER \"40\" ENTER DUMP high.txt");
    EXPECT_EQ(At("range.txt", 17, 13, 43), " Chybny rozsah, povoleno od 1.2MHz do 40MHz")
        << Read("range.txt");
    EXPECT_EQ(At("range.txt", 25, 1, 12), " Stiskni ...");
    EXPECT_EQ(At("low.txt", 11, 30, 10), "     1.200") << Read("low.txt");
    EXPECT_EQ(At("high.txt", 11, 30, 10), "    40.000") << Read("high.txt");
}

TEST_F(Tool_editors_script, BaudRateTimerByteRefusesANonHexDigit) {
    Script("\"I\" \"C\" \"B\" END UP ENTER \"1G\" ENTER DUMP refused.txt SPACE DUMP kept.txt");
    EXPECT_EQ(At("refused.txt", 17, 13, 48), "  Chybny zapis, max dve hexadecimalni cisla 0..F")
        << Read("refused.txt");
    // The whole entry is dropped, not just the G: keeping the valid first digit would have left 01
    // here.
    EXPECT_EQ(At("kept.txt", 15, 38, 2), "00") << Read("kept.txt");
}

// ---- Processor mode and maps.

TEST_F(Tool_editors_script, To8051AndBackRestoresTheCodeMap) {
    // A map line covers 400 hex bytes, so five DOWNs from 0000 reach 1400. The first ENTER in the
    // mode window switches to 8051 and the second switches back before the map is read again.
    Script("\"O\" \"C\" DOWN DOWN DOWN DOWN DOWN ENTER ESC "  // page 5 undefined
           "\"M\" ENTER DUMP mode.txt ENTER ESC \"C\" DUMP map.txt");
    EXPECT_EQ(At("mode.txt", 6, 61, 4), "8051") << Read("mode.txt");
    EXPECT_EQ(At("mode.txt", 10, 55, 10), "Keyboard  ");  // P0 from the saved ports
    EXPECT_EQ(At("map.txt", 10, 5, 17), "1400-17FF: undef ") << Read("map.txt");
    // In 8051 mode the lines from 1000 up show dashes, so PC here, like undef on the next line,
    // must come from the map kept over the change.
    EXPECT_EQ(At("map.txt", 9, 5, 17), "1000-13FF: PC    ");
    EXPECT_EQ(At("map.txt", 5, 59, 17), "C000-C3FF: PC    ");
}

// A condition naming timer 2 has no meaning in 8051 mode: the change of mode
// says so and leaves "A = 0" switched off in its place; the others stay.
TEST_F(Tool_editors_script, LeavingTimerTwoReplacesItsConditions) {
    // Conditions 2 and 4 get timer 2 names, and only condition 2 has Cond_ON set here. Condition 1
    // is left as it was, to show that the change of mode touches just the ones it cannot read.
    Write_pick_list(dir, [](Simulator& sim) {
        sim.s.Processor_mode = Processor_kind::I8052;
        sim.dbg.Cond_regs[1] = {};
        sim.dbg.Cond_regs[1].Cond_txt = "TH2 = 0";
        sim.dbg.Cond_regs[1].Cond_ON = true;
        sim.dbg.Cond_regs[3].Cond_txt = "TF2 = 1";
        sim.dbg.Any_cond_on = true;
    });
    Script("\"O\" \"M\" DOWN DOWN ENTER ESC DUMP info.txt SPACE DUMP after.txt ESC \"B\" \"C\" DUMP cond.txt");
    // The array counts from 0 and the screen from 1, so slots 1 and 3 appear as CR2 and CR4.
    EXPECT_EQ(At("info.txt", 17, 13, 33), "  CR2 CR4: unknown name, now A = ") << Read("info.txt");
    EXPECT_EQ(At("after.txt", 24, 57, 22), "T A V R O in mode 8051") << Read("after.txt");
    EXPECT_EQ(At("cond.txt", 7, 15, 30), "  CR2:  OFF   A = 0           ") << Read("cond.txt");
    EXPECT_EQ(At("cond.txt", 9, 15, 30), "  CR4:  OFF   A = 0           ");
    EXPECT_EQ(At("cond.txt", 6, 15, 30), "  CR1:  OFF   A + B = 0       ");
}

TEST_F(Tool_editors_script, ReplicateIn8051FillsPagesTwoAndThree) {
    // DOWN ENTER makes page 1 undefined and R copies that state to the pages after it. Page 0,
    // above the cursor, stays PC.
    Script("\"O\" \"M\" ENTER ESC \"C\" DOWN ENTER \"R\" DUMP map.txt ESC \"C\" DUMP again.txt");
    for (const char* dump : {"map.txt", "again.txt"}) {
        EXPECT_EQ(At(dump, 5, 5, 17), "0000-03FF: PC    ") << Read(dump);
        EXPECT_EQ(At(dump, 6, 5, 17), "0400-07FF: undef ");
        EXPECT_EQ(At(dump, 7, 5, 17), "0800-0BFF: undef ");
        EXPECT_EQ(At(dump, 8, 5, 17), "0C00-0FFF: undef ");
        // The 8051 map ends after four pages of 400 hex bytes, at 0FFF, so the copying stops there
        // too.
        EXPECT_EQ(At(dump, 9, 5, 17), "1000-13FF: ----  ");
    }
    EXPECT_EQ(At("map.txt", 24, 57, 22), "T A V R O in mode 8051");
}

TEST_F(Tool_editors_script, Xdata256AndBackRestoresTheMap) {
    Script("\"O\" \"X\" DOWN DOWN ENTER ESC "  // line 2: pages 8..11 undefined
           "\"M\" DOWN ENTER DUMP mode.txt ESC \"X\" DUMP small.txt ESC "
           "\"M\" DOWN ENTER ESC \"X\" DUMP back.txt");
    EXPECT_EQ(At("mode.txt", 7, 59, 6), "256 B ") << Read("mode.txt");
    EXPECT_EQ(At("small.txt", 5, 5, 17), "0000-00FF: PC    ") << Read("small.txt");
    // With 256 bytes there is nothing from 0100 up, so this line runs from 0100 to 07FF; in the
    // full map the same row starts at 0400.
    EXPECT_EQ(At("small.txt", 6, 5, 17), "0100-07FF: ----  ");
    EXPECT_EQ(At("small.txt", 7, 5, 17), "0800-0BFF: ----  ");
    EXPECT_EQ(At("back.txt", 6, 5, 17), "0400-07FF: PC    ") << Read("back.txt");
    // The undefined line made before the switch is back, so the large map was kept while the small
    // one was in use.
    EXPECT_EQ(At("back.txt", 7, 5, 17), "0800-0BFF: undef ");
    EXPECT_EQ(At("back.txt", 8, 5, 17), "0C00-0FFF: PC    ");
}

// ---- Memory windows and Fill.

TEST_F(Tool_editors_script, IdataWindowFrom78Wraps) {
    // Byte 08 gets AB through the window showing from 78; then the window
    // from 00 shows it in its place.
    Script("\"M\" \"1\" UP \"78\" DOWN DUMP wrapped.txt \"AB\" ESC \"1\" UP UP \"00\" DUMP from0.txt");
    EXPECT_EQ(At("wrapped.txt", 12, 59, 2), "78") << Read("wrapped.txt");
    // A row holds 16 bytes, so DOWN from 78 gives 88 hex. Internal memory here ends at 7F, and 88
    // - 80 is 08.
    EXPECT_EQ(At("wrapped.txt", 12, 45, 2), "08");  // the byte under the cursor
    // Byte 08 is the ninth in its row, at column 31 + 2 * 8 = 47. The check of column 45 shows
    // that its neighbour 07 was not written.
    EXPECT_EQ(At("from0.txt", 13, 47, 2), "AB") << Read("from0.txt");
    EXPECT_EQ(At("from0.txt", 13, 45, 2), "00");
}

TEST_F(Tool_editors_script, XdataWindowSavesRenewsAndChangesSpace) {
    // 41 saved with its character; CD dropped by F9; F8 goes on to CODE, then
    // IDATA, each from the window's own start address.
    Script("\"M\" \"2\" \"41\" ESC \"2\" DUMP again.txt \"CD\" F9 DUMP renewed.txt "
           "F8 DUMP code.txt F8 DUMP idata.txt");
    EXPECT_EQ(At("again.txt", 17, 31, 4), "4100") << Read("again.txt");
    // The character column shows 41 as A and the zero byte after it as a dot.
    EXPECT_EQ(At("again.txt", 17, 64, 2), "A.");
    EXPECT_EQ(At("renewed.txt", 17, 31, 4), "4100") << Read("renewed.txt");
    EXPECT_EQ(At("code.txt", 16, 31, 27), "mem:CODE  pos:0032 adr.from") << Read("code.txt");
    EXPECT_EQ(At("code.txt", 16, 59, 4), "0030");
    EXPECT_EQ(At("idata.txt", 16, 31, 9), "mem:IDATA") << Read("idata.txt");
    EXPECT_EQ(At("idata.txt", 16, 59, 2), "60");
}

TEST_F(Tool_editors_script, RegistersAndStatusWordSave) {
    // R0..R7 of bank 3 are filled first; A = 57 has odd parity.
    Script("\"M\" \"F\" \"18 1F 5A I\" ENTER \"R\" \"1234\" \"57\" ESC DUMP regs.txt "
           "\"W\" \"00011000\" \"BEEF\" \"40\" \"CD\" DUMP typed.txt ESC DUMP psw.txt");
    EXPECT_EQ(At("regs.txt", 6, 31, 7), "1234 57") << Read("regs.txt");
    // 57 hex is 0101 0111, five ones, so the parity bit is 1 and the status word reads 01.
    EXPECT_EQ(At("regs.txt", 9, 31, 2), "01");  // P follows A
    EXPECT_EQ(At("regs.txt", 6, 39, 2), "00");
    // The typed bits 00011000 are 18 hex, with both bank select bits set. Parity is not yet worked
    // in; after ESC it turns the word into 19, because A still holds 57.
    EXPECT_EQ(At("typed.txt", 9, 31, 31), "18  0 0 0 1 1 0 0 0  BEEF 40 CD") << Read("typed.txt");
    EXPECT_EQ(At("psw.txt", 9, 31, 31), "19  0 0 0 1 1 0 0 1  BEEF 40 CD") << Read("psw.txt");
    // Bank 3 lies at 18 to 1F, the range filled with 5A at the start, so choosing it changes all
    // eight registers shown.
    EXPECT_EQ(At("psw.txt", 6, 39, 23), "5A 5A 5A 5A 5A 5A 5A 5A");  // bank 3
}

TEST_F(Tool_editors_script, SfrPanelSavesThroughTheWriteRoutines) {
    // The cursor starts on P1 (P0 is not there); X is taken and ignored; IE's
    // unused bits read 1 once written.
    Script("\"M\" \"C\" \"AB\" DOWN DOWN DOWN \"12\" \"X8\" DUMP typed.txt ESC DUMP saved.txt");
    // The ignored X leaves the cursor in place, so 8 becomes the upper digit and the byte reads
    // 80.
    EXPECT_EQ(At("typed.txt", 8, 69, 2), "80") << Read("typed.txt");
    EXPECT_EQ(At("saved.txt", 4, 69, 2), "AB") << Read("saved.txt");
    EXPECT_EQ(At("saved.txt", 7, 77, 2), "12");
    // The typed 80 gains bits 6 and 5, which makes E0. The plain 80 of the earlier dump shows that
    // this happens on saving, not while typing.
    EXPECT_EQ(At("saved.txt", 8, 69, 2), "E0");
    EXPECT_TRUE(Shows("saved.txt", 3, "Registers"));  // the Memory pull-down again
}

TEST_F(Tool_editors_script, IdataAddressBeepsOnEight) {
    // An address starting with 8 would be at least 80, beyond the last byte 7F, so the digit is
    // refused at once and the field keeps 00.
    Script("\"M\" \"1\" UP \"8\" DUMP d.txt");
    EXPECT_EQ(At("d.txt", 12, 59, 2), "00") << Read("d.txt");
}

struct Fill_row {
    const char* name;
    const char* typed;
    const char* message;
};

class Fill_script : public Tool_editors_script, public testing::WithParamInterface<Fill_row> {};

TEST_P(Fill_script, RefusesWithTheRange) {
    Script(std::string("\"M\" \"F\" \"") + GetParam().typed + "\" ENTER DUMP d.txt");
    EXPECT_EQ(At("d.txt", 10, 6, static_cast<int>(std::strlen(GetParam().message))),
              GetParam().message)
        << Read("d.txt");
    EXPECT_TRUE(Shows("d.txt", 9, "ERROR"));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Fill_script,
    testing::Values(
        Fill_row{"IdataAbove7F", "80 90 0 I",
                 " Syntax error, only HEX \"adr1 adr2 val\", adr1<=adr2, range 0..7F"},
        Fill_row{"SecondBelowFirst", "20 10 0",
                 " Syntax error, only HEX \"adr1 adr2 val\", adr1<=adr2, range 0..FFFF"},
        Fill_row{"FifthWord", "0 10 0 C C",
                 " Syntax error, only HEX \"adr1 adr2 val\", adr1<=adr2, range 0..FFFF"}),
    [](const testing::TestParamInfo<Fill_row>& info) { return std::string(info.param.name); });

TEST_F(Tool_editors_script, FillIdataShowsInTheWindow) {
    Script("\"M\" \"F\" \"10 20 55 I\" ENTER DUMP d.txt \"F\" DUMP again.txt");
    EXPECT_EQ(At("d.txt", 13, 31, 2), "00") << Read("d.txt");
    // The fill includes both ends, so 10 to 20 hex is 17 bytes: the 16 of this row, 32 digits in
    // all, and one more at the start of the next.
    EXPECT_EQ(At("d.txt", 14, 31, 32), std::string(32, '5'));
    EXPECT_EQ(At("d.txt", 15, 31, 4), "5500");
    // The window offers the last accepted line again when it is reopened.
    EXPECT_EQ(At("again.txt", 7, 12, 10), "10 20 55 I") << Read("again.txt");
}

TEST_F(Tool_editors_script, SfrPanelRefusesIdle) {
    Script("\"M\" \"C\" DOWN DOWN DOWN DOWN DOWN \"01\" ESC DUMP d.txt SPACE DUMP open.txt");
    // Bit 0 of PCON is the idle bit, so 01 asks for idle mode and the save is refused.
    EXPECT_EQ(At("d.txt", 10, 6, 46), "Power Down and IDLE mode cannot be set by user") << Read("d.txt");
    EXPECT_EQ(At("d.txt", 25, 1, 30), " Press any key to continue ...");
    // After the key the panel is still open with the refused 01 in its field, so the user can
    // correct it there.
    EXPECT_EQ(At("open.txt", 9, 69, 2), "01") << Read("open.txt");
    EXPECT_FALSE(Shows("open.txt", 10, "Power Down"));
}

}  // namespace
}  // namespace tavro::e2e
