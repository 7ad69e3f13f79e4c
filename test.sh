#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: in a Release
# build (with the engine checks, the library's and, when emscripten is
# installed, the web module's and its playground's), again under
# AddressSanitizer and UBSan, the threaded paths and the program under
# ThreadSanitizer, and the fuzzers of the command line and of the style and
# palette readers for a bounded time.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
jobs=$(nproc)
fuzz_seconds=${TREESHEET_FUZZ_SECONDS:-30}

echo "== Release build and tests"
# The web module, when emscripten is there: built first, so that its checks
# (under Node against the program, the playground in Chromium) run with the rest.
web=()
if [ -n "$(command -v emcc)" ]; then
  echo "== The web module (./build-web.sh)"
  ./build-web.sh
  web=(-DTREESHEET_WEB_DIR="$(pwd)/build-web")
else
  echo "(no emscripten: the web module and its checks are left out)"
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTREESHEET_BUILD_TESTS=ON -DTREESHEET_BUILD_BENCHMARKS=ON \
  "${web[@]}" >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== AddressSanitizer and UBSan"
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTREESHEET_SANITIZE=address \
  -DTREESHEET_BUILD_TESTS=ON -DTREESHEET_BUILD_BENCHMARKS=OFF -DTREESHEET_ENGINE_TESTS=OFF >/dev/null
cmake --build build-sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$(pwd)/tests/lsan.supp:print_suppressions=0" UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

echo "== ThreadSanitizer: the two-thread painters and the program"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTREESHEET_SANITIZE=thread \
  -DTREESHEET_BUILD_TESTS=ON -DTREESHEET_BUILD_BENCHMARKS=OFF -DTREESHEET_ENGINE_TESTS=OFF >/dev/null
cmake --build build-tsan -j "$jobs" --target treesheet_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L threads

echo "== Fuzzers: the command line, then the style and palette readers, ${fuzz_seconds} s each"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
  -DTREESHEET_BUILD_FUZZERS=ON -DTREESHEET_BUILD_TESTS=OFF -DTREESHEET_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-fuzz -j "$jobs" --target command_line_fuzz style_fuzz palette_png_fuzz
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for fuzzer in command_line_fuzz:tests/fuzz/corpus style_fuzz:tests/fuzz/style_corpus palette_png_fuzz:tests/fuzz/palette_png_corpus; do
  name=${fuzzer%%:*}
  mkdir -p "$work/$name"
  cp "${fuzzer#*:}"/* "$work/$name"/
  if build-fuzz/"$name" -max_total_time="$fuzz_seconds" -print_final_stats=1 -artifact_prefix="$work/" \
      "$work/$name" >"$work/$name.log" 2>&1; then
    echo "$name: $(grep -m1 -o 'Done [0-9]* runs in [0-9]* second(s)' "$work/$name.log")"
  else
    tail -n 60 "$work/$name.log"
    # The input that failed, so that it can be replayed from the log alone.
    for input in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*; do
      [ -f "$input" ] && { echo "input $(basename "$input") as base64:"; base64 "$input"; }
    done
    exit 1
  fi
done
