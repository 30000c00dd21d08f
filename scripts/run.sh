#!/usr/bin/env bash
# Builds the simulator and starts it, on the bundled example when no file is named.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DTAVRO_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)" --target tavro
if [ "$#" -eq 0 ]; then set -- examples/demo.hex; fi
exec build/tavro "$@"
