#!/bin/sh
# Rebuilds the .hex files of the quiet-stretch programs (needs as31).
set -eu
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for p in quiet_sfrs quiet_wrap quiet_timers quiet_nesting; do
    cp "$p.asm" "$work/"
    (cd "$work" && as31 "$p.asm" >/dev/null)
    cp "$work/$p.hex" .
done
