#include "files/symbols.h"

#include <gtest/gtest.h>

#include "files/temp_dir.h"

namespace tavro {
namespace {

using testing::Temp_dir_test;

TEST(Symbol_table, Lookups_by_address_and_name) {
    Symbol_table table;
    EXPECT_TRUE(table.Empty());
    table.Add_code("_main", 0x0084);
    table.Add_code("_putchar", 0x0068);
    table.Add_code("__mulint", 0x00BE);
    table.Add_code("__mulint_dummy", 0x00BE);
    table.Add_code("_main", 0x0084);  // read twice (map and listing)
    ASSERT_EQ(table.Code_symbols().size(), 4u);
    EXPECT_EQ(table.Code_symbols().front().name, "_putchar");
    EXPECT_EQ(table.Code_symbols().back().name, "__mulint_dummy");

    ASSERT_NE(table.Name_at(0x00BE), nullptr);
    EXPECT_EQ(*table.Name_at(0x00BE), "__mulint");
    EXPECT_EQ(table.Name_at(0x0085), nullptr);

    EXPECT_EQ(table.Containing(0x0067), nullptr);
    ASSERT_NE(table.Containing(0x0083), nullptr);
    EXPECT_EQ(table.Containing(0x0083)->name, "_putchar");
    EXPECT_EQ(table.Containing(0x0084)->name, "_main");
    EXPECT_EQ(table.Containing(0xFFFF)->name, "__mulint");

    EXPECT_EQ(table.Find("_main"), 0x0084);
    EXPECT_EQ(table.Find("_MAIN"), 0x0084);
    EXPECT_EQ(table.Find("main"), std::nullopt);
}

TEST(Symbol_table, Exact_case_wins_over_other_case) {
    Symbol_table table;
    table.Add_code("LOOP", 0x0010);
    table.Add_code("loop", 0x0020);
    EXPECT_EQ(table.Find("loop"), 0x0020);
    EXPECT_EQ(table.Find("LOOP"), 0x0010);
    EXPECT_EQ(table.Find("Loop"), 0x0010);
}

struct Reader_case {
    const char* name;
    const char* file_name;
    std::string content;
    bool ok;
    std::vector<Symbol> labels;   // expected, in address order
    std::vector<std::pair<std::uint16_t, int>> source_lines;
};

void PrintTo(const Reader_case& c, std::ostream* os) { *os << c.name; }

class Symbol_reader : public Temp_dir_test, public ::testing::WithParamInterface<Reader_case> {};

// Excerpts of real files (SDCC 4.2 and as31 output), cut down.
const char* const Map_text =
    "ASxxxx Linker V03.00 + NoICE + sdld,  page 1.\n"
    "Hexadecimal  [32-Bits]\n\n"
    "Area                                    Addr        Size        Decimal Bytes (Attributes)\n"
    "--------------------------------        ----        ----        ------- ----- ------------\n"
    "CABS                                00000000    00000000 =           0. bytes (ABS,CON,CODE)\n\n"
    "      Value  Global                              Global Defined In Module\n"
    "      -----  --------------------------------   ------------------------\n"
    "C:   00000000  l_BIT_BANK                      \n"
    "C:   00000006  s_GSINIT0                       \n"
    ".  .ABS.                            00000000    00000000 =           0. bytes (ABS,CON)\n"
    "     00000080  _P0                                plain\n"
    "     00000099  _SBUF                              plain\n"
    "DSEG                                00000000    00000080 =         128. bytes (REL,CON)\n"
    "     00000008  _fp                                plain\n"
    "HOME                                00000000    00000006 =           6. bytes (REL,CON,CODE)\n"
    "C:   00000000  A$plain$381                        plain\n"
    "C:   00000003  __sdcc_program_startup             plain\n"
    "GSINIT0                             00000006    00000003 =           3. bytes (REL,CON,CODE)\n"
    "C:   00000006  __sdcc_gsinit_startup              \n"
    "CSEG                                00000068    000007E2 =        2018. bytes (REL,CON,CODE)\n"
    "C:   00000068  C$plain.c$3$0_0$15                 plain\n"
    "C:   00000068  G$putchar$0$0                      plain\n"
    "C:   00000068  _putchar                           plain\n"
    "C:   00000084  _main                              plain\n"
    "C:   00000103  _printf                            vprintf\n"
    "C:   00010000  _banked                            far\n"
    "\n"
    "Files Linked                    [ module(s) ]\n"
    "plain.rel                       [ plain ]\n";

const char* const Noi_text =
    "DEF l_BIT_BANK 0x0\n"
    "DEF s_PSEG 0x1\n"
    "DEF .__.ABS. 0x0\n"
    "DEF _main 0x83\n"
    "DEF __mulint 0xBC\n"
    "DEF _printf 0x101\n"
    "LOAD plain.ihx\n";

const char* const Rst_text =
    "                                      1 ;--------------------------------------------------------\n"
    "                                    226 \t.area DSEG    (DATA)\n"
    "      000008                        227 _fp::\n"
    "                                    269 \t.area HOME    (CODE)\n"
    "                                    278 \t.area CSEG    (CODE)\n"
    "                                    282 \t.area HOME    (CODE)\n"
    "      000000                        283 __interrupt_vect:\n"
    "      000000 02 00 06         [24]  284 \tljmp\t__sdcc_gsinit_startup\n"
    "                           000080   117 _P0\t=\t0x0080\n"
    "                                    314 \t.area CSEG    (CODE)\n"
    "      00006E                        336 00101$:\n"
    "      000078                        353 _sq:\n"
    "      000078 AE 82            [24]  354 \tmov\tr6,dpl\n"
    "      00007A AF 83            [24]  355 \tmov\tr7,dph\n"
    "                                    399 \t.area CONST   (CODE)\n"
    "      000848                        401 ___str_0:\n"
    "      000848 68 69 20 25 64 20 25   402 \t.ascii \"hi %d %s\"\n"
    "             64 20 25 73\n"
    "                                    236 \t.area\tSSEG\n"
    "      000043                        237 __start__stack:\n";

const char* const Lst_text =
    "                   ; test\n"
    "0000:                      .org 0\n"
    "0000: 75 81 30     start:  mov sp,#0x30\n"
    "0003: 12 00 0A             lcall sub\n"
    "                   \n"
    "0006: 80 FE        loop:   sjmp loop\n"
    "0100: 01 02 03 04 \n"
    "      05 06 07 08 \n"
    "      09           tbl:    .db 1,2,3,4,5,6,7,8,9\n"
    "0109: 22            sub:   ret\n";

// as31 -l of a program with labels on lines of their own: such a label is
// the location counter where it stands, the next instruction's address (or,
// before an .org, the address after the last bytes, as as31 assembles it).
const char* const Lst_labels_alone_text =
    "0044:                      .org    0x44\n"
    "0044: 7F 03        start:  mov     r7, #3\n"
    "0046: DF FE        first:  djnz    r7, first\n"
    "                   halfway:\n"
    "0048: 74 01                mov     a, #1\n"
    "                   again:\n"
    "0100:                      .org    0x100\n"
    "0100: 02 00 4A             ljmp    again\n"
    "0103: 02 01 06             ljmp    tail\n"
    "                   tail:";

INSTANTIATE_TEST_SUITE_P(
    Files, Symbol_reader,
    ::testing::Values(
        Reader_case{"map", "p.map", Map_text, true,
                    {{"__sdcc_program_startup", 0x0003}, {"__sdcc_gsinit_startup", 0x0006},
                     {"_putchar", 0x0068}, {"_main", 0x0084}, {"_printf", 0x0103}},
                    {}},
        Reader_case{"noi", "p.noi", Noi_text, true,
                    {{"_main", 0x0083}, {"__mulint", 0x00BC}, {"_printf", 0x0101}}, {}},
        Reader_case{"rst", "p.rst", Rst_text, true,
                    {{"__interrupt_vect", 0x0000}, {"_sq", 0x0078}, {"___str_0", 0x0848}},
                    {{0x0000, 284}, {0x0078, 354}, {0x007A, 355}, {0x0848, 402}}},
        Reader_case{"as31_lst", "p.lst", Lst_text, true,
                    {{"start", 0x0000}, {"loop", 0x0006}, {"tbl", 0x0100}, {"sub", 0x0109}},
                    {{0x0000, 3}, {0x0003, 4}, {0x0006, 6}, {0x0100, 7}, {0x0109, 8}}},
        Reader_case{"as31_lst_labels_alone", "p.lst", Lst_labels_alone_text, true,
                    {{"start", 0x0044}, {"first", 0x0046}, {"halfway", 0x0048},
                     {"again", 0x004A}, {"tail", 0x0106}},
                    {{0x0044, 2}, {0x0046, 3}, {0x0048, 5}, {0x0100, 8}, {0x0103, 9}}},
        Reader_case{"as31_lst_long_row_then_label_alone", "p.lst",
                    "0100: 01 02 03 04 \n"
                    "      05 06 07 08 \n"
                    "      09 0A        tab:    .db     1,2,3,4,5,6,7,8,9,10\n"
                    "                   after:\n",
                    true, {{"tab", 0x0100}, {"after", 0x010A}}, {{0x0100, 1}}},
        Reader_case{"map_without_areas", "p.map", "C:   00000084  _main  plain\n", false, {}, {}},
        Reader_case{"map_bad_address", "p.map",
                    "CSEG   00000068    000007E2 =   2018. bytes (REL,CON,CODE)\nC:   0000G084  _main x\n",
                    false, {}, {}},
        Reader_case{"noi_bad_value", "p.noi", "DEF _main 0x8Z\n", false, {}, {}},
        Reader_case{"noi_without_defs", "p.noi", "hello\nworld\n", false, {}, {}},
        Reader_case{"rst_of_other_text", "p.rst", "hello world, this line is long enough to pass col 40\n",
                    false, {}, {}},
        Reader_case{"lst_of_other_text", "p.lst", "hello\n", false, {}, {}},
        Reader_case{"lst_bad_bytes", "p.lst", "0000: 75 8Q 30     start:  mov sp,#0x30\n", false, {}, {}},
        Reader_case{"binary", "p.map", std::string("CSEG\0\1\2", 7), false, {}, {}},
        Reader_case{"empty", "p.noi", "", false, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(Symbol_reader, Reads_labels_or_reports) {
    const Reader_case& c = GetParam();
    Write(c.file_name, c.content);
    Symbol_table table;
    table.Add_code("_kept", 0x7000);
    std::string error;
    bool ok = Read_symbol_file(Path(c.file_name), table, &error);
    ASSERT_EQ(ok, c.ok) << error;
    std::vector<Symbol> labels;
    for (const Symbol& s : table.Code_symbols()) {
        if (s.name != "_kept") labels.push_back(s);
    }
    if (!c.ok) {
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(error.find('\n'), std::string::npos);
        EXPECT_TRUE(labels.empty());
    }
    ASSERT_EQ(labels.size(), c.labels.size());
    for (std::size_t i = 0; i < labels.size(); ++i) {
        EXPECT_EQ(labels[i].name, c.labels[i].name) << i;
        EXPECT_EQ(labels[i].address, c.labels[i].address) << labels[i].name;
    }
    EXPECT_EQ(table.Source_lines().size(), c.source_lines.size());
    for (auto [address, line] : c.source_lines) {
        const Source_line* source = table.Source_at(address);
        ASSERT_NE(source, nullptr) << address;
        EXPECT_EQ(source->line, line) << address;
        EXPECT_EQ(source->file, Path("p.asm"));
    }
    EXPECT_EQ(table.Find("_kept"), 0x7000);
}

TEST_F(Temp_dir_test, Symbols_beside_prefer_the_map_and_report_bad_files) {
    Write("prog.ihx", ":00000001FF\n");
    Write("prog.map", Map_text);
    Write("prog.noi", Noi_text);  // ignored: the map is there
    Write("prog.rst", "garbage\n");
    Write("prog.lst", "SDCC's unrelocated listing is never read beside its map\n");
    std::string warnings;
    Symbol_table table = Load_symbols_beside(Path("prog.ihx"), &warnings);
    EXPECT_EQ(table.Find("_main"), 0x0084);
    EXPECT_EQ(table.Find("__mulint"), std::nullopt);
    EXPECT_EQ(warnings, Path("prog.rst") + ": not an assembler listing\n");

    Write("other.hex", ":00000001FF\n");
    Write("other.lst", Lst_text);
    warnings.clear();
    table = Load_symbols_beside(Path("other.hex"), &warnings);
    EXPECT_EQ(warnings, "");
    EXPECT_EQ(table.Find("sub"), 0x0109);

    table = Load_symbols_beside(Path("none.hex"), &warnings);
    EXPECT_TRUE(table.Empty());
}

// A file is read line by line up to Max_symbol_file_bytes; a longer one is
// refused whole and the table keeps what it had.
TEST_F(Temp_dir_test, Symbol_file_size_limit) {
    const std::string map = Map_text;
    struct Size_case {
        std::size_t size;
        bool ok;
    };
    for (const Size_case& c : {Size_case{Max_symbol_file_bytes, true}, Size_case{Max_symbol_file_bytes + 1, false}}) {
        const bool ok = c.ok;
        SCOPED_TRACE(c.size);
        std::string text = map;
        text.resize(c.size, '\n');
        Write("big.map", text);
        Symbol_table table;
        table.Add_code("_kept", 0x7000);
        std::string error;
        EXPECT_EQ(Read_symbol_file(Path("big.map"), table, &error), ok) << error;
        EXPECT_EQ(table.Find("_main"), ok ? std::optional<std::uint16_t>(0x0084) : std::nullopt);
        EXPECT_EQ(table.Find("_kept"), 0x7000);
        if (!ok) {
            EXPECT_EQ(error, "is larger than 32 MB");
        }
    }
}

// Many symbols read at once keep the order of one at a time: by address,
// names at one address in the order read, a name twice at one address once.
TEST_F(Temp_dir_test, Many_symbols_keep_their_order) {
    std::string noi;
    for (int i = 0; i < 20000; ++i) {
        const int address = (i * 7919) % 5000;
        noi += "DEF n" + std::to_string(i) + " 0x" + std::to_string(address) + "\n";
        if (i % 3 == 0) noi += "DEF n" + std::to_string(i) + " 0x" + std::to_string(address) + "\n";
    }
    Write("p.noi", noi);
    Symbol_table bulk, single;
    std::string error;
    ASSERT_TRUE(Read_symbol_file(Path("p.noi"), bulk, &error)) << error;
    for (int i = 0; i < 20000; ++i) {
        const int address = (i * 7919) % 5000;
        const auto value = static_cast<std::uint16_t>(std::stoi(std::to_string(address), nullptr, 16));
        std::string name = "n";  // built in two steps: g++ 12 warns falsely on "n" + to_string
        name += std::to_string(i);
        single.Add_code(name, value);
    }
    ASSERT_EQ(bulk.Code_symbols().size(), single.Code_symbols().size());
    for (std::size_t i = 0; i < bulk.Code_symbols().size(); ++i) {
        EXPECT_EQ(bulk.Code_symbols()[i].name, single.Code_symbols()[i].name) << i;
        EXPECT_EQ(bulk.Code_symbols()[i].address, single.Code_symbols()[i].address) << i;
    }
}

}  // namespace
}  // namespace tavro

namespace tavro {
namespace {

// SDCC's own files of one program: the map and the relocated listing must
// agree on every name both hold, and the listing adds the static functions.
TEST(Sdcc_files, MapAndListingAgree) {
    const std::string base = std::string(TAVRO_SOURCE_DIR) + "/tests/cprog/funcptr";
    Symbol_table map, rst;
    std::string error;
    ASSERT_TRUE(Read_sdcc_map(base + ".map", map, &error)) << error;
    ASSERT_TRUE(Read_sdcc_rst(base + ".rst", rst, &error)) << error;
    int shared = 0;
    for (const Symbol& s : rst.Code_symbols()) {
        if (const auto in_map = map.Find(s.name); in_map && s.name == *map.Name_at(*in_map)) {
            EXPECT_EQ(*in_map, s.address) << s.name;
            ++shared;
        }
    }
    EXPECT_GE(shared, 3);
    ASSERT_TRUE(map.Find("_main").has_value());
    EXPECT_EQ(rst.Find("_main"), map.Find("_main"));
    EXPECT_EQ(map.Find("_apply"), std::nullopt);  // static: only in the listing
    ASSERT_TRUE(rst.Find("_apply").has_value());
    const Source_line* line = rst.Source_at(*rst.Find("_finished"));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->file, base + ".asm");
    EXPECT_GT(line->line, 0);
    EXPECT_TRUE(map.Source_lines().empty());
}

}  // namespace
}  // namespace tavro
