#!/usr/bin/env bash
# A run stopped while it writes its output leaves the directory as it was:
# killed outright (SIGKILL), or ended by SIGTERM, SIGINT or SIGHUP, which
# also end it with the signal's own status.
#   interrupted_test.sh TOOL WORK_DIR
set -euo pipefail
tool=$1
work=$2
rm -rf "$work"
mkdir -p "$work"

# Job control, so that the background run does not start with SIGINT
# ignored, as a non-interactive shell would start it.
set -m
failures=0
for signal in KILL TERM INT HUP; do
  dir="$work/$signal"
  mkdir "$dir"
  echo previous >"$dir/kept.csv"
  # Over a million rows on one thread: a run of many seconds.
  "$tool" sweep --gclk 16:1024 --frame-fre 50,60 --refresh-fre 960:7680:10 --jobs 1 \
    -o "$dir/rows.csv" 2>/dev/null &
  pid=$!
  # Wait until the output is open, with its contents on the way.
  for _ in $(seq 1 200); do
    if ls -l "/proc/$pid/fd" 2>/dev/null | grep -q -- "-> $dir/"; then
      break
    fi
    sleep 0.05
  done
  kill "-$signal" "$pid"
  status=0
  wait "$pid" || status=$?
  expected=$((128 + $(kill -l "$signal")))
  names=$(ls -A "$dir" | tr '\n' ' ')
  if [[ "$names" != "kept.csv " || "$(cat "$dir/kept.csv")" != previous ]]; then
    echo "SIG$signal left the directory as: $names"
    failures=$((failures + 1))
  fi
  if ((status != expected)); then
    echo "SIG$signal: exit status $status, expected $expected"
    failures=$((failures + 1))
  fi
done
echo "$((4 - failures)) passed, $failures failed"
((failures == 0))
