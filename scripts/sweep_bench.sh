#!/usr/bin/env bash
# Rows per second of "gclkgamma sweep" over a grid of 16-bit settings (every
# setting has a real gray level of 32831..65535, a bit depth of 16), on one
# thread and on eight.  The rows go to /dev/null.
#   scripts/sweep_bench.sh [path/to/gclkgamma]   (default: build/release, then build/default)
set -euo pipefail
cd "$(dirname "$0")/.."

tool="${1:-}"
if [[ -z "$tool" ]]; then
  for candidate in build/release/tools/gclkgamma/gclkgamma build/default/tools/gclkgamma/gclkgamma; do
    if [[ -x "$candidate" ]]; then tool="$candidate"; break; fi
  done
fi
[[ -x "$tool" ]] || { echo "sweep_bench: no gclkgamma tool built (give its path)" >&2; exit 1; }

# 512 GCLK values x 101 gammas x 4 merge-bit modes = 206848 settings.
grid=(--gclk 513:1024 --frame-fre 60 --refresh-fre 3840 --gamma 1.8:2.8:0.01 --merge-bit 0:3)
rows=$((512 * 101 * 4))
for jobs in 1 8; do
  best=""
  for _ in 1 2 3; do
    start=$(date +%s.%N)
    "$tool" sweep "${grid[@]}" --jobs "$jobs" -o /dev/null
    end=$(date +%s.%N)
    seconds=$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')
    if [[ -z "$best" ]] || awk -v s="$seconds" -v b="$best" 'BEGIN { exit !(s < b) }'; then
      best=$seconds
    fi
  done
  awk -v rows="$rows" -v jobs="$jobs" -v s="$best" 'BEGIN {
    printf "sweep, 16-bit grid, %d rows, --jobs %d: %.2f s, %.0f rows/s (best of 3)\n", rows, jobs, s, rows / s }'

done
