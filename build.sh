#!/usr/bin/env bash
# Installs what is missing, builds treesheet (Release) and generates a sheet.
# Arguments are passed on to treesheet, e.g. ./build.sh --seed 42 --headless
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTREESHEET_BUILD_TESTS=OFF -DTREESHEET_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build --target treesheet
./build/treesheet "$@"
echo "Wrote $(pwd)/build/Trees.png" >&2
