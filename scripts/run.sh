#!/usr/bin/env bash
# Builds the simulator and starts it in the current directory (where it keeps
# its pick list), on the bundled example when no file is named.
# Its own build directory: sharing build/ with scripts/test.sh would switch the
# test suite off there.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
"$repo/scripts/deps.sh"
cmake -S "$repo" -B "$repo/build-run" -DCMAKE_BUILD_TYPE=Release -DTAVRO_TESTS=OFF >/dev/null
cmake --build "$repo/build-run" -j"$(nproc)" --target tavro
if [ "$#" -eq 0 ]; then set -- "$repo/examples/demo.hex"; fi
exec "$repo/build-run/tavro" "$@"
