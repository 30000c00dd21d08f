#!/bin/sh
# Everything the benchmark table needs, in one run on one core:
#   1. batch mode's loop and Go's fast loop against s51 on every program,
#   2. the three GO modes with 0, 1 and 5 conditions on,
#   3. batch mode with and without the recording options, where the build
#      has them (--coverage, --profile, --vcd).
# The load average is printed before and after.
#
#   bench/side_by_side.sh [BUILD_DIR [CORE]]     defaults: build, 3
set -eu
build=${1:-build}
core=${2:-3}
here=$(cd "$(dirname "$0")" && pwd)
programs=$here/programs
pin="taskset -c $core"

echo "start: $(date -u '+%Y-%m-%d %H:%M UTC'), load average $(cut -d' ' -f1-3 /proc/loadavg)," \
     "core $core, $(nproc) cores"
$pin "$build/bench/run_bench" --repeat 5 --s51 --go-modes

# Batch mode end to end (load, run, dump) with each recording option on:
# the best of three, user plus system CPU time.
tavro=$build/tavro
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
seconds() {
    best=
    for _ in 1 2 3; do
        /usr/bin/time -f '%U %S' -o "$tmp/time" $pin "$@" >/dev/null 2>&1 || true
        t=$(awk '{ printf "%.3f", $1 + $2 }' "$tmp/time")
        if [ -z "$best" ] || awk "BEGIN { exit !($t < $best) }"; then best=$t; fi
    done
    echo "$best"
}
echo
echo "batch mode end to end, CPU seconds (best of 3), and the cost of each recording option"
printf '%-7s %9s' program plain
options=""
for opt in --coverage --profile --vcd; do
    if "$tavro" --help 2>/dev/null | grep -q -- "$opt"; then
        options="$options $opt"
        printf ' %18s' "$opt"
    else
        printf ' %18s' "$opt: not built"
    fi
done
echo
for p in alu:00B2 timer0:0077 crc32:019F qsort:0407 mathk:03A4 sieve:0137; do
    name=${p%%:*}
    stop=${p#*:}
    plain=$(seconds "$tavro" --batch "$programs/$name.hex" --stop-at "$stop")
    printf '%-7s %9s' "$name" "$plain"
    for opt in $options; do
        t=$(seconds "$tavro" --batch "$programs/$name.hex" --stop-at "$stop" "$opt" "$tmp/out")
        printf ' %9s (%5.2fx)' "$t" "$(awk "BEGIN { print $t / $plain }")"
    done
    echo
done
echo "end: $(date -u '+%H:%M UTC'), load average $(cut -d' ' -f1-3 /proc/loadavg)"
