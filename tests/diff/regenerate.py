#!/usr/bin/env python3
"""Rebuild the differential test programs and their expected dumps.

For every program in programs/ (NAME.asm for as31, NAME.c for sdcc) this
assembles or compiles it into programs/NAME.hex, runs it in the independent
simulator s51 (uCsim, `-t 8051`) from a zeroed IRAM and XDATA up to its stop
label, and writes the state s51 reached as expected/NAME.dump in the dump
format of `tavro --batch --dump`. The test (diff_test.cpp) then only needs
tavro: it runs the committed .hex and compares field by field.

Directives in the program's comments (";" in assembler, "//" in C), one per line:
  diff: stop LABEL          where both simulators stop (default: done)
  diff: s51-stop LABEL      where s51 stops instead (when a report ends tavro's run early);
                            LABEL may be a 4-digit hex address
  diff: args OPTIONS...     more options for tavro --batch (e.g. --xdata-256); with --8052
                            or --8032 the reference is s51 -t 8052 with 256 bytes of IRAM,
                            a C program is built with --iram-size 256, and the dump has
                            the timer 2 line and IRAM 00..FF
  diff: xdata A:B           also compare XDATA A..B (hex)
  diff: serial              also compare the bytes the serial port sent: s51's are kept
                            as expected/NAME.serial, tavro's come from --serial-out
  diff: tavro F=V [F=V...]  TAVRO's own expected value of field F (PC, A, ..., CYCLES,
                            IRAM3A, XDATA0100); V = -- leaves F uncompared;
                            CYCLES=+N adds N to the count s51 reported
  diff: exit N              tavro's expected exit status (default 0)
  diff: stderr TEXT         tavro's expected standard error line (default none)
  why: TEXT                 the reason for the directives above it (back to the
                            previous "why:"); copied into the dump
Consecutive "diff: tavro" lines form one directive.

Usage: regenerate.py [--check] [NAME...]
  --check   rebuild into a temporary directory and report every committed file that
            differs, changing nothing (exit status 1 when something differs)
Needs as31, sdcc (with packihx) and s51 (Debian packages as31, sdcc, sdcc-ucsim).
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
PROGRAMS = os.path.join(HERE, "programs")
EXPECTED = os.path.join(HERE, "expected")

S51 = ["s51", "-t", "8051"]
S51_8052 = ["s51", "-t", "8052"]
SDCC = ["sdcc", "-mmcs51", "--model-small", "--iram-size", "128"]
SDCC_8052 = ["sdcc", "-mmcs51", "--model-small", "--iram-size", "256"]
# tavro options that select a chip with 256 bytes of IRAM and timer 2
MODES_8052 = ("--8052", "--8032")
S51_TIMEOUT = 60

# Reset values of tavro's serial buffers are its own (s51 keeps one SBUF cell that
# reads 00 after reset and never shows the byte being sent), so neither is
# compared unless a program states TAVRO's value.
DEFAULT_IGNORED = ("SBUF_IN", "SBUF_OUT")


class Failure(Exception):
    pass


def run(cmd, cwd, stdin=None, timeout=None):
    p = subprocess.run(cmd, cwd=cwd, input=stdin, capture_output=True, text=True,
                       timeout=timeout)
    if p.returncode != 0:
        raise Failure("%s failed (%d):\n%s%s" % (" ".join(cmd), p.returncode, p.stdout, p.stderr))
    return p.stdout


def directives(source_text, comment):
    out = []
    pat = re.compile(r"^\s*" + re.escape(comment) + r"\s*(diff|why):\s*(.*?)\s*$")
    for line in source_text.splitlines():
        m = pat.match(line)
        if not m:
            continue
        if m.group(1) == "why":
            if not out:
                raise Failure("'why:' before any 'diff:' directive")
            out[-1][2].append(m.group(2))
        else:
            words = m.group(2).split()
            if not words:
                raise Failure("empty 'diff:' directive")
            if out and out[-1][0] == words[0] == "tavro" and not out[-1][2]:
                out[-1][1].extend(words[1:])  # one directive over several lines
            else:
                out.append((words[0], words[1:], []))
    return out


def build_asm(name, work):
    src = os.path.join(work, name + ".asm")
    shutil.copy(os.path.join(PROGRAMS, name + ".asm"), src)
    run(["as31", "-l", name + ".asm"], work)
    labels = {}
    with open(os.path.join(work, name + ".lst")) as f:
        for line in f:
            m = re.match(r"^([0-9A-F]{4}):[^;]*?\s([A-Za-z_][A-Za-z0-9_]*):", line)
            if m:
                labels[m.group(2)] = int(m.group(1), 16)
    return os.path.join(work, name + ".hex"), labels


def build_c(name, work, i8052=False):
    shutil.copy(os.path.join(PROGRAMS, name + ".c"), os.path.join(work, name + ".c"))
    run((SDCC_8052 if i8052 else SDCC) + [name + ".c"], work)
    hex_text = run(["packihx", name + ".ihx"], work)
    path = os.path.join(work, name + ".hex")
    with open(path, "w") as f:
        f.write(hex_text)
    labels = {}
    with open(os.path.join(work, name + ".map")) as f:
        for line in f:
            m = re.match(r"^\s*C:\s+([0-9A-F]{8})\s+_([A-Za-z0-9_]+)\s", line)
            if m:
                labels[m.group(2)] = int(m.group(1), 16)
    return path, labels


def run_s51(hex_path, stop, xdata_ranges, work, i8052=False, serial_path=None):
    iram_last = 0xFF if i8052 else 0x7F
    commands = [
        "fill iram 0 0x%x 0" % iram_last,
        "fill xram 0 0xffff 0",
        'file "%s"' % hex_path,
        "break 0x%04x" % stop,
        "run",
        "state",
        "ds 0x80 0xff",
        "di 0 0x%x" % iram_last,
    ]
    for a, b in xdata_ranges:
        commands.append("dx 0x%04x 0x%04x" % (a, b))
    commands.append("quit")
    s51 = (S51_8052 if i8052 else S51) + (["-S", "out=" + serial_path] if serial_path else [])
    out = run(s51, work, stdin="\n".join(commands) + "\n", timeout=S51_TIMEOUT)
    # s51 stops on its own at a stack overflow, after the instruction, as at a break.
    if not re.search(r"Stop at 0x%06x: \(\d+\) (Breakpoint|F 0x%06x)" % (stop, stop), out):
        raise Failure("s51 did not stop at the breakpoint %04X:\n%s" % (stop, out))
    m = re.search(r"CPU state= OK PC= 0x([0-9a-f]+)", out)
    if not m:
        raise Failure("s51 state not OK:\n" + out)
    pc = int(m.group(1), 16)
    m = re.search(r"Total time since last reset= \S+ sec \((\d+) clks\)", out)
    clocks = int(m.group(1))
    if clocks % 12:
        raise Failure("s51 clock count %d is not whole machine cycles" % clocks)
    rows = re.findall(r"^0x([0-9a-f]+)((?: [0-9a-f]{2})+) ", out, re.M)
    memory = {"sfr": {}, "iram": {}, "xram": {}}
    # ds comes first (80..F8), then di (00..78 or 00..F8), then each dx.
    iram_rows = (iram_last + 1) // 8
    for i, (addr, data) in enumerate(rows):
        space = "sfr" if i < 16 else "iram" if i < 16 + iram_rows else "xram"
        base = int(addr, 16)
        for k, byte in enumerate(data.split()):
            memory[space][base + k] = int(byte, 16)
    if len(memory["sfr"]) != 128 or len(memory["iram"]) != iram_last + 1:
        raise Failure("s51 dump incomplete:\n" + out)
    for a, b in xdata_ranges:
        for x in range(a, b + 1):
            if x not in memory["xram"]:
                raise Failure("s51 XDATA dump lacks %04X" % x)
    return pc, clocks // 12, memory


def dump_fields(pc, cycles, mem, xdata_ranges, i8052=False):
    """The dump as an ordered list of lines, each a list of (field name, text)."""
    sfr, iram, xram = mem["sfr"], mem["iram"], mem["xram"]

    def h2(v):
        return "%02X" % v

    lines = [
        [("PC", "%04X" % pc), ("A", h2(sfr[0xE0])), ("B", h2(sfr[0xF0])), ("PSW", h2(sfr[0xD0])),
         ("SP", h2(sfr[0x81])), ("DPTR", "%02X%02X" % (sfr[0x83], sfr[0x82]))],
        # IE, IP and PCON read their unused bits as 1 in tavro; s51 keeps them 0.
        # Bit 5 of IE and IP is ET2 and PT2 with timer 2.
        [("P0", h2(sfr[0x80])), ("P1", h2(sfr[0x90])), ("P2", h2(sfr[0xA0])), ("P3", h2(sfr[0xB0])),
         ("IE", h2(sfr[0xA8] | (0x40 if i8052 else 0x60))),
         ("IP", h2(sfr[0xB8] | (0xC0 if i8052 else 0xE0))), ("PCON", h2(sfr[0x87] | 0x70))],
        [("TCON", h2(sfr[0x88])), ("TMOD", h2(sfr[0x89])), ("TL0", h2(sfr[0x8A])),
         ("TH0", h2(sfr[0x8C])), ("TL1", h2(sfr[0x8B])), ("TH1", h2(sfr[0x8D])),
         ("SCON", h2(sfr[0x98])), ("SBUF_IN", h2(sfr[0x99])), ("SBUF_OUT", "--")],
    ]
    if i8052:
        t2 = [("T2CON", 0xC8), ("RCAP2L", 0xCA), ("RCAP2H", 0xCB), ("TL2", 0xCC), ("TH2", 0xCD)]
        lines.append([(n, h2(sfr[a])) for n, a in t2])
    lines.append([("CYCLES", str(cycles))])
    for row in range(0, 0x100 if i8052 else 0x80, 16):
        lines.append([("IRAM %02X:" % row, None)] +
                     [("IRAM%02X" % (row + k), h2(iram[row + k])) for k in range(16)])
    for a, b in xdata_ranges:
        for row in range(a, b + 1, 16):
            lines.append([("XDATA %04X:" % row, None)] +
                         [("XDATA%04X" % x, h2(xram[x])) for x in range(row, min(row + 16, b + 1))])
    return lines


def render(lines):
    out = []
    for line in lines:
        parts = []
        for name, text in line:
            if text is None:
                parts.append(name)
            elif name.startswith(("IRAM", "XDATA")):
                parts.append(text)
            else:
                parts.append("%s=%s" % (name, text))
        out.append(" ".join(parts))
    return "\n".join(out) + "\n"


def set_field(lines, name, value, s51_cycles):
    for line in lines:
        for i, (n, _) in enumerate(line):
            if n == name:
                if name == "CYCLES" and value[:1] in "+-" and value != "--":
                    value = str(s51_cycles + int(value))
                line[i] = (n, value)
                return
    raise Failure("no field %s in the dump" % name)


def parse_range(text):
    m = re.fullmatch(r"([0-9A-Fa-f]{1,4}):([0-9A-Fa-f]{1,4})", text)
    if not m:
        raise Failure("bad range " + text)
    a, b = int(m.group(1), 16), int(m.group(2), 16)
    if a > b:
        raise Failure("bad range " + text)
    return a, b


def regenerate(name, out_programs, out_expected):
    kind = "asm" if os.path.exists(os.path.join(PROGRAMS, name + ".asm")) else "c"
    with open(os.path.join(PROGRAMS, name + "." + kind)) as f:
        source = f.read()
    dirs = directives(source, ";" if kind == "asm" else "//")
    with tempfile.TemporaryDirectory() as work:
        i8052 = any(word == "args" and set(rest) & set(MODES_8052) for word, rest, _ in dirs)
        if kind == "asm":
            hex_path, labels = build_asm(name, work)
        else:
            hex_path, labels = build_c(name, work, i8052)

        def address(label):
            if label not in labels and re.fullmatch(r"[0-9A-F]{4}", label):
                return int(label, 16)
            if label not in labels:
                raise Failure("%s: no label %s" % (name, label))
            return labels[label]

        stop_label, s51_label = "done", None
        args, xdata, overrides, exit_status, stderr_line = [], [], [], 0, ""
        serial = False
        notes, pending, needs_why = [], [], False
        for word, rest, why in dirs:
            if word == "stop":
                stop_label = rest[0]
            elif word == "s51-stop":
                s51_label = rest[0]
            elif word == "args":
                args += rest
            elif word == "serial":
                serial = True
            elif word == "xdata":
                xdata.append(parse_range(rest[0]))
            elif word == "tavro":
                for r in rest:
                    field, _, value = r.partition("=")
                    overrides.append((field, value))
            elif word == "exit":
                exit_status = int(rest[0])
            elif word == "stderr":
                stderr_line = " ".join(rest)
            else:
                raise Failure("%s: unknown directive %s" % (name, word))
            # The directives that need a reason, up to the next "why:" lines, share them.
            own_value = word in ("tavro", "exit", "stderr", "s51-stop")
            if own_value or why:
                pending.append("%s %s" % (word, " ".join(rest)))
            needs_why = needs_why or own_value
            if why:
                notes += pending + ["  " + w for w in why]
                pending, needs_why = [], False
        if needs_why:
            raise Failure("%s: '%s' needs a 'why:' line" % (name, pending[-1]))
        if len(xdata) > 1:
            raise Failure("%s: tavro dumps one XDATA range" % name)

        stop = address(stop_label)
        s51_stop = address(s51_label) if s51_label else stop
        serial_path = os.path.join(work, name + ".serial") if serial else None
        pc, cycles, mem = run_s51(hex_path, s51_stop, xdata, work, i8052, serial_path)
        lines = dump_fields(pc, cycles, mem, xdata, i8052)
        for field in DEFAULT_IGNORED:
            set_field(lines, field, "--", cycles)
        for field, value in overrides:
            set_field(lines, field, value, cycles)

        tavro_args = ["--stop-at", "%04X" % stop, "--dump"]
        for a, b in xdata:
            tavro_args += ["--dump-xdata", "%04X:%04X" % (a, b)]
        tavro_args += args

        header = [
            "# Expected final state of programs/%s.%s, written by regenerate.py." % (name, kind),
            "# Reference: s51 (uCsim, -t %s) stopped at %s (%04X) after %d machine cycles."
            % ("8052" if i8052 else "8051", s51_label or stop_label, s51_stop, cycles),
            "# SBUF_IN and SBUF_OUT are not compared (s51 has one SBUF cell, 00 after reset).",
        ]
        if notes:
            header.append("# TAVRO's own expected values, where the reference differs:")
            header += ["#   " + n for n in notes]
        header += [
            "args: " + " ".join(tavro_args),
            "exit: %d" % exit_status,
            "stderr: " + stderr_line,
        ]
        shutil.copy(hex_path, os.path.join(out_programs, name + ".hex"))
        if serial:
            if not os.path.exists(serial_path):
                raise Failure("%s: s51 sent nothing" % name)
            shutil.copy(serial_path, os.path.join(out_expected, name + ".serial"))
        with open(os.path.join(out_expected, name + ".dump"), "w") as f:
            f.write("\n".join(header) + "\n" + render(lines))


def program_names():
    names = set()
    for f in os.listdir(PROGRAMS):
        base, ext = os.path.splitext(f)
        if ext in (".asm", ".c"):
            names.add(base)
    return sorted(names)


def main(argv):
    check = "--check" in argv
    names = [a for a in argv if not a.startswith("--")] or program_names()
    failed = False
    if check:
        with tempfile.TemporaryDirectory() as tmp:
            progs, exps = os.path.join(tmp, "p"), os.path.join(tmp, "e")
            os.mkdir(progs)
            os.mkdir(exps)
            for n in names:
                try:
                    regenerate(n, progs, exps)
                except (Failure, subprocess.TimeoutExpired) as e:
                    print("%s: %s" % (n, e))
                    failed = True
                    continue
                pairs = [(os.path.join(progs, n + ".hex"), os.path.join(PROGRAMS, n + ".hex")),
                         (os.path.join(exps, n + ".dump"), os.path.join(EXPECTED, n + ".dump"))]
                if os.path.exists(os.path.join(exps, n + ".serial")):
                    pairs.append((os.path.join(exps, n + ".serial"),
                                  os.path.join(EXPECTED, n + ".serial")))
                for new, old in pairs:
                    with open(new) as a:
                        fresh = a.read()
                    committed = open(old).read() if os.path.exists(old) else None
                    if fresh != committed:
                        print("%s differs from a fresh build" % os.path.relpath(old, HERE))
                        failed = True
    else:
        os.makedirs(EXPECTED, exist_ok=True)
        for n in names:
            try:
                regenerate(n, PROGRAMS, EXPECTED)
                print("%s: ok" % n)
            except (Failure, subprocess.TimeoutExpired) as e:
                print("%s: %s" % (n, e))
                failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
