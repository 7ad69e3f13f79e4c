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
#             checks, built by clang; the same objects make the fuzzers,
#             with libFuzzer's coverage hooks in the code they feed
#             (build-sanitize/)
#   tsan      ThreadSanitizer over the suites that start threads, in
#             process or by running the program (build-tsan/, which
#             compiles only their test files)
#   fuzz      the fuzzers side by side, TREESHEET_FUZZ_SECONDS (30) each
# The builds run one after another in the background at the lowest
# priority (sanitize, web, tsan), from the start: they take only the
# processor time the Release build and the tests leave, so they never delay
# a test that watches the clock. The release, sanitize and tsan tests run
# in turn, each once its build is done; the fuzzers and the web checks run
# beside the sanitized tests. One line a leg gives its times, then the
# total.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh test
# What the engine checks would fetch on first use, fetched before the clock
# starts: their npm packages (from the lockfile) and Debian's Node.js 18.
tests/engines/run.sh --install
scripts/node18.sh build/node18 true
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
declare -A took

# Runs a step, keeping its output in LOG and its seconds in took[NAME]; on
# failure shows the end of the log and stops everything.
step() {
  local name=$1 log=$2
  shift 2
  local from=$SECONDS
  "$@" >"$log" 2>&1 || failed "$name" "$log"
  took[$name]=$((SECONDS - from))
}
failed() {
  echo "== $1 failed; the end of $2:"
  tail -n 200 "$2"
  exit 1
}
# The same in the background; `finish NAME` waits for it.
declare -A pid_of log_of
start() {
  local name=$1 log=$2
  shift 2
  log_of[$name]=$log
  (
    from=$SECONDS
    status=0
    "$@" || status=$?
    echo $((SECONDS - from)) >"$work/$name.seconds"
    exit "$status"
  ) >"$log" 2>&1 &
  pid_of[$name]=$!
}
finish() {
  local name=$1
  wait "${pid_of[$name]}" || failed "$name" "${log_of[$name]}"
  took[$name]=$(<"$work/$name.seconds")
}

# Builds that share the processors with another leg's tests yield to them.
background_build() { nice -n 19 cmake --build "$@" -j "$jobs"; }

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
    -DTREESHEET_BUILD_FUZZERS=OFF -DTREESHEET_THREADED_TESTS_ONLY=ON "${common[@]}"
}

# The web module's checks wait for its build, so the release leg leaves them.
release_tests() { ctest --test-dir build --output-on-failure -j "$jobs" -LE web; }
web_build() { nice -n 19 ./build-web.sh; }
web_tests() { ctest --test-dir build --output-on-failure -j "$jobs" -L web; }
# A freed block stays unusable (to catch a use after free) until 64 MB more
# has been freed, instead of 256: the tests free whole sheets, and reusing
# their memory sooner spares the machine most of the sanitized runs' page
# faults.
sanitize_tests() {
  ASAN_OPTIONS=detect_leaks=1:quarantine_size_mb=64 LSAN_OPTIONS="suppressions=$(pwd)/tests/lsan.supp:print_suppressions=0" \
    UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir build-sanitize --output-on-failure -j "$jobs"
}
# The runtime's one-second sleep at exit, there for threads still running
# then, is skipped: the program joins its own threads, and what it leaves is
# the image quantizer's idle pool, which made every preview a second longer.
tsan_tests() {
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 atexit_sleep_ms=0" \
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

# The background builds, one after another; each writes its status and
# seconds to $work/NAME.done as it ends, and the first to fail ends them.
chain_step() {
  local name=$1 log=$2 from=$SECONDS status=0
  shift 2
  "$@" >"$log" 2>&1 || status=$?
  echo "$status $((SECONDS - from)) $log" >"$work/$name.done"
  return "$status"
}
build_chain() {
  chain_step sanitizers.configure build-sanitize/configure.log configure_sanitizers &&
    chain_step sanitize.build build-sanitize/build.log background_build build-sanitize &&
    chain_step web.build build-web/build.log web_build &&
    chain_step tsan.build build-tsan/build.log background_build build-tsan --target treesheet_tests
}
# Waits until the background build NAME has ended; fails when the builds
# stopped before it.
await_build() {
  until [[ -f $work/$1.done ]]; do
    kill -0 "$chain" 2>/dev/null || [[ -f $work/$1.done ]] || return 1
    sleep 1
  done
}
# Waits for the background build NAME and takes its seconds; the builds are
# awaited in their order, so a failed one is reported with its own log.
built() {
  local name=$1 status seconds log
  await_build "$name" || { echo "== the builds stopped before $name"; exit 1; }
  read -r status seconds log <"$work/$name.done"
  ((status == 0)) || failed "$name" "$log"
  took[$name]=$seconds
}
# The web checks, as soon as the web module is built (the main script
# reports a failed build).
web_tests_once_built() {
  await_build web.build || return 1
  [[ $(cut -d ' ' -f 1 "$work/web.build.done") == 0 ]] || return 1
  local from=$SECONDS
  web_tests
  # The leg's line gives the checks' own time, not the wait for the build.
  echo $((SECONDS - from)) >"$work/web.tests.own"
}

mkdir -p build build-sanitize build-tsan build-web
echo "== release: building; sanitize, web, tsan: building in turn behind it"
step release.configure build/configure.log configure_release
build_chain &
chain=$!
step release.build build/build.log cmake --build build -j "$jobs"
step release.tests build/tests.log release_tests
echo "== release: configure ${took[release.configure]} s, build ${took[release.build]} s, tests ${took[release.tests]} s"

# The web checks (Node.js and one page in Chromium, nothing that watches
# the clock) run beside the sanitized tests and the fuzzers.
start web.tests build-web/tests.log web_tests_once_built
built sanitizers.configure
built sanitize.build
start fuzz "$work/fuzz.log" fuzz
step sanitize.tests build-sanitize/tests.log sanitize_tests
finish fuzz
cat "$work/fuzz.log"
echo "== sanitize: build ${took[sanitize.build]} s, tests ${took[sanitize.tests]} s"
echo "== fuzz: ${#fuzzers[@]} fuzzers, ${took[fuzz]} s"

built web.build
finish web.tests
took[web.tests]=$(<"$work/web.tests.own")
echo "== web: build ${took[web.build]} s, tests ${took[web.tests]} s"

built tsan.build
step tsan.tests build-tsan/tests.log tsan_tests
echo "== tsan: build ${took[tsan.build]} s, tests ${took[tsan.tests]} s"
echo "== all legs passed in $((SECONDS - started)) s"
