#!/usr/bin/env bash
# Installs what is missing, builds what the command needs (the `scramble` executable, and
# `scramble-play` for `play`; no tests or benchmarks) and runs it. Extra arguments go to
# `scramble`; without any, a whole simulated match: `scramble sim`.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -eq 0 ]; then
  set -- sim
fi
targets=(scramble)
if [ "$1" = "play" ]; then
  targets+=(scramble-play)
fi
bash scripts/build.sh "${targets[@]}"
build_dir=${BUILD_DIR:-build}
exec "$build_dir/src/apps/scramble" "$@"
