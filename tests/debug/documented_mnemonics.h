// The documented mnemonic and bit-name tables, read by the tests on their
// own, and the lines that follow from them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tavro::documented {

// The mnemonic table as documented, one row per opcode or opcode family.
// The test reads it independently of the table in the code.
inline constexpr const char* Documented_mnemonics = R"(
| 00 | "NOP   " |  | 1 | 0 |
| 01, 21, 41, 61, 81, A1, C1, E1 | "AJMP  " |  | 2 | 1 |
| 02 | "LJMP  " |  | 3 | 2 |
| 03 | "RR    A" |  | 1 | 0 |
| 04 | "INC   A " (with one trailing blank) |  | 1 | 0 |
| 05 | "INC   " |  | 2 | 3 |
| 06-07 | "INC   @R0", "INC   @R1" |  | 1 | 0 |
| 08-0F | "INC   R0" .. "INC   R7" |  | 1 | 0 |
| 10 | "JBC   " | "," | 3 | 4 |
| 11, 31, 51, 71, 91, B1, D1, F1 | "ACALL " |  | 2 | 1 |
| 12 | "LCALL " |  | 3 | 2 |
| 13 | "RRC   A" |  | 1 | 0 |
| 14 | "DEC   A" |  | 1 | 0 |
| 15 | "DEC   " |  | 2 | 3 |
| 16-17 | "DEC   @R0", "DEC   @R1" |  | 1 | 0 |
| 18-1F | "DEC   R0" .. "DEC   R7" |  | 1 | 0 |
| 20 | "JB    " | "," | 3 | 4 |
| 22 | "RET   " |  | 1 | 0 |
| 23 | "RL    A" |  | 1 | 0 |
| 24 | "ADD   A,#" |  | 2 | 5 |
| 25 | "ADD   A," |  | 2 | 3 |
| 26-27 | "ADD   A,@R0", "ADD   A,@R1" |  | 1 | 0 |
| 28-2F | "ADD   A,R0" .. "ADD   A,R7" |  | 1 | 0 |
| 30 | "JNB   " | "," | 3 | 4 |
| 32 | "RETI  " |  | 1 | 0 |
| 33 | "RLC   A" |  | 1 | 0 |
| 34 | "ADDC  A,#" |  | 2 | 5 |
| 35 | "ADDC  A," |  | 2 | 3 |
| 36-37 | "ADDC  A,@R0", "ADDC  A,@R1" |  | 1 | 0 |
| 38-3F | "ADDC  A,R0" .. "ADDC  A,R7" |  | 1 | 0 |
| 40 | "JC    " |  | 2 | 6 |
| 42 | "ORL   " | ",A" | 2 | 7 |
| 43 | "ORL   " | ",#" | 3 | 8 |
| 44 | "ORL   A,#" |  | 2 | 5 |
| 45 | "ORL   A," |  | 2 | 3 |
| 46-47 | "ORL   A,@R0", "ORL   A,@R1" |  | 1 | 0 |
| 48-4F | "ORL   A,R0" .. "ORL   A,R7" |  | 1 | 0 |
| 50 | "JNC   " |  | 2 | 6 |
| 52 | "ANL   " | ",A" | 2 | 7 |
| 53 | "ANL   " | ",#" | 3 | 8 |
| 54 | "ANL   A,#" |  | 2 | 5 |
| 55 | "ANL   A," |  | 2 | 3 |
| 56-57 | "ANL   A,@R0", "ANL   A,@R1" |  | 1 | 0 |
| 58-5F | "ANL   A,R0" .. "ANL   A,R7" |  | 1 | 0 |
| 60 | "JZ    " |  | 2 | 6 |
| 62 | "XRL   " | ",A" | 2 | 7 |
| 63 | "XRL   " | ",#" | 3 | 8 |
| 64 | "XRL   A,#" |  | 2 | 5 |
| 65 | "XRL   A," |  | 2 | 3 |
| 66-67 | "XRL   A,@R0", "XRL   A,@R1" |  | 1 | 0 |
| 68-6F | "XRL   A,R0" .. "XRL   A,R7" |  | 1 | 0 |
| 70 | "JNZ   " |  | 2 | 6 |
| 72 | "ORL   C," |  | 2 | 9 |
| 73 | "JMP   @A+DPTR" |  | 1 | 0 |
| 74 | "MOV   A,#" |  | 2 | 5 |
| 75 | "MOV   " | ",#" | 3 | 8 |
| 76-77 | "MOV   @R0,#", "MOV   @R1,#" |  | 2 | 5 |
| 78-7F | "MOV   R0,#" .. "MOV   R7,#" |  | 2 | 5 |
| 80 | "SJMP  " |  | 2 | 6 |
| 82 | "ANL   C," |  | 2 | 9 |
| 83 | "MOVC  A,@A+PC" |  | 1 | 0 |
| 84 | "DIV   AB" |  | 1 | 0 |
| 85 | "MOV   " | "," | 3 | 10 |
| 86-87 | "MOV   " | ",@R0", ",@R1" | 2 | 7 |
| 88-8F | "MOV   " | ",R0" .. ",R7" | 2 | 7 |
| 90 | "MOV   DPTR,#" |  | 3 | 11 |
| 92 | "MOV   " | ",C" | 2 | 12 |
| 93 | "MOVC  A,@A+DPTR" |  | 1 | 0 |
| 94 | "SUBB  A,#" |  | 2 | 5 |
| 95 | "SUBB  A," |  | 2 | 3 |
| 96-97 | "SUBB  A,@R0", "SUBB  A,@R1" |  | 1 | 0 |
| 98-9F | "SUBB  A,R0" .. "SUBB  A,R7" |  | 1 | 0 |
| A0 | "ORL   C,/" |  | 2 | 9 |
| A2 | "MOV   C," |  | 2 | 9 |
| A3 | "INC   DPTR" |  | 1 | 0 |
| A4 | "MUL   AB" |  | 1 | 0 |
| A5 | "????? " |  | 1 | 0 |
| A6-A7 | "MOV   @R0,", "MOV   @R1," |  | 2 | 3 |
| A8-AF | "MOV   R0," .. "MOV   R7," |  | 2 | 3 |
| B0 | "ANL   C,/" |  | 2 | 9 |
| B2 | "CPL   " |  | 2 | 9 |
| B3 | "CPL   C" |  | 1 | 0 |
| B4 | "CJNE  A,#" | "," | 3 | 13 |
| B5 | "CJNE  A," | "," | 3 | 14 |
| B6-B7 | "CJNE@R0,#", "CJNE@R1,#" (no blank after the mnemonic) | "," | 3 | 13 |
| B8-BF | "CJNE R0,#" .. "CJNE R7,#" (one blank, not two) | "," | 3 | 13 |
| C0 | "PUSH  " |  | 2 | 3 |
| C2 | "CLR   " |  | 2 | 9 |
| C3 | "CLR   C" |  | 1 | 0 |
| C4 | "SWAP  A" |  | 1 | 0 |
| C5 | "XCH   A," |  | 2 | 3 |
| C6-C7 | "XCH   A,@R0", "XCH   A,@R1" |  | 1 | 0 |
| C8-CF | "XCH   A,R0" .. "XCH   A,R7" |  | 1 | 0 |
| D0 | "POP   " |  | 2 | 3 |
| D2 | "SETB  " |  | 2 | 9 |
| D3 | "SETB  C" |  | 1 | 0 |
| D4 | "DA    A" |  | 1 | 0 |
| D5 | "DJNZ " (one blank, not two) | "," | 3 | 14 |
| D6-D7 | "XCHD  A,@R0", "XCHD  A,@R1" |  | 1 | 0 |
| D8-DF | "DJNZ  R0," .. "DJNZ  R7," |  | 2 | 6 |
| E0 | "MOVX  A,@DPTR" |  | 1 | 0 |
| E2-E3 | "MOVX  A,@R0", "MOVX  A,@R1" |  | 1 | 0 |
| E4 | "CLR   A" |  | 1 | 0 |
| E5 | "MOV   A," |  | 2 | 3 |
| E6-E7 | "MOV   A,@R0", "MOV   A,@R1" |  | 1 | 0 |
| E8-EF | "MOV   A,R0" .. "MOV   A,R7" |  | 1 | 0 |
| F0 | "MOVX  @DPTR,A" |  | 1 | 0 |
| F2-F3 | "MOVX  @R0,A", "MOVX  @R1,A" |  | 1 | 0 |
| F4 | "CPL   A" |  | 1 | 0 |
| F5 | "MOV   " | ",A" | 2 | 7 |
| F6-F7 | "MOV   @R0,A", "MOV   @R1,A" |  | 1 | 0 |
| F8-FF | "MOV   R0,A" .. "MOV   R7,A" |  | 1 | 0 |
)";

// One row per byte or part of a byte: the bit addresses, then a name for each. Codes left out,
// such as D1, are the ones shown as digits.
inline constexpr const char* Documented_bit_names = R"(
| 80-87 | "P0.0" .. "P0.7" |
| 88-8F | "IT0", "IE0", "IT1", "IE1", "TR0", "TF0", "TR1", "TF1" |
| 90-97 | "P1.0" .. "P1.7" |
| 98-9F | "RI", "TI", "RB8", "TB8", "REN", "SM2", "SM1", "SM0" |
| A0-A7 | "P2.0" .. "P2.7" |
| A8-AC | "EX0", "ET0", "EX1", "ET1", "ES" |
| AF | "EA" |
| B0-B7 | "P3.0" .. "P3.7" |
| B8-BC | "PX0", "PT0", "PX1", "PT1", "PS" |
| D0 | "P " (the letter P and one blank) |
| D2-D7 | "OV", "RS0", "RS1", "F0", "AC", "CY" |
| E0-E7 | "ACC.0" .. "ACC.7" |
| F0-F7 | "B.0" .. "B.7" |
)";

// Strips blanks at both ends; a cell of nothing but blanks becomes empty. Blanks inside quotes
// survive, since the quotes are the outermost characters.
inline std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(' ');
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// Cuts a table row at its bars. Empty cells are kept, so length and kind stay at index 3 and 4
// even where there is no suffix. A bar inside a quoted text would be taken for a separator, so no
// text may contain one.
inline std::vector<std::string> Split_cells(const std::string& line) {
    std::vector<std::string> cells;
    std::size_t pos = 1;  // behind the leading '|'
    while (pos < line.size()) {
        const std::size_t bar = line.find('|', pos);
        // Whatever follows the last bar is not a cell.
        if (bar == std::string::npos) break;
        cells.push_back(Trim(line.substr(pos, bar - pos)));
        pos = bar + 1;
    }
    return cells;
}

// Accepts a range such as 08-0F, which gives eight codes, or a list such as "01, 21, 41". Codes
// need two digits, with letters in upper case.
inline std::vector<int> Parse_codes(const std::string& cell) {
    std::vector<int> codes;
    if (cell.size() == 5 && cell[2] == '-') {
        const int first = std::stoi(cell.substr(0, 2), nullptr, 16);
        const int last = std::stoi(cell.substr(3, 2), nullptr, 16);
        for (int c = first; c <= last; ++c) codes.push_back(c);
        return codes;
    }
    std::size_t pos = 0;
    while (pos < cell.size()) {
        codes.push_back(std::stoi(cell.substr(pos, 2), nullptr, 16));
        // Steps over the two digits just read and on to the next hex digit. With none left this
        // gives npos, which is beyond the size and ends the loop.
        pos = cell.find_first_of("0123456789ABCDEF", pos + 2);
    }
    return codes;
}

// Quoted texts in order; "a0" .. "a7" runs through the one digit that differs.
inline std::vector<std::string> Parse_texts(const std::string& cell) {
    std::vector<std::string> texts;
    // Set when two dots stand between the text just read and the next one.
    bool run_next = false;
    std::size_t pos = 0;
    while ((pos = cell.find('"', pos)) != std::string::npos) {
        const std::size_t end = cell.find('"', pos + 1);
        const std::string text = cell.substr(pos + 1, end - pos - 1);
        if (run_next) {
            // From "INC   R0" and "INC   R7" the first difference is at index 7. The first text is
            // already in the list, so the loop adds digits 1 to 7, including the end of the run,
            // for eight texts in all. The two ends must have a difference for the search to stop
            // at.
            const std::string first = texts.back();
            std::size_t d = 0;
            while (first[d] == text[d]) ++d;
            for (char c = first[d] + 1; c <= text[d]; ++c) {
                std::string t = first;
                t[d] = c;
                texts.push_back(t);
            }
        } else {
            texts.push_back(text);
        }
        // Looks only at what lies between two quoted texts, so a comma there means separate texts
        // and dots mean a run. Notes in parentheses behind the last text are passed over.
        const std::size_t next = cell.find('"', end + 1);
        run_next = next != std::string::npos &&
                   cell.substr(end + 1, next - end - 1).find("..") != std::string::npos;
        pos = end + 1;
    }
    return texts;
}

// A single text serves all codes of its row, as with the eight AJMP opcodes. Several texts are
// matched to the codes by position, and at throws if the row has too few.
inline std::string Text_for(const std::vector<std::string>& texts, std::size_t i) {
    if (texts.empty()) return "";
    return texts.size() == 1 ? texts[0] : texts.at(i);
}

struct Documented_record {
    std::string prefix;
    std::string suffix;
    int length = 0;
    // Selects how Operand_text writes the operands; -1 is none of its cases.
    int kind = -1;
    int rows = 0;  // how many rows name this opcode
};

// Parses the text line by line into one record per opcode. The cells are codes, prefixes,
// suffixes, length and kind, and a row with fewer cells throws instead of giving a half-filled
// record.
inline std::map<int, Documented_record> Documented_table() {
    std::map<int, Documented_record> table;
    std::string all = Documented_mnemonics;
    std::size_t pos = 0;
    while (pos < all.size()) {
        std::size_t end = all.find('\n', pos);
        if (end == std::string::npos) end = all.size();
        const std::string line = all.substr(pos, end - pos);
        pos = end + 1;
        // The text begins with a line break, so its first line is empty.
        if (line.empty()) continue;
        const auto cells = Split_cells(line);
        const auto codes = Parse_codes(cells.at(0));
        const auto prefixes = Parse_texts(cells.at(1));
        const auto suffixes = Parse_texts(cells.at(2));
        for (std::size_t i = 0; i < codes.size(); ++i) {
            // Creates the record on first use. A second row for the same opcode would overwrite
            // the texts but also raise rows to 2, which keeps the double visible.
            Documented_record& r = table[codes[i]];
            r.prefix = Text_for(prefixes, i);
            r.suffix = Text_for(suffixes, i);
            r.length = std::stoi(cells.at(3));
            r.kind = std::stoi(cells.at(4));
            ++r.rows;
        }
    }
    return table;
}

inline std::map<int, std::string> Documented_bits() {
    std::map<int, std::string> names;
    std::string all = Documented_bit_names;
    std::size_t pos = 0;
    while (pos < all.size()) {
        std::size_t end = all.find('\n', pos);
        if (end == std::string::npos) end = all.size();
        const std::string line = all.substr(pos, end - pos);
        pos = end + 1;
        if (line.empty()) continue;
        const auto cells = Split_cells(line);
        const auto codes = Parse_codes(cells.at(0));
        const auto texts = Parse_texts(cells.at(1));
        // Unlike in the mnemonic table, one text is never shared here: a row with fewer names than
        // codes throws.
        for (std::size_t i = 0; i < codes.size(); ++i) names[codes[i]] = texts.at(i);
    }
    return names;
}

// Fills the digits from the right, with leading zeros. Higher digits that do not fit are dropped,
// so callers pass enough digits or cut the value first.
inline std::string Hex(unsigned value, int digits) {
    static const char* d = "0123456789ABCDEF";
    std::string s(digits, '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4) s[i] = d[value & 0xF];
    return s;
}


// The operand text for operand bytes 90 FE (P1, P1.0, the unnamed FE; as an
// offset -2) of an instruction at address.
inline std::string Operand_text(int op, int kind, const std::string& suffix, std::uint16_t address) {
    // As a signed byte 90 is -70 hex, counted from the end of a two-byte instruction. The cast
    // wraps the target to 16 bits before it is printed.
    const std::string rel2 = Hex(static_cast<std::uint16_t>(address + 2 - 0x70), 4);
    const std::string rel3 = Hex(static_cast<std::uint16_t>(address + 3 - 2), 4);
    switch (kind) {
    case 0: return "";
    // The top three bits of the opcode are the high part of the 11-bit address: E1 gives 7, so the
    // text is 790.
    case 1: return Hex(op >> 5, 1) + "90";
    case 2: return "90FE";
    case 3: return "P1";
    case 4: return "P1.0" + suffix + rel3;
    case 5: return "90";
    case 6: return rel2;
    case 7: return "P1" + suffix;
    case 8: return "P1" + suffix + "FE";
    case 9: return "P1.0";
    // The second operand byte is the destination and is printed first. FE has no register name and
    // stays as digits.
    case 10: return "FE" + suffix + "P1";
    case 11: return "90" + suffix + "FE";
    case 12: return "P1.0" + suffix;
    // Here 90 is an immediate value and keeps its digits, whereas kind 14 has the same byte as a
    // direct address and shows P1.
    case 13: return "90" + suffix + rel3;
    case 14: return "P1" + suffix + rel3;
    }
    // An unknown kind gives a text that will not match, so the comparison fails visibly.
    return "?";
}

// The disassembly line of op at address followed by the bytes 90 FE.
inline std::string Expected_line(int op, std::uint16_t address) {
    static const auto table = Documented_table();
    const Documented_record& r = table.at(op);
    std::string head = Hex(address, 4) + " " + Hex(op, 2);
    if (r.length >= 2) head += "90";
    if (r.length >= 3) head += "FE";
    // Pads address and code bytes to 12 characters, so mnemonics line up whatever the length.
    // Three code bytes fill 11 of them and leave one blank.
    head.resize(12, ' ');
    return head + r.prefix + Operand_text(op, r.kind, r.suffix, address);
}

}  // namespace tavro::documented
