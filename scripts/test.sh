#!/usr/bin/env bash
# Builds everything and runs every test. Widget tests use the offscreen platform;
# the few that need a real OpenGL context get a virtual X display with Mesa.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VX_BUILD_DIR:-$root/build}
bash "$root/scripts/build.sh"

cd "$build"
export LIBGL_ALWAYS_SOFTWARE=1
jobs=$(nproc)
if command -v xvfb-run >/dev/null 2>&1; then
  xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure --timeout 600 -j "$jobs"
else
  ctest --output-on-failure --timeout 600 -j "$jobs"
fi
