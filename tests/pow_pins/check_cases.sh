#!/usr/bin/env bash
# check_cases.sh ROOT
# scripts/pow-boundaries on small ranges whose answer is known: the distance
# bound is inclusive on both sides of a midpoint, --ulps 0 keeps exactly the
# doubles on a midpoint (P rounded ties to even), decimal bounds mean their
# nearest floats, the listing does not depend on --jobs, and bad arguments
# fail with exit status 2 and a message naming the option.
set -euo pipefail
root="$1"
search="$root/scripts/pow-boundaries"
failures=0

# Arguments, then the expected listing ("|" between lines).
listing_cases=(
  # Correctly rounded doubles exactly 4 ulps below and above a midpoint.
  "--from 3fc09e25 --to 3fc115eb --ulps 4" "197 3fc09e25 3f2d9d88|254 3fc115eb 3f7e7cb4"
  "--from 3fc09e25 --to 3fc115eb --ulps 3" ""
  # Doubles on a midpoint: P is the even one of the two singles.
  "--from 3fdcfc46 --to 3fe09fce --ulps 0" "68 3fdcfc46 3dd11240|249 3fe09fce 3f758604"
  # The same two ends as decimals, nearest floats; and one decimal gamma.
  "--from 1.50482619 --to 1.50848138" "197 3fc09e25 3f2d9d88|254 3fc115eb 3f7e7cb4"
  "--from 1.50482619 --to 1.50482619" "197 3fc09e25 3f2d9d88"
  # Three units of work on one job and on three.
  "--from 3ff1b316 --to 3ff4928b --jobs 1"
  "248 3ff1b316 3f72e465|229 3ff1c5a3 3f50f0b3|86 3ff25c3e 3e02c5d3|38 3ff34d2d 3cdbbbe2|56 3ff43553 3d632557|181 3ff4928b 3f04fc7c"
  "--from 3ff1b316 --to 3ff4928b --jobs 3"
  "248 3ff1b316 3f72e465|229 3ff1c5a3 3f50f0b3|86 3ff25c3e 3e02c5d3|38 3ff34d2d 3cdbbbe2|56 3ff43553 3d632557|181 3ff4928b 3f04fc7c"
)
for ((i = 0; i < ${#listing_cases[@]}; i += 2)); do
  args="${listing_cases[i]}"
  expected="${listing_cases[i + 1]//|/$'\n'}"
  # shellcheck disable=SC2086  # the arguments are split on purpose
  if ! actual="$("$search" $args 2>/dev/null)"; then
    echo "FAIL pow-boundaries $args: exit status not 0" >&2
    failures=$((failures + 1))
  elif [[ "$actual" != "$expected" ]]; then
    echo "FAIL pow-boundaries $args:" >&2
    diff <(printf '%s\n' "$expected") <(printf '%s\n' "$actual") >&2 || true
    failures=$((failures + 1))
  fi
done

# Arguments, then a text the error message must hold.
error_cases=(
  "--from 3 --to 2" "--from 40400000 lies above --to 40000000"
  "--from 1 --to 1" "holds no float gamma"
  "--from 6" "--from 6: must be a number from 1 to 5"
  "--to 7f800000" "--to 7f800000: the float must lie from 1 to 5"
  "--ulps -1" "--ulps -1: must be an integer from 0 to 1048576"
  "--jobs 0" "--jobs 0: must be an integer from 1 to 1024"
  "--jobs" "--jobs: needs a value"
  "--gamma 2" "unknown argument --gamma"
)
for ((i = 0; i < ${#error_cases[@]}; i += 2)); do
  args="${error_cases[i]}"
  status=0
  # shellcheck disable=SC2086
  message="$("$search" $args 2>&1 >/dev/null)" || status=$?
  if [[ "$status" != 2 || "$message" != *"${error_cases[i + 1]}"* ]]; then
    echo "FAIL pow-boundaries $args: status $status, message: $message" >&2
    failures=$((failures + 1))
  fi
done

if ((failures)); then
  echo "$failures of $(((${#listing_cases[@]} + ${#error_cases[@]}) / 2)) cases failed" >&2
  exit 1
fi
echo "all $(((${#listing_cases[@]} + ${#error_cases[@]}) / 2)) cases pass"
