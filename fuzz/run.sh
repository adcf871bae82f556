#!/usr/bin/env bash
# Runs every fuzz target side by side for SECONDS each, starting from the
# committed seeds (fuzz/corpus/<target>) plus what earlier runs found
# (BUILD/corpus/<target>, never committed). Prints each target's run time and
# executions; exits non-zero when a target crashed, leaked or hung. A crash
# leaves its input in BUILD/artifacts/<target>/: run `BUILD/<target>_fuzz FILE`
# to replay it.
#   fuzz/run.sh BUILD SECONDS
set -uo pipefail
BUILD=${1:?usage: fuzz/run.sh BUILD SECONDS}
SECONDS_EACH=${2:?usage: fuzz/run.sh BUILD SECONDS}
cd "$(dirname "$0")/.."
TARGETS=(scene_loader save_store automation_command)

pids=()
for t in "${TARGETS[@]}"; do
  mkdir -p "$BUILD/corpus/$t" "$BUILD/artifacts/$t"
  (
    start=$(date +%s%N)
    "$BUILD/${t}_fuzz" -max_total_time="$SECONDS_EACH" -timeout=30 -print_final_stats=1 \
      -artifact_prefix="$BUILD/artifacts/$t/" "$BUILD/corpus/$t" "fuzz/corpus/$t" > "$BUILD/$t.log" 2>&1
    code=$?
    echo "$code $(( ($(date +%s%N) - start) / 1000000 ))" > "$BUILD/$t.result"
  ) &
  pids+=($!)
done
for p in "${pids[@]}"; do wait "$p"; done

status=0
printf '%-20s %8s %12s %8s  %s\n' target seconds executions exec/s result
for t in "${TARGETS[@]}"; do
  read -r code ms < "$BUILD/$t.result"
  # A crashed target prints its stats more than once: the last is the run's.
  runs=$(grep -Eo 'stat::number_of_executed_units: *[0-9]+' "$BUILD/$t.log" | grep -Eo '[0-9]+$' | tail -n 1)
  runs=${runs:-0}
  rate=$(( runs * 1000 / (ms > 0 ? ms : 1) ))
  took="$((ms / 1000)).$(( ms % 1000 / 100 ))"
  if [ "$code" = 0 ]; then verdict=ok; else verdict="FAILED (exit $code, see $BUILD/$t.log)"; status=1; fi
  printf '%-20s %8s %12s %8s  %s\n' "$t" "$took" "$runs" "$rate" "$verdict"
  [ "$code" = 0 ] || grep -E "ERROR|SUMMARY|==[0-9]+==|Test unit written" "$BUILD/$t.log" | head -20
done
exit $status
