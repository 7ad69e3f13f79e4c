#!/usr/bin/env bash
# Installs what building needs when it is missing (scripts/install-deps.sh),
# builds treesheet (Release) in build-release/ and generates a sheet there,
# build-release/Trees.png. Arguments are passed on to treesheet, e.g.
#   ./build.sh --seed 42 --headless
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_UNITY_BUILD=ON \
  -DTREESHEET_BUILD_TESTS=OFF -DTREESHEET_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-release --target treesheet
before=$(mktemp)
trap 'rm -f "$before"' EXIT
./build-release/treesheet "$@"
# Named only when this run wrote it: -o, --help and --version write no Trees.png.
if [[ build-release/Trees.png -nt $before ]]; then
  echo "Wrote $(pwd)/build-release/Trees.png" >&2
fi
