#!/bin/sh
# Rebuilds the C test programs with SDCC: ./build.sh [8051|8052]
# 8051 (the default) writes NAME.ihx, NAME.map and NAME.rst here; another
# target writes them into a directory of its name.
set -eu
cd "$(dirname "$0")"
target=${1:-8051}
case "$target" in
    8051) iram=128; out=. ;;
    8052) iram=256; out=8052 ;;
    *) echo "usage: $0 [8051|8052]" >&2; exit 2 ;;
esac
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for c in *.c; do
    p=${c%.c}
    # deepstack needs the 8052's upper internal RAM
    [ "$p" = deepstack ] && [ "$iram" -lt 256 ] && continue
    # long long temporaries do not fit in the internal RAM of the small model
    case "$p" in
        longlong) flags="--model-large -l liblonglong.lib" ;;
        *) flags="--model-small" ;;
    esac
    cp "$c" uart.h "$work/"
    # shellcheck disable=SC2086
    (cd "$work" && sdcc -mmcs51 $flags --iram-size "$iram" --xram-size 65536 \
        --code-size 65536 "$c")
    for ext in ihx map rst; do cp "$work/$p.$ext" "$out/"; done
done
