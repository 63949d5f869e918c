#!/bin/sh
# Builds bench_classification_runner against the classification library as it stood at an
# earlier commit (by default 68a3f46, the pipeline as first landed), for bench_classification
# to run side by side with the library as it stands.
#
#   build_reference.sh DEST [COMMIT] [BUILD_TYPE]
#
# The commit's sources are taken with `git archive` into a temporary folder (never a work tree
# of the repository), the runner's source of today (with its BenchSurveyFile.h) is added to them, and only the runner and
# what it links are built there, with two jobs and the given build type (default Release; the
# benchmark passes its own). DEST receives the runner, the library beside it, a file "commit"
# naming the commit and the runner's sources it was built from (the benchmark builds again when
# they have changed); the temporary folder is removed.
set -eu
if [ $# -lt 1 ]; then
    echo "usage: build_reference.sh DEST [COMMIT] [BUILD_TYPE]" >&2
    exit 1
fi
dest=$1
commit=${2:-68a3f46}
type=${3:-Release}
here=$(cd "$(dirname "$0")" && pwd)
source_root=$(cd "$here/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/quillant-reference.XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "build_reference: the library of $commit into $dest ($type, 2 jobs)"
git -C "$source_root" archive --format=tar "$commit" | tar -x -C "$work"
cp "$here/bench_classification_runner.cpp" "$here/BenchSurveyFile.h" "$work/bench/classification/"
cat >>"$work/bench/classification/CMakeLists.txt" <<'EOF'
vx_add_bench(bench_classification_runner
  SOURCES bench_classification_runner.cpp
  LIBS    quillant)
set_target_properties(bench_classification_runner PROPERTIES BUILD_RPATH "$ORIGIN")
EOF
if ! cmake -S "$work" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE="$type" -DVX_BUILD_TESTS=OFF \
        >"$work/configure.log" 2>&1; then
    cat "$work/configure.log" >&2
    exit 1
fi
cmake --build "$work/build" --target bench_classification_runner -- -j2 >"$work/build.log" 2>&1 || {
    tail -n 40 "$work/build.log" >&2
    exit 1
}
mkdir -p "$dest"
cp "$work/build/bin/bench_classification_runner" "$dest/"
cp -P "$work/build/bin/"libquillant.so* "$dest/"
cp "$here/bench_classification_runner.cpp" "$here/BenchSurveyFile.h" "$dest/"
echo "$commit" >"$dest/commit"
echo "build_reference: done"
