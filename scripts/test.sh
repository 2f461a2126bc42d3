#!/usr/bin/env bash
# Installs what is missing, then runs every check CI runs, each pass in its own build tree:
#
#   1. gcc, warnings as errors: everything built (tests, benchmarks, tools) and the whole test
#      suite run, the windowed client's tests on a virtual display included  (build/, $BUILD_DIR)
#   2. clang, warnings as errors, AddressSanitizer + UndefinedBehaviorSanitizer, asserts and the
#      standard library's checks on (SCRAMBLE_CHECKED): the test suite (but the display tests),
#      then every fuzz target replayed from its seed corpus in fuzz/corpus/ and fuzzed on from
#      there for $FUZZ_SECONDS each  (build-san/, $ASAN_BUILD_DIR)
#   3. clang, ThreadSanitizer, checked: only the tests of the threaded lockstep driver and the
#      matches it plays, and only the test programs that hold them  (build-tsan/, $TSAN_BUILD_DIR)
#
# SANITIZE=0 skips passes 2 and 3; TSAN=0 skips pass 3; FUZZ_SECONDS=0 skips the fuzz replay.
# Any sanitizer report fails the run. The builds keep debug information of files, lines and
# functions only (SCRAMBLE_LINE_TABLES), which is what backtraces and sanitizer reports show:
# LINE_TABLES=0 keeps the full one (for a debugger), at a third more build time.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
started=$SECONDS
# Each stage says how long the run has taken so far, in wall time and in the processor time
# (user + system) of everything it ran.
stage() {
  # `times` in this shell (not in a subshell, which has no children of its own): its second line
  # is the user and system time of every command this script has waited for.
  local record cpu
  record=$(mktemp)
  times > "$record"
  cpu=$(awk 'NR == 2 { split($1, u, /[ms]/); split($2, s, /[ms]/); print int((u[1] * 60 + u[2] + s[1] * 60 + s[2]) / 60) }' "$record")
  rm -f "$record"
  echo "== $1 ($(( (SECONDS - started) / 60 )) min in, processor time ${cpu} min)"
}
werror_hint() {
  echo "The $1 build failed. With warnings as errors, a new compiler warning fails it too: the" >&2
  echo "first 'error:' lines above name the file and the warning; fix it there." >&2
  exit 1
}

# Runs the tests of a program that match a filter; a filter that matches none (a renamed suite)
# fails instead of passing with nothing run.
run_tsan() {
  local program=$1 filter=$2
  if ! "$program" --gtest_list_tests --gtest_filter="$filter" | grep -q '^  '; then
    echo "no test of $program matches $filter" >&2
    exit 1
  fi
  "$program" --gtest_filter="$filter"
}

line_tables=-DSCRAMBLE_LINE_TABLES=$([ "${LINE_TABLES:-1}" = "0" ] && echo OFF || echo ON)

stage "gcc build"
CMAKE_ARGS="-DSCRAMBLE_WERROR=ON $line_tables ${CMAKE_ARGS:-}" bash scripts/build.sh || werror_hint gcc
build_dir=${BUILD_DIR:-build}
stage "tests"
ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" --timeout 600

if [ "${SANITIZE:-1}" != "0" ]; then
  san_dir=${ASAN_BUILD_DIR:-build-san}
  stage "clang sanitizer build"
  # The sanitizers slow code down a few times; benchmarks are of no use there. Tests labelled
  # "display" run the windowed client on Mesa's software renderer: far too slow instrumented,
  # and the driver's own allocations read as leaks; the first pass runs them, this one does not
  # even build them.
  CC=clang CXX=clang++ cmake -S . -B "$san_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DSCRAMBLE_SANITIZE=ON -DSCRAMBLE_CHECKED=ON -DSCRAMBLE_WERROR=ON -DSCRAMBLE_FUZZ=ON -DSCRAMBLE_BENCH=OFF \
    -DSCRAMBLE_DISPLAY_TESTS=OFF "$line_tables" >/dev/null
  cmake --build "$san_dir" -j "$jobs" || werror_hint "clang sanitizer"
  stage "tests under the sanitizers"
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
  export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
  ctest --test-dir "$san_dir" --output-on-failure -j "$jobs" --timeout 900 -LE display

  fuzz_seconds=${FUZZ_SECONDS:-30}
  if [ "$fuzz_seconds" != "0" ]; then
    stage "fuzz replay, ${fuzz_seconds} s per target"
    for target in "$san_dir"/fuzz/*_fuzz; do
      name=$(basename "$target" _fuzz)
      seeds=fuzz/corpus/$name
      if [ ! -d "$seeds" ]; then
        echo "fuzz target $name has no seed corpus in $seeds" >&2
        exit 1
      fi
      # New inputs go to a scratch folder (the first corpus folder); the seeds stay as they are.
      scratch=$(mktemp -d)
      set +e
      "$target" -max_total_time="$fuzz_seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
        "$scratch" "$seeds" > "$scratch.log" 2>&1
      status=$?
      set -e
      if [ "$status" -eq 0 ]; then tail -n 8 "$scratch.log"; else tail -n 80 "$scratch.log"; fi
      rm -rf "$scratch" "$scratch.log"
      if [ "$status" -ne 0 ]; then
        echo "fuzz target $name failed (the input that broke it is saved as crash-* in $(pwd))" >&2
        exit 1
      fi
    done
  fi

  if [ "${TSAN:-1}" != "0" ]; then
    tsan_dir=${TSAN_BUILD_DIR:-build-tsan}
    stage "clang ThreadSanitizer build"
    CC=clang CXX=clang++ cmake -S . -B "$tsan_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DSCRAMBLE_TSAN=ON -DSCRAMBLE_CHECKED=ON -DSCRAMBLE_WERROR=ON -DSCRAMBLE_BENCH=OFF \
      "$line_tables" >/dev/null
    cmake --build "$tsan_dir" -j "$jobs" --target runtime_tests sim_tests || werror_hint ThreadSanitizer
    stage "threaded driver under ThreadSanitizer"
    export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
    run_tsan "$tsan_dir"/tests/runtime_tests 'LockstepDriver.*'
    run_tsan "$tsan_dir"/tests/sim_tests 'MatchThreads*'
  fi
fi
stage "all passed"
