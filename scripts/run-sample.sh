#!/usr/bin/env bash
# Builds everything, writes the bundled sample survey (a deterministic synthetic
# airborne survey) and runs the main job on it: the automatic classification of the
# sample through the libquillant interface, exactly as the viewer's worker calls it.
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
"$build/bin/vx_classify_las" "$sample" "$sample_dir/survey-classified.las"
