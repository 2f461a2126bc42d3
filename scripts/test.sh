#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite; then builds the
# suite again under AddressSanitizer and UndefinedBehaviorSanitizer (in build-asan, or
# $ASAN_BUILD_DIR) and runs it there, where any report fails the run. SANITIZE=0 skips that pass.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
build_dir=${BUILD_DIR:-build}
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)" --timeout 600

if [ "${SANITIZE:-1}" != "0" ]; then
  asan_dir=${ASAN_BUILD_DIR:-build-asan}
  # The sanitizers slow code down a few times; benchmarks are of no use there.
  cmake -S . -B "$asan_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSCRAMBLE_SANITIZE=ON \
    -DSCRAMBLE_BENCH=OFF >/dev/null
  cmake --build "$asan_dir" -j "$(nproc)"
  # Tests labelled "display" run the windowed client on Mesa's software renderer: far too slow
  # instrumented, and the driver's own allocations read as leaks; the first pass runs them.
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir "$asan_dir" --output-on-failure -j "$(nproc)" --timeout 900 -LE display
fi
