#!/usr/bin/env bash
# Builds and runs the whole test suite twice: optimised, then under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs="$(nproc)"
run_suite() {
  local dir="$1"; shift
  cmake -S . -B "$dir" -DTAVRO_TESTS=ON "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
  (cd "$dir" && ctest --output-on-failure --no-tests=error -j"$jobs" --timeout 600)
  # ctest says only "(Skipped)": name each skipped test with its reason.
  scripts/skip_reasons.sh "$dir/Testing/Temporary/LastTest.log"
}
run_suite build -DCMAKE_BUILD_TYPE=Release
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DTAVRO_SANITIZE=ON
echo "All tests passed (release and sanitizer builds)."
