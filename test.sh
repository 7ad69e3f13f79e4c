#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test in five legs:
#   release   the Release build: every test, the checks in real engines and
#             editors, and the benchmarks built (build/, the folder the
#             README's ctest lines use)
#   web       the WebAssembly module and its playground (./build-web.sh into
#             build-web/), then their checks from build/ (ctest -L web): the
#             module under Node.js 20 and 18 against the program, the page in
#             Chromium
#   sanitize  AddressSanitizer and UBSan over every test but the engine
#             checks, built by clang with libFuzzer's coverage hooks so that
#             the same objects make the fuzzers (build-sanitize/)
#   tsan      ThreadSanitizer over the threaded painters and the program
#             (build-tsan/)
#   fuzz      the fuzzers side by side, TREESHEET_FUZZ_SECONDS (30) each
# After the Release build (alone, on every processor), every leg runs as a
# chain of its own: its build, then its tests as soon as that build is done.
# The Release tests, often waiting on browsers, editors, the X server and the
# clock, run beside the other legs' builds, which take only the processor
# time tests leave (the sanitized build, the longest chain, before the web
# module and the ThreadSanitizer build), so no processor idles while a build
# waits and no build delays a test that watches the clock. The fuzzers run
# beside the sanitized tests. One line a leg gives its times as it ends,
# then the total.
# Logs: build.log and tests.log in each leg's folder.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh test
jobs=$(nproc)
fuzz_seconds=${TREESHEET_FUZZ_SECONDS:-30}
# Each fuzzer with its seed corpus, one a line.
fuzzers=(
  command_line_fuzz:tests/fuzz/corpus
  style_fuzz:tests/fuzz/style_corpus
  palette_png_fuzz:tests/fuzz/palette_png_corpus
  batch_file_fuzz:tests/fuzz/batch_corpus
)

work=$(mktemp -d)
# Every process this script started, deepest first: on the way out, a leg
# that failed stops the others' builds and tests with it.
descendants() {
  local child
  for child in $(ps -o pid= --ppid "$1"); do
    descendants "$child"
    echo "$child"
  done
}
trap 'kill $(descendants $$) 2>/dev/null || true; rm -rf "$work"' EXIT
started=$SECONDS

# Runs a step of a leg with its output in LOG, keeping its seconds for the
# leg's line; on failure prints the end of LOG.
timed() {
  local name=$1 log=$2
  shift 2
  local from=$SECONDS status=0
  "$@" >"$log" 2>&1 || status=$?
  echo $((SECONDS - from)) >"$work/$name.seconds"
  if ((status)); then
    echo "== $name failed; the end of $log:"
    tail -n 200 "$log"
  fi
  return "$status"
}
seconds() { cat "$work/$1.seconds"; }
# Waits for a step of another leg to end. The other legs' tests start once
# the Release tests are done (those watch the clock, the window's pace, and
# share Chromium); ThreadSanitizer's once the sanitized tests are done (the
# window tests of those found no X display now and then beside them).
await() {
  while [[ ! -f $work/$1.seconds ]]; do sleep 1; done
}

# Unity builds and precompiled test headers in every leg; the test files'
# own code is compiled lighter than the program code it tests.
common=(-G Ninja -DCMAKE_UNITY_BUILD=ON -DTREESHEET_PRECOMPILE_TEST_HEADERS=ON -DTREESHEET_BUILD_TESTS=ON)
# The sanitizer legs: clang at -O1 with line tables for the reports; the
# code that reads and writes text, quick to run, is compiled unoptimized.
sanitized=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14
           "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG" -DTREESHEET_TEST_OPTIMIZATION=-O0
           -DTREESHEET_TEXT_CODE_OPTIMIZATION=-O0
           -DTREESHEET_BUILD_BENCHMARKS=OFF -DTREESHEET_ENGINE_TESTS=OFF)
configure_release() {
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DTREESHEET_TEST_OPTIMIZATION=-O0 -DTREESHEET_SANITIZE= \
    -DTREESHEET_BUILD_FUZZERS=OFF -DTREESHEET_BUILD_BENCHMARKS=ON -DTREESHEET_ENGINE_TESTS=ON \
    -DTREESHEET_WEB_DIR="$(pwd)/build-web" "${common[@]}"
}
# A folder configured before with another compiler starts afresh: noticing
# the change, CMake would empty its cache and drop this run's settings.
forget_other_compiler() {
  local dir=$1 compiler
  compiler=$(command -v "$2")
  if [[ -f $dir/CMakeCache.txt ]] && ! grep -qx "CMAKE_CXX_COMPILER:[A-Z]*=$compiler" "$dir/CMakeCache.txt"; then
    rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
  fi
}
# Beside the Release build, at the lowest priority.
configure_sanitizers() {
  forget_other_compiler build-sanitize clang++-14
  forget_other_compiler build-tsan clang++-14
  nice -n 19 cmake -S . -B build-sanitize "${sanitized[@]}" -DTREESHEET_SANITIZE=address \
    -DTREESHEET_BUILD_FUZZERS=ON "${common[@]}" &&
  nice -n 19 cmake -S . -B build-tsan "${sanitized[@]}" -DTREESHEET_SANITIZE=thread \
    -DTREESHEET_BUILD_FUZZERS=OFF "${common[@]}"
}

# The web module's checks wait for its build, so the release leg leaves them.
release_tests() { ctest --test-dir build --output-on-failure -j "$jobs" -LE web; }
# Builds that share the processors with tests yield to them; of the builds,
# the one whose chain is longest yields least: the sanitized build, then
# ThreadSanitizer's, then the web module (nice 15, 17, 19).
background_build() {
  local niceness=$1
  shift
  nice -n "$niceness" cmake --build "$@" -j "$jobs"
}
web_build() { nice -n 19 ./build-web.sh; }
web_tests() { ctest --test-dir build --output-on-failure -j "$jobs" -L web; }
sanitize_tests() {
  ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$(pwd)/tests/lsan.supp:print_suppressions=0" \
    UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir build-sanitize --output-on-failure -j "$jobs"
}
tsan_tests() {
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L threads
}

# Runs every fuzzer at once for fuzz_seconds, each on a copy of its corpus,
# below the tests' priority and above the builds'; a failure prints the end
# of its log and the input that failed.
fuzz() {
  local entry name input status=0
  local -a running=()
  for entry in "${fuzzers[@]}"; do
    name=${entry%%:*}
    mkdir -p "$work/$name"
    cp "${entry#*:}"/* "$work/$name"/
    nice -n 10 build-sanitize/"$name" -max_total_time="$fuzz_seconds" -print_final_stats=1 \
      -artifact_prefix="$work/$name-" "$work/$name" >"$work/$name.log" 2>&1 &
    running+=($!)
  done
  for entry in "${fuzzers[@]}"; do
    name=${entry%%:*}
    if wait "${running[0]}"; then
      echo "$name: $(grep -m1 -o 'Done [0-9]* runs in [0-9]* second(s)' "$work/$name.log")"
    else
      status=1
      tail -n 60 "$work/$name.log"
      # The input that failed, so that it can be replayed from the log alone.
      for input in "$work/$name"-crash-* "$work/$name"-leak-* "$work/$name"-timeout-* "$work/$name"-oom-*; do
        [ -f "$input" ] && { echo "input $(basename "$input") as base64:"; base64 "$input"; }
      done
    fi
    running=("${running[@]:1}")
  done
  return "$status"
}

# The legs after the Release build, each a chain run in the background.
release_leg() {
  timed release.tests build/tests.log release_tests
}
web_leg() {
  timed web.build build-web/build.log web_build && await release.tests &&
  timed web.tests build-web/tests.log web_tests
}
sanitize_leg() {
  timed sanitize.build build-sanitize/build.log background_build 15 build-sanitize || return 1
  await release.tests
  timed fuzz "$work/fuzz.log" fuzz &
  local fuzzing=$! status=0
  timed sanitize.tests build-sanitize/tests.log sanitize_tests || status=1
  wait "$fuzzing" || status=1
  cat "$work/fuzz.log"
  return "$status"
}
tsan_leg() {
  timed tsan.build build-tsan/build.log background_build 17 build-tsan --target treesheet_tests && await sanitize.tests &&
  timed tsan.tests build-tsan/tests.log tsan_tests
}
leg_line() {
  case $1 in
    release) echo "== release: configure $(seconds release.configure) s, build $(seconds release.build) s, tests $(seconds release.tests) s" ;;
    web) echo "== web: build $(seconds web.build) s, tests $(seconds web.tests) s" ;;
    sanitize) echo "== sanitize: build $(seconds sanitize.build) s, tests $(seconds sanitize.tests) s"
              echo "== fuzz: ${#fuzzers[@]} fuzzers, $(seconds fuzz) s" ;;
    tsan) echo "== tsan: build $(seconds tsan.build) s, tests $(seconds tsan.tests) s" ;;
  esac
}

mkdir -p build build-sanitize build-tsan build-web
echo "== release: configuring and building; sanitize, tsan: configuring"
timed release.configure build/configure.log configure_release || exit 1
timed sanitizers.configure build-sanitize/configure.log configure_sanitizers &
configuring=$!
timed release.build build/build.log cmake --build build -j "$jobs" || exit 1
wait "$configuring" || exit 1
echo "== release: testing; web, sanitize, tsan: building, then testing; fuzz: beside the sanitized tests"
declare -A leg_of
for leg in release web sanitize tsan; do
  "${leg}_leg" &
  leg_of[$!]=$leg
done
# Each leg's line as it ends; the first that fails stops the rest.
while ((${#leg_of[@]})); do
  status=0
  wait -n -p ended "${!leg_of[@]}" || status=$?
  leg=${leg_of[$ended]}
  unset "leg_of[$ended]"
  ((status == 0)) || { echo "== $leg failed"; exit 1; }
  leg_line "$leg"
done
echo "== all legs passed in $((SECONDS - started)) s"
