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
if command -v xvfb-run >/dev/null 2>&1; then
  # Every worktree on this machine runs its own virtual display: start the search for a free
  # display number at one of our own, so two runs starting together do not race for :99.
  xvfb-run -a -n $((100 + $$ % 800)) -s "-screen 0 1280x1024x24" ctest --output-on-failure --timeout 600 -j "$jobs"
else
  ctest --output-on-failure --timeout 600 -j "$jobs"
fi
