#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a bounded time, starting from
# its committed seeds. Fails on any finding; the crashing input is left in
# build/fuzz/runs/<target>/.
#
#   scripts/fuzz.sh                      every target, FUZZ_SECONDS (30) each
#   FUZZ_SECONDS=600 scripts/fuzz.sh semver bridge_router
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=${QOVRA_FUZZ_BUILD_DIR:-build/fuzz}
seconds=${FUZZ_SECONDS:-30}
jobs=${FUZZ_JOBS:-$(nproc)}

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g" \
  -DQOVRA_BUILD_FUZZERS=ON -DQOVRA_BUILD_GTK=OFF -DQOVRA_BUILD_TESTS=OFF -DQOVRA_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for dir in fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi

run_one() {
  local target=$1 out="$build/runs/$1"
  mkdir -p "$out/corpus"
  local args=(-max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -max_len=8192
              -print_final_stats=1 -artifact_prefix="$out/")
  [ -f "fuzz/dict/$target.dict" ] && args+=(-dict="fuzz/dict/$target.dict")
  # New inputs go to the first folder, so the committed seeds stay as they are.
  if ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
     "$build/fuzz/fuzz_$target" "${args[@]}" "$out/corpus" "fuzz/corpus/$target" >"$out/log" 2>&1; then
    echo "fuzz $target: ok ($(grep -Eo 'stat::number_of_executed_units: *[0-9]+' "$out/log" | grep -Eo '[0-9]+$') runs," \
         "$(grep -Eo 'cov: [0-9]+ ft: [0-9]+' "$out/log" | tail -1))"
  else
    echo "fuzz $target: FINDING (log $out/log)"
    tail -n 60 "$out/log"
    return 1
  fi
}
export -f run_one
export build seconds
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one {}'
