#!/usr/bin/env bash
# Lists the tests of the last ctest run that were skipped, each with the
# reason it gave: ctest itself only says "(Skipped)".
# Usage: scripts/skip_reasons.sh BUILD_DIR/Testing/Temporary/LastTest.log
set -euo pipefail
log="${1:?usage: skip_reasons.sh LastTest.log}"
awk '
  /: Skipped$/ { reason = ""; taking = 1; next }
  taking && /^\[  SKIPPED \] / {
    name = $0
    sub(/^\[  SKIPPED \] /, "", name)
    sub(/ \([0-9]+ ms\)$/, "", name)
    if (reason == "") reason = "no reason given"
    print "skipped: " name ": " reason
    taking = 0
    next
  }
  taking { reason = reason == "" ? $0 : reason " " $0 }
' "$log"
