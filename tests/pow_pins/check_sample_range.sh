#!/usr/bin/env bash
# check_sample_range.sh ROOT FROM TO
# Runs scripts/pow-boundaries over the gammas FROM..TO (8 hexadecimal digits
# each) and checks that it lists exactly the rows of src/pipeline/pow_pins.inc
# whose gamma lies in that range, in the same order.  The range must hold at
# least one pin, or the comparison would prove nothing.
set -euo pipefail
root="$1" from="$2" to="$3"

actual="$("$root/scripts/pow-boundaries" --from "$from" --to "$to")"

expected=""
while read -r gamma code power; do
  if (( 16#$gamma >= 16#$from && 16#$gamma <= 16#$to )); then
    expected+="$code $gamma $power"$'\n'
  fi
done < <(sed -n 's/^{0x\([0-9a-f]\{8\}\)u, \([0-9]\{1,3\}\), 0x\([0-9a-f]\{8\}\)u},.*/\1 \2 \3/p' \
           "$root/src/pipeline/pow_pins.inc")
expected="${expected%$'\n'}"

if [[ -z "$expected" ]]; then
  echo "pow_pins.inc has no pin with a gamma in $from..$to: choose a range that holds some" >&2
  exit 1
fi
if [[ "$actual" != "$expected" ]]; then
  echo "pow-boundaries --from $from --to $to differs from pow_pins.inc:" >&2
  diff <(echo "$expected") <(echo "$actual") >&2 || true
  exit 1
fi
echo "pow-boundaries --from $from --to $to lists the $(wc -l <<<"$expected") pins of pow_pins.inc in that range"
