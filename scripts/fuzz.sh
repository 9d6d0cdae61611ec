#!/usr/bin/env bash
# Runs the C interface fuzzer for a bounded time on a copy of the seed
# corpus, in a scratch working directory.  Inputs that crash or break an
# invariant are kept in BUILD_DIR/fuzz-artifacts.
#
#     scripts/fuzz.sh [BUILD_DIR] [SECONDS]     (default build/fuzz, 60)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build/fuzz}")
seconds=${2:-60}
fuzzer="$build/tests/fuzz/c_interface_fuzzer"
artifacts="$build/fuzz-artifacts"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$artifacts"
cp -r tests/fuzz/corpus "$work/corpus"
status=0
(cd "$work" && "$fuzzer" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
  -artifact_prefix="$artifacts/" corpus) >"$work/log" 2>&1 || status=$?
if ((status != 0)); then
  tail -n 60 "$work/log"
  echo "fuzzing FAILED (exit $status); the input is in $artifacts"
  exit 1
fi
# The fuzzer keeps the diagnostic code from matching: no dump may appear.
if [[ -e "$work/test.gamma" ]]; then
  echo "fuzzing FAILED: the fuzzer wrote test.gamma"
  exit 1
fi
grep -E '^(Done|stat::)' "$work/log"
echo "fuzzing: $seconds s, corpus $(ls "$work/corpus" | wc -l) inputs, clean"
