#!/usr/bin/env bash
# Builds everything, writes the bundled sample survey (a deterministic synthetic airborne
# survey) and starts the VexalViewer program on it: the survey is converted into its cube
# cache and drawn. Without a display the viewer runs on a virtual display of its own
# (with-display.sh), saves a picture of its window beside the build once the survey is drawn,
# says where, and exits.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VX_BUILD_DIR:-$root/build}
bash "$root/scripts/build.sh"

sample_dir=$root/sample
mkdir -p "$sample_dir"
sample=$sample_dir/survey.las
points=${VX_SAMPLE_POINTS:-1M}
if [ ! -f "$sample" ]; then
  "$build/bin/vx_sample_survey" "$sample" --seed 1 --points "$points"
fi

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$build/bin/VexalViewer" "$sample"
fi
picture=$build/sample-window.png
LIBGL_ALWAYS_SOFTWARE=1 bash "$root/scripts/with-display.sh" -s 1600x1000x24 \
  "$build/bin/VexalViewer" --screenshot "$picture" "$sample"
echo "run-sample: the window of VexalViewer with the sample survey is in $picture"
