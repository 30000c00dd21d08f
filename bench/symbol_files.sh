#!/bin/sh
# Times batch mode on large symbol and debug files (load, run, write):
#   bench/symbol_files.sh BUILD_DIR
# - a linker map of 1,000,000 code symbols (--symbols, 32 MB, under the limit);
# - a .cdb of 5000 files, 5000 functions and 5000 lines beside the HEX, with
#   --coverage and --profile (every function gets its FN record and entry).
set -eu
build=${1:?usage: $0 BUILD_DIR}
tavro=$(cd "$build" && pwd)/tavro
src=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$src/tests/e2e/programs/reti_jump.hex" "$work/big.hex"
python3 - "$work" <<'PY'
import random, sys
work = sys.argv[1]
random.seed(1)
with open(work + '/big.map', 'w') as f:
    f.write('CSEG   00000000    00010000 =   65536. bytes (REL,CON,CODE)\n')
    for i in range(1000000):
        f.write('C:   %08X  _sym%d   mod\n' % (random.randrange(65536), i))
with open(work + '/big.cdb', 'w') as f:
    f.write('M:big\n')
    for i in range(5000):
        a = 0x100 + i * 12
        f.write('F:G$fn%d$0_0$0({2}DF,SV:S),C,0,0,0,0,0\n' % i)
        f.write('L:G$fn%d$0$0:%X\n' % (i, a))
        f.write('L:C$f%d.c$3$1_0$0:%X\n' % (i, a))
        f.write('L:XG$fn%d$0$0:%X\n' % (i, a + 11))
PY
cd "$work"
run() {
    label=$1
    shift
    /usr/bin/time -f "$label: %e s elapsed, %U s user, %M KB" "$tavro" --batch big.hex "$@" \
        --max-instructions 100 >/dev/null 2>"$work/err" || true
    tail -n 1 "$work/err"
}
mv big.cdb big.cdb.off
run "1,000,000 symbols (--symbols big.map)" --symbols big.map
mv big.cdb.off big.cdb
run "5000 files, functions and lines (.cdb), --coverage --profile" --no-symbols \
    --coverage cov.info --profile prof.txt
