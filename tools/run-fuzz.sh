#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs every one of them (or the ones named)
# in parallel, each growing its own working corpus from the committed seeds in fuzz/corpus.
#
#   bash tools/run-fuzz.sh [target...]        e.g. bash tools/run-fuzz.sh response_parser
#
#   T388_FUZZ_RUNS=N          executions per target, split over its jobs (default 1000000;
#                             0 replays the working corpus once, nothing new is generated)
#   T388_FUZZ_JOBS=J          parallel fuzzing processes per target (default 1)
#   T388_FUZZ_SANITIZERS=...  "address,undefined" (default) or "undefined" (several times
#                             faster; replay the corpus afterwards with the default)
#   T388_FUZZ_BUILD_DIR, T388_FUZZ_WORK   build folder and working corpora
#                             (default build-fuzz-<sanitizers> and its corpus-work folder)
#
# Prints executions, coverage and the findings per target; crashing inputs are kept as
# crash-* / leak-* / timeout-* files in the target's working folder. Exit code 1 when any
# target found something.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/tools/install-deps.sh"
runs="${T388_FUZZ_RUNS:-1000000}"
jobs="${T388_FUZZ_JOBS:-1}"
sanitizers="${T388_FUZZ_SANITIZERS:-address,undefined}"
build="${T388_FUZZ_BUILD_DIR:-$here/build-fuzz-${sanitizers//,/-}}"
work="${T388_FUZZ_WORK:-$build/corpus-work}"

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
  -DT388_FUZZ=ON -DT388_FUZZ_SANITIZERS="$sanitizers" -DT388_BUILD_TESTS=OFF -DT388_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target t388_fuzzers

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$here"/fuzz/fuzz_*.cpp; do
    n=$(basename "$f" .cpp)
    targets+=("${n#fuzz_}")
  done
fi

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
per_job=$(( (runs + jobs - 1) / jobs ))
pids=()
for t in "${targets[@]}"; do
  dir="$work/$t"
  mkdir -p "$dir/corpus"
  rm -f "$dir"/fuzz-*.log
  (
    cd "$dir"
    if [ "$runs" = 0 ]; then
      "$build/fuzz/fuzz_$t" -runs=0 -timeout=10 -print_final_stats=1 -artifact_prefix="$dir/" \
        corpus "$here/fuzz/corpus/$t" >fuzz-0.log 2>&1 || true
    else
      "$build/fuzz/fuzz_$t" -runs="$per_job" -jobs="$jobs" -workers="$jobs" -max_len=4200 -timeout=10 \
        -print_final_stats=1 -artifact_prefix="$dir/" corpus "$here/fuzz/corpus/$t" >/dev/null 2>&1 || true
    fi
  ) &
  pids+=($!)
done
for p in "${pids[@]}"; do wait "$p"; done

status=0
printf '%-20s %14s %10s %8s %8s  %s\n' target executions exec/s cov corpus findings
for t in "${targets[@]}"; do
  dir="$work/$t"
  execs=$(cat "$dir"/fuzz-*.log 2>/dev/null | awk '/stat::number_of_executed_units/ {s += $2} END {print s + 0}')
  speed=$(cat "$dir"/fuzz-*.log 2>/dev/null | awk '/stat::average_exec_per_sec/ {s += $2} END {print s + 0}')
  cov=$(cat "$dir"/fuzz-*.log 2>/dev/null | grep -o 'cov: [0-9]*' | awk '{if ($2 > m) m = $2} END {print m + 0}')
  size=$(find "$dir/corpus" -type f | wc -l)
  found=$(find "$dir" -maxdepth 1 \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
  if grep -qE 'ERROR: |invariant failed|runtime error' "$dir"/fuzz-*.log 2>/dev/null; then found=$((found > 0 ? found : 1)); fi
  [ "$found" = 0 ] || status=1
  printf '%-20s %14s %10s %8s %8s  %s\n' "$t" "$execs" "$speed" "$cov" "$size" "$found"
done
exit $status
