#!/usr/bin/env bash
# Installs what is missing, builds and runs the main job. Extra arguments go to `scramble`.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
build_dir=${BUILD_DIR:-build}
if [ $# -eq 0 ]; then
  set -- sim
fi
exec "$build_dir/src/apps/scramble" "$@"
