#!/bin/sh
# Rebuilds the C programs of the debugger's tests with SDCC's debug records:
# ./build.sh writes NAME.ihx, NAME.cdb, NAME.map and NAME.rst here. types.c
# needs the 8052's upper internal RAM for its stack (run it with --8052).
set -eu
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/debug"
cp ../uart.h "$work/"
for c in *.c; do
    p=${c%.c}
    cp "$c" "$work/debug/"
    iram=128
    [ "$p" = types ] && iram=256
    (cd "$work/debug" && sdcc -mmcs51 --model-small --debug --iram-size "$iram" \
        --xram-size 65536 --code-size 65536 "$c")
    for ext in ihx cdb map rst; do cp "$work/debug/$p.$ext" .; done
done
