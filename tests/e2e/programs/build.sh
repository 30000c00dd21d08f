#!/bin/sh
# Rebuilds the .hex files of the batch tests (needs as31, sdcc and packihx).
set -eu
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for p in batch_sum batch_serial batch_report batch_port0 batch_idle batch_pdown batch_idle_timer batch_idle_stopped batch_high_level batch_idle_timer2 batch_code_8k serial_echo serial_lines serial_burst serial_flood; do
    cp "$p.asm" "$work/"
    (cd "$work" && as31 "$p.asm" >/dev/null)
    cp "$work/$p.hex" .
done
# The wire's programs, with their listings for reading.
for p in wire_soft_uart wire_autobaud wire_slow_reader wire_uart9 wire_sm2 wire_glitch wire_t2_echo; do
    cp "$p.asm" "$work/"
    (cd "$work" && as31 -l "$p.asm" >/dev/null)
    cp "$work/$p.hex" "$work/$p.lst" .
done
# Programs whose as31 listing the tests read as their symbols.
for p in ret_push_jump ret_after_pops reti_jump; do
    cp "$p.asm" "$work/"
    (cd "$work" && as31 -l "$p.asm" >/dev/null)
    cp "$work/$p.hex" "$work/$p.lst" .
done
for p in crc32_small sieve_small serial_line_edit; do
    mkdir -p "$work/$p"
    cp "$p.c" bench.h "$work/$p/"
    (cd "$work/$p" && sdcc -mmcs51 --model-small --iram-size 128 --xram-size 65536 \
        --code-size 65536 -o "$p.ihx" "$p.c")
    packihx "$work/$p/$p.ihx" > "$p.hex" 2>/dev/null
done
# The recording tests' programs: as31 listings and SDCC's debug files beside the HEX.
for p in record_toggle record_isr; do
    cp "$p.asm" "$work/"
    (cd "$work" && as31 -l "$p.asm" >/dev/null)
    cp "$work/$p.hex" "$work/$p.lst" .
done
mkdir -p "$work/record_c"
cp record_c.c "$work/record_c/"
(cd "$work/record_c" && sdcc -mmcs51 --debug record_c.c && packihx record_c.ihx > record_c.hex 2>/dev/null)
for ext in hex cdb map rst; do cp "$work/record_c/record_c.$ext" .; done
mkdir -p "$work/record_calls"
cp record_calls.c "$work/record_calls/"
(cd "$work/record_calls" && sdcc -mmcs51 --debug record_calls.c && packihx record_calls.ihx > record_calls.hex 2>/dev/null)
for ext in hex cdb map rst; do cp "$work/record_calls/record_calls.$ext" .; done
# The debug adapter's sessions: SDCC's debug file and listings beside the HEX.
mkdir -p "$work/dap_demo"
cp dap_demo.c "$work/dap_demo/"
(cd "$work/dap_demo" && sdcc -mmcs51 --debug dap_demo.c && packihx dap_demo.ihx > dap_demo.hex 2>/dev/null)
for ext in hex cdb map rst; do cp "$work/dap_demo/dap_demo.$ext" .; done
