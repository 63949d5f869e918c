#!/usr/bin/env bash
# Builds everything and runs every test. Widget tests use the offscreen platform;
# the few that need a real OpenGL context get a virtual X display with Mesa.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VX_BUILD_DIR:-$root/build}
bash "$root/scripts/build.sh"

# laz-perf decodes our LAZ files as a second opinion in the LAZ tests (skipped without it).
lazperf=$build/npm-lazperf
if command -v npm >/dev/null 2>&1 && [ ! -d "$lazperf/node_modules/laz-perf" ]; then
  npm install --prefix "$lazperf" --no-audit --no-fund --loglevel=error laz-perf@0.0.7 \
    || echo "test: could not install laz-perf from npm; its comparisons will skip"
fi

cd "$build"
export LIBGL_ALWAYS_SOFTWARE=1
jobs=$(nproc)
if command -v Xvfb >/dev/null 2>&1; then
  # One virtual display for the whole run, which never resets between its clients; tests that
  # need a screen of another size start displays of their own the same way (bin/vx-with-display).
  bash "$root/scripts/with-display.sh" -s 1280x1024x24 ctest --output-on-failure --timeout 600 -j "$jobs"
else
  ctest --output-on-failure --timeout 600 -j "$jobs"
fi
