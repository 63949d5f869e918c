#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ (clang, AddressSanitizer and UndefinedBehaviorSanitizer
# on every library) into build-fuzz/ (or $VX_FUZZ_BUILD_DIR) and runs each for a set time,
# one after the other, starting from its seed corpus in fuzz/corpus/<target>/.
#
#   bash scripts/fuzz.sh [seconds per target, default 600] [target ...]
#
# Without target names every built target runs. The corpus each run grows is kept in
# <build>/corpus/<target>/ (the seeds in the tree are not touched), findings (crashes, leaks,
# timeouts, inputs that exceed the memory limit) in <build>/findings/<target>/, and each
# run's output in <build>/logs/<target>.log. Exits 1 when any target found something.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
shift || true

bash "$root/scripts/install-deps.sh"
bash "$root/scripts/install-deps.sh" "$root/scripts/fuzz-packages.txt"

build=${VX_FUZZ_BUILD_DIR:-$root/build-fuzz}
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/vexal-ccache}
export CCACHE_BASEDIR=$root
export CCACHE_NOHASHDIR=1
if [ ! -f "$build/build.ninja" ]; then
  # -O1 with asserts kept: fast enough to fuzz, and every check of the code still runs. The
  # tests are configured (only vx_fuzzers is built) so that targets can use their shared fakes.
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DVX_FUZZ=ON \
    -DVX_BUILD_TESTS=ON -DVX_BUILD_BENCH=OFF -DVX_QT_PCH=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g"
fi
if [ $# -gt 0 ]; then
  targets=("$@")
  # Only the targets named: the others' libraries need not be built for them.
  cmake --build "$build" --target "${targets[@]}" --parallel "${VX_FUZZ_JOBS:-4}"
else
  cmake --build "$build" --target vx_fuzzers --parallel "${VX_FUZZ_JOBS:-4}"
  mapfile -t targets < <(ls "$root/fuzz/corpus")
fi

# A leak of one input is a finding; the memory limit covers the whole process.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# The process-long caches of Qt's GUI module (targets that build widgets) are no findings.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/fuzz/support/lsan-suppressions.txt}
failed=()
for t in "${targets[@]}"; do
  corpus=$build/corpus/$t
  findings=$build/findings/$t
  log=$build/logs/$t.log
  mkdir -p "$corpus" "$findings" "$(dirname "$log")"
  dict=()
  [ -f "$root/fuzz/dict/$t.dict" ] && dict=(-dict="$root/fuzz/dict/$t.dict")
  echo "fuzz: $t for ${seconds}s (log $log)"
  set +e
  "$build/bin/$t" "$corpus" "$root/fuzz/corpus/$t" "${dict[@]}" \
    -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -max_len=65536 \
    -print_final_stats=1 -artifact_prefix="$findings/" >"$log" 2>&1 &
  pid=$!
  wait $pid
  rc=$?
  set -e
  # A target that stopped on a finding left its scratch files (fuzz/support/FuzzInput.cpp).
  rm -rf "/dev/shm/vx-fuzz-$pid" "${TMPDIR:-/tmp}/vx-fuzz-$pid"
  # The last status line: coverage (cov), features (ft), corpus size and executions.
  grep -E '^#[0-9]+' "$log" | tail -1 || true
  grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$log" || true
  if [ $rc -ne 0 ]; then
    echo "fuzz: $t FOUND SOMETHING (exit $rc): see $log and $findings"
    failed+=("$t")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: findings in ${failed[*]}"
  exit 1
fi
echo "fuzz: ${#targets[@]} target(s) ran clean"
