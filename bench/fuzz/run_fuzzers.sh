#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan and UBSan on) and runs each
# for a fixed time or number of inputs, one after another, then prints one
# line a target: inputs run, inputs a second, corpus size and findings.
#
# usage: bench/fuzz/run_fuzzers.sh [-t SECONDS | -n RUNS] [-j JOBS] [TARGET...]
#   -t SECONDS  time per target (default 20: the short run of CI)
#   -n RUNS     stop each target after RUNS inputs instead (with -t as a cap)
#   -j JOBS     parallel fuzzing processes per target (default 1)
#   TARGET      names of targets (default: every target)
# Environment: FUZZ_BUILD (default build/fuzz) holds the build, the growing
# corpora (corpus/<target>) and the inputs that failed (findings/<target>).
# Exit status 1 when any target found a crash, a leak or a timeout; each
# finding is left in findings/<target>/ to be added, once fixed, to the
# target's regression folder testdata/fuzz/<target>/ beside its source.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=20 runs=0 jobs=1
while getopts "t:n:j:" opt; do
  case $opt in
    t) seconds=$OPTARG ;;
    n) runs=$OPTARG; [ "$seconds" = 20 ] && seconds=1800 ;;
    j) jobs=$OPTARG ;;
    *) sed -n '5,10p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

build=${FUZZ_BUILD:-build/fuzz}
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQVN_FUZZ=ON -DQVN_BUILD_TESTS=OFF -DQVN_BUILD_BENCH=OFF -DQVN_WERROR=OFF >/dev/null
cmake --build "$build" --target fuzzers -j"$(nproc)" >/dev/null

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$build"/fuzz/*.seeds; do targets+=("$(basename "$f" .seeds)"); done
fi

status=0
printf '%-28s %12s %10s %8s %9s\n' target inputs per_sec corpus findings
for t in "${targets[@]}"; do
  corpus="$build/corpus/$t" findings="$build/findings/$t" log="$build/logs/$t.log"
  mkdir -p "$corpus" "$findings" "$(dirname "$log")"
  seeds=()
  while IFS= read -r dir; do [ -d "$dir" ] && seeds+=("$dir"); done <"$build/fuzz/$t.seeds"
  # A slow input is a finding only once it times out: on a busy machine
  # (CI) libFuzzer's own mark, 10 s, is passed by inputs that take a
  # fraction of it on an idle one.
  args=(-max_total_time="$seconds" -artifact_prefix="$findings/" -print_final_stats=1
        -rss_limit_mb=2048 -timeout=25 -report_slow_units=25)
  [ "$runs" -gt 0 ] && args+=(-runs="$runs")
  rc=0
  if [ "$jobs" -gt 1 ]; then
    (cd "$build/logs" && "../bin/$t" "${args[@]}" -jobs="$jobs" -workers="$jobs" \
      "../corpus/$t" "${seeds[@]}") >"$log" 2>&1 || rc=$?
    cat "$build"/logs/fuzz-*.log >>"$log" 2>/dev/null || true
    rm -f "$build"/logs/fuzz-*.log
  else
    "$build/bin/$t" "${args[@]}" "$corpus" "${seeds[@]}" >"$log" 2>&1 || rc=$?
  fi
  execs=$(awk '/stat::number_of_executed_units/ {s += $2} END {print s + 0}' "$log")
  rate=$(awk '/stat::average_exec_per_sec/ {s += $2} END {print s + 0}' "$log")
  found=$(find "$findings" -type f | wc -l)
  printf '%-28s %12s %10s %8s %9s\n' "$t" "$execs" "$rate" "$(ls "$corpus" | wc -l)" "$found"
  if [ "$rc" -ne 0 ] || [ "$found" -gt 0 ]; then
    status=1
    grep -m5 -E 'ERROR|SUMMARY|runtime error' "$log" | sed 's/^/    /' || true
  fi
done
exit $status
