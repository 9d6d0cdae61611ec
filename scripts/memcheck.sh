#!/usr/bin/env bash
# Runs the host scenarios of a build under valgrind's memcheck: the example
# host, the C host test, and every case of the ABI and dump tests in a
# process of its own (as CTest runs them).  Any error fails, and so does any
# block still reachable at exit other than the library's context.
#
#     scripts/memcheck.sh [BUILD_DIR]     (default build/default)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/default}
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

valgrind_args=(--tool=memcheck --error-exitcode=1 --leak-check=full
  --show-leak-kinds=all --errors-for-leak-kinds=all --track-origins=yes
  --suppressions="$PWD/scripts/valgrind-context.supp")

# One line per run: an executable and, for a GoogleTest case, its filter.
runs() {
  echo "$build/examples/host_example"
  echo "$build/tests/c_host_test"
  for exe in abi_tests dump_failure_tests; do
    "$build/tests/$exe" --gtest_list_tests | awk -v exe="$build/tests/$exe" '
      /^[^ ]/ { suite = $1 }
      /^  /   { print exe " --gtest_filter=" suite $1 }'
  done
}

run_one() {
  local log
  log="$logs/$(echo "$*" | tr -c 'A-Za-z0-9_.' '_')"
  if ! valgrind "${valgrind_args[@]}" --log-file="$log" "$@" >/dev/null 2>"$log.stderr"; then
    echo "memcheck FAILED: $*"
    cat "$log" "$log.stderr"
    return 1
  fi
}

count=$(runs | wc -l)
start=$SECONDS
status=0
# Each run is one line; xargs fails when any of them failed.
runs | xargs -P "$(nproc)" -L 1 bash -c "$(declare -p logs valgrind_args); $(declare -f run_one); "'run_one "$@"' _ \
  || status=1
echo "memcheck: $count runs in $((SECONDS - start)) s, $( ((status == 0)) && echo clean || echo FAILED)"
exit $status
