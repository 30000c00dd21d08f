#!/bin/sh
# Runs each C test program on s51 and writes what it sends on the serial
# line to NAME.expected: ./regenerate.sh [8051|8052]
# The run stops at the program's _finished (its address from the map).
set -eu
cd "$(dirname "$0")"
target=${1:-8051}
case "$target" in
    8051) dir=. ;;
    8052) dir=8052 ;;
    *) echo "usage: $0 [8051|8052]" >&2; exit 2 ;;
esac
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for ihx in "$dir"/*.ihx; do
    p=$(basename "$ihx" .ihx)
    address=$(awk '$1 == "C:" && $3 == "_finished" { print substr($2, 5) }' "$dir/$p.map")
    [ -n "$address" ] || { echo "$p: no _finished in the map" >&2; exit 1; }
    # s51 runs its command file before it loads the files named on its
    # command line, so the program is loaded from the command file.
    # s51 writes the last character to its file a little after the program
    # saw TI, so it runs on for a while in the final loop.
    printf 'file "%s"\nbreak 0x%s\nrun\ndelete\nstep 2000\nquit\n' "$ihx" "$address" \
        > "$work/commands"
    : > "$work/out"
    timeout 60 s51 -t "$target" -S out="$work/out" -C "$work/commands" \
        < /dev/null > "$work/log" 2>&1
    grep -qi "Stop at 0x00$address: .*Breakpoint" "$work/log" || {
        echo "$p: s51 did not reach _finished" >&2; cat "$work/log" >&2; exit 1; }
    cp "$work/out" "$dir/$p.expected"
done
