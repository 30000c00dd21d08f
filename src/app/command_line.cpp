#include "app/command_line.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "app/modes.h"
#include "app/version.h"
#include "ui/startup.h"

namespace tavro {
namespace {

constexpr const char* Help_text =
    "Usage: tavro [/LCD] [/NES] [/LPT2 | /LPT2:] [chip options] [--serial-pty]\n"
    "             [--realtime] [FILE.HEX]\n"
    "       tavro --batch FILE.HEX [batch options]\n"
    "       tavro --script FILE\n"
    "       tavro --disasm FILE.HEX A:B\n"
    "       tavro --dap\n"
    "       tavro --help | --version\n"
    "\n"
    "Simulator of the 8051, 8031, 8052 and 8032 microcontrollers on 80x25 terminals.\n"
    "\n"
    "Interactive program:\n"
    "  FILE.HEX             load this Intel HEX file at start-up, as File/Load does\n"
    "  /LCD                 input fields in the colours for LCD screens\n"
    "  /NES                 no call and interrupt nesting bookkeeping\n"
    "  /LPT2, /LPT2:        emulator board on the second printer port\n"
    "  --8051, --8052, --8032, --xdata-256, --freq MHZ\n"
    "                       the chip, as in batch mode; they change what TAVRO.PCK\n"
    "                       restored, as Options / Mode and Frequency would\n"
    "  --symbols FILE       the symbols of the FILE.HEX named here come from FILE\n"
    "  --no-symbols         read no symbols for any program\n"
    "  --serial-pty         connect the serial line to a new pseudo terminal, named\n"
    "                       on standard error (also in batch and script mode)\n"
    "  --realtime           Go keeps to the wall clock (speed factor 1), as\n"
    "                       Options / Real time switches it; off by default\n"
    "  --serial-baud RATE, --serial-format F\n"
    "                       the serial line as a wire, as in batch mode\n"
    "  --record-inputs FILE write what comes from outside (serial bytes, generator\n"
    "                       keys) to FILE with its cycle, for --replay-inputs\n"
    "  Break / Step back    one instruction back; Break / Rev to break: back to\n"
    "                       where a break or condition register last held (the\n"
    "                       history keeps at least the last 10 million instructions)\n"
    "  Alt-E                the serial terminal: the output since reset, scrollable;\n"
    "                       typed keys go to the serial input (F2 and two hex digits\n"
    "                       send any byte, F3 sets the line rate: 0 for no wire),\n"
    "                       Alt-G runs Go there and ESC stops it\n"
    "  Alt-V                the C source view of a program with a .cdb: source,\n"
    "                       call stack, variables and watches; F7 into, F8 over,\n"
    "                       F6 out, F5 one line back, F4 to the cursor line, F2\n"
    "                       break at the line, Alt-G Go, W watch, Enter opens,\n"
    "                       Tab pane, ESC back\n"
    "                       (a larger terminal shows the source and the serial\n"
    "                       terminal beside the screen)\n"
    "\n"
    "Other modes:\n"
    "  --batch FILE.HEX     load FILE.HEX, reset, run it without a screen and print\n"
    "                       what the batch options ask for\n"
    "  --script FILE        run the interactive program on a headless screen with\n"
    "                       keys, clicks and screen dumps taken from FILE\n"
    "  --disasm FILE.HEX A:B\n"
    "                       write the disassembly listing of CODE A..B (hex) to\n"
    "                       standard output, exactly as Options/Disasm writes it\n"
    "  --dap                a debug adapter for editors on standard input and\n"
    "                       output; the launch request names the program (README)\n"
    "  --help               show this text\n"
    "  --version            show the program version\n"
    "\n"
    "Batch options:\n"
    "  --8051               processor mode 8051 (4 KB internal CODE); default 8031\n"
    "  --8052, --8032       processor mode 8052 (8 KB internal CODE) or 8032 (none):\n"
    "                       256 B of internal RAM and timer 2\n"
    "  --xdata-256          XDATA size 256 B; default 64 kB\n"
    "  --freq MHZ           crystal frequency, 1.2 .. 40; default 12\n"
    "  --stop-at ADDR|NAME  stop before the instruction at hex ADDR or at a symbol\n"
    "                       such as _main (may be repeated)\n"
    "  --max-instructions N stop after N instructions (decimal)\n"
    "  --max-cycles N       stop when the machine-cycle count reaches or passes N\n"
    "                       (decimal)\n"
    "  --serial-out FILE    append each character the serial port sends to FILE\n"
    "                       (\"-\" = standard output)\n"
    "  --serial-in FILE     the bytes the serial line receives (\"-\" = standard\n"
    "                       input); each starts once REN = 1 and RI = 0\n"
    "  --serial-pty         the serial line on a new pseudo terminal, named on\n"
    "                       standard error before the run\n"
    "  --realtime           with --serial-pty: the run keeps to the wall clock, so\n"
    "                       a person at the pty sees the firmware's own timing\n"
    "  --serial-dialog FILE a conversation over the serial line, a step a line:\n"
    "                       send \"TEXT\" [every DURATION], expect \"TEXT\" [within\n"
    "                       DURATION] (default 1s), wait DURATION; DURATION is\n"
    "                       simulated time: 250us, 20ms, 2s, 100000cycles\n"
    "  --verbose            the dialog's progress on standard error\n"
    "  --serial-baud RATE   the serial line as a wire at RATE bit/s (50..2000000):\n"
    "                       bytes in are frames on RxD (P3.0) at exact times, the\n"
    "                       receiver samples the pin (bytes can be lost), TxD\n"
    "                       (P3.1) is decoded at RATE, from the port or software\n"
    "  --serial-format F    8N1 (default), 8E1, 8O1 or 8N2 on the wire\n"
    "  --dump               print the final machine state\n"
    "  --dump-xdata A:B     also print XDATA A..B (hex, inclusive)\n"
    "  --dump-code A:B      also print CODE A..B (hex, inclusive)\n"
    "  --symbols FILE       read the symbols from FILE (.map, .noi, .rst, as31 .lst);\n"
    "                       without it, from the files beside FILE.HEX\n"
    "  --no-symbols         read no symbols\n"
    "  --no-nesting         no call and interrupt nesting bookkeeping, as /NES\n"
    "  --reports continue|stop\n"
    "                       continue: print each report and run on; stop (default):\n"
    "                       a report ends the run\n"
    "  --coverage FILE      write an lcov tracefile of what ran: C lines from the\n"
    "                       .cdb beside FILE.HEX, else assembler lines from its\n"
    "                       .rst or .lst, else addresses (file CODE, line addr + 1)\n"
    "  --profile FILE       write a flat profile: calls, instructions and machine\n"
    "                       cycles per function, own and with callees\n"
    "  --record-inputs FILE write what the run took from outside (serial bytes,\n"
    "                       keys) with its cycle to FILE\n"
    "  --replay-inputs FILE feed a recorded FILE back at the same cycles\n"
    "  --vcd FILE           write a value change dump of the ports, TxD, RxD, INT0,\n"
    "                       INT1, TF0, TF1, TI, RI and the interrupt level; one\n"
    "                       time step per machine cycle where --freq allows (12:\n"
    "                       1 us), else steps of 1 ps at each cycle's exact time\n"
    "  --stop-at FILE:LINE  stop before the first instruction of a C line (SDCC's\n"
    "                       .cdb beside FILE.HEX; a line without code: the next one)\n"
    "  --stop-when COND     stop once COND holds after an instruction (exit 0); COND\n"
    "                       as in the Condition dialog, also with C variables of 1\n"
    "                       or 2 bytes, name[N] and name.m (numbers in hex)\n"
    "  --print EXPR         after the run and the dump print \"EXPR = VALUE\": a C\n"
    "                       variable, name[N], name.m, name->m, *name, or a\n"
    "                       register or SFR (A, R0, SP, DPTR, P1, ...)\n"
    "\n"
    "Exit status: 0 success (batch: stopped at a --stop-at address); batch 1: the\n"
    "instruction or cycle limit was reached; 2 usage error or a file that cannot be\n"
    "read or is not HEX; batch 3: a report of the simulated chip ended the run;\n"
    "batch 4: an expect of the serial dialog was not met in time.\n";

bool Is_option(const char* arg) { return std::strncmp(arg, "--", 2) == 0; }

}  // namespace

int Run_command_line(int argc, char** argv) {
    // The first -- option chooses the mode; the mode reads the rest itself.
    for (int i = 1; i < argc; ++i) {
        if (!Is_option(argv[i])) continue;
        const std::string_view option = argv[i];
        if (option == "--help") {
            std::fputs(Help_text, stdout);
            return 0;
        }
        if (option == "--version") {
            std::printf("tavro %s\n", Program_version());
            return 0;
        }
        if (i == 1 && option == "--batch") return Batch_main(argc, argv);
        if (i == 1 && option == "--script") return Script_main(argc, argv);
        if (i == 1 && option == "--disasm") return Disasm_main(argc, argv);
        if (i == 1 && option == "--dap") return Dap_main(argc, argv);
        // Options of the interactive program; a value is no option.
        if (const Start_option_kind kind = Start_option(option); kind != Start_option_kind::Unknown) {
            if (kind == Start_option_kind::With_value) ++i;
            continue;
        }
        if (option == "--batch" || option == "--script" || option == "--disasm" ||
            option == "--dap")
            std::fprintf(stderr, "tavro: %s must be the first argument\n", argv[i]);
        else
            std::fprintf(stderr, "tavro: unknown option %s\n", argv[i]);
        std::fputs("Try 'tavro --help' for the options.\n", stderr);
        return 2;
    }
    return Interactive_main(argc, argv);
}

}  // namespace tavro
