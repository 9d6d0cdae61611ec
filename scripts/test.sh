#!/usr/bin/env bash
# Builds and runs every test suite: the Linux build first, then the same
# suite under AddressSanitizer and UBSan, the host scenarios under valgrind
# and the fuzzer for a minute (GCLKGAMMA_FUZZ_SECONDS).  valgrind and
# clang 14 are optional on a developer's machine; with
# GCLKGAMMA_REQUIRE_ALL_TOOLS=1 (as in CI) a missing one fails.
set -euo pipefail
cd "$(dirname "$0")/.."

missing_tool() {
  if [[ "${GCLKGAMMA_REQUIRE_ALL_TOOLS:-0}" == 1 ]]; then
    echo "$1 not found" >&2
    exit 1
  fi
  echo "$1 not found: $2 skipped"
}

cmake --workflow --preset default
# The soak test's figures: call rate and resident memory.
grep -E '^(.* process calls|resident memory)' build/default/Testing/Temporary/LastTest.log || true
cmake --workflow --preset sanitize

if command -v valgrind >/dev/null; then
  scripts/memcheck.sh build/default
else
  missing_tool valgrind "memcheck"
fi

if command -v clang++-14 >/dev/null; then
  cmake --workflow --preset fuzz
  scripts/fuzz.sh build/fuzz "${GCLKGAMMA_FUZZ_SECONDS:-60}"
else
  missing_tool clang++-14 "fuzzing"
fi
