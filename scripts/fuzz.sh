#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (the fuzz preset, build/fuzz: AddressSanitizer
# and UBSan) and runs each for SECONDS (default 60) from its committed seed corpus in
# fuzz/corpus/<name>. What a run learns goes to build/fuzz/corpus/<name> (kept between runs, never
# committed). Fails when any target finds a crash, a sanitizer report, a leak or a hang; the input
# that did it is left in build/fuzz/findings/<name>/ and named in the output.
#   scripts/fuzz.sh [SECONDS] [NAME...]      e.g. scripts/fuzz.sh 600 config links
# FUZZ_JOBS (default 4) targets run at a time.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
seconds="${1:-60}"
shift || true
jobs="${FUZZ_JOBS:-4}"
scripts/install-deps.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for dir in fuzz/corpus/*/; do names+=("$(basename "$dir")"); done
fi
out=build/fuzz/runs
mkdir -p "$out"

run_one() {
  local name="$1"
  local work="build/fuzz/corpus/$name" findings="build/fuzz/findings/$name/"
  mkdir -p "$work" "$findings"
  # -timeout: one input running this long is a hang; -rss_limit_mb: a blow-up of memory.
  if build/fuzz/fuzz/"fuzz_$name" "$work" "fuzz/corpus/$name" -max_total_time="$seconds" -timeout=10 \
       -rss_limit_mb=2048 -max_len=8192 -print_final_stats=1 -artifact_prefix="$findings" \
       >"$out/$name.log" 2>&1; then
    echo "fuzz $name: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$out/$name.log" | grep -o '[0-9]*$') runs, no finding"
  else
    echo "fuzz $name: FINDING (log: $out/$name.log)"
    grep -E 'ERROR|runtime error|Test unit written' "$out/$name.log" | head -5 || true
    return 1
  fi
}

failed=0
running=0
pids=()
for name in "${names[@]}"; do
  [ -x "build/fuzz/fuzz/fuzz_$name" ] || { echo "no fuzz target fuzz_$name"; exit 2; }
  run_one "$name" &
  pids+=($!)
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait "${pids[0]}" || failed=1
    pids=("${pids[@]:1}")
    running=$((running - 1))
  fi
done
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
[ "$failed" -eq 0 ] && echo "fuzz: ${#names[@]} targets, ${seconds} s each, no findings"
exit "$failed"
