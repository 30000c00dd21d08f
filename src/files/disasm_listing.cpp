#include "files/disasm_listing.h"

#include <ostream>
#include <string>

#include "debug/disassembler.h"
#include "link/board.h"

namespace tavro {
namespace {

constexpr int Lines_per_page = 60;  // a head follows when the count passes it
constexpr std::size_t Character_column = 40;

std::string Hex4(unsigned value) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text(4, '0');
    for (int i = 3; i >= 0; --i, value >>= 4) text[i] = digits[value & 0xF];
    return text;
}

// The disassembly line spread out: address from column 2, code bytes from
// column 11, mnemonic from column 19.
std::string Listing_text(std::string text) {
    text.insert(0, 1, ' ');
    text.insert(5, 4, ' ');
    if (text.size() >= 16) text.insert(16, 1, ' ');
    return text;
}

}  // namespace

bool Write_disasm_listing(Simulator& sim, std::ostream& out, std::uint16_t from, std::uint16_t to,
                          std::string_view from_text, std::string_view to_text,
                          const Symbol_table* symbols) {
    // A name in place of a target only where the character column stays put.
    constexpr std::size_t Named_width = Character_column - 6;
    Code_name_lookup names;
    if (symbols != nullptr && !symbols->Empty())
        names = [symbols](std::uint16_t a) { return symbols->Name_at(a); };
    const std::string from_shown = from_text.empty() ? Hex4(from) : std::string(from_text);
    const std::string to_shown = to_text.empty() ? Hex4(to) : std::string(to_text);
    sim.host->Show_message("  Disassembling from  " + from_shown + " to " + to_shown + "  ...");

    int line_count = 100;
    int page = 0;
    sim.run.Stop_request = 0;
    std::uint16_t address = from;
    std::string line;
    while (address <= to && !sim.run.Stop_request && out) {
        sim.host->Show_progress(Progress_kind::Disassembly, address);
        if (line_count > Lines_per_page) {
            line_count = 3;
            ++page;
            out << "\f\r\n"
                << " TAVRO  Disassembler" << std::string(32, ' ') << "page " << page << "\r\n"
                << "\r\n"
                << "addresse  code    instr" << std::string(17, ' ') << "ASCII\r\n";
        }
        if (names) {
            if (const std::string* label = names(address)) {
                out << ' ' << *label << ":\r\n";
                ++line_count;
            }
        }
        line = Listing_text(names ? Disassemble_named(sim, address, names, Named_width)
                                  : Disassemble(sim, address));
        if (line.size() < Character_column) line.resize(Character_column, ' ');
        line += ';';

        // The character column shows the bytes of the code column, so an
        // instruction at the top takes its operands from 0000 on here too;
        // one that reaches FFFF ends the listing rather than wrap to 0000.
        const int n = Instruction_length(Code_peek(sim, address));
        bool reached_top = false;
        for (int i = 0; i < n; ++i) {
            const auto at = static_cast<std::uint16_t>(address + i);
            const std::uint8_t b = Code_peek(sim, at);
            line += b >= 32 && b <= 127 ? static_cast<char>(b) : ' ';
            if (at == 0xFFFF) reached_top = true;
        }
        if (reached_top)
            sim.run.Stop_request = 1;
        else
            address = static_cast<std::uint16_t>(address + n);
        line += "\r\n";
        out << line;
        ++line_count;
    }
    out.flush();
    sim.host->Restore_message();
    return static_cast<bool>(out);
}

}  // namespace tavro
