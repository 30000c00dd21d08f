#!/usr/bin/env bash
# Rewrites the generated seeds of fuzz/corpus/ from the program's own writers
# and copies the project's HEX files in. Inputs the fuzzers found are kept.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-fuzz}"
cmake --build "$build" --target fuzz_seed_writer -j"$(nproc)"
"$build/fuzz/fuzz_seed_writer" "$PWD"
cp tests/fixtures/hex/*.hex tests/e2e/programs/*.hex fuzz/corpus/hex_file/
