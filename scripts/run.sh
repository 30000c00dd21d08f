#!/usr/bin/env bash
# Builds the simulator and starts it, on the bundled example when no file is named.
# Its own build directory: sharing build/ with scripts/test.sh would switch the
# test suite off there.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build-run -DCMAKE_BUILD_TYPE=Release -DTAVRO_TESTS=OFF >/dev/null
cmake --build build-run -j"$(nproc)" --target tavro
if [ "$#" -eq 0 ]; then set -- examples/demo.hex; fi
exec build-run/tavro "$@"
