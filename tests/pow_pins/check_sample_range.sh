#!/usr/bin/env bash
# check_sample_range.sh ROOT FROM TO
# Runs scripts/pow-boundaries over the gammas FROM..TO (8 hexadecimal digits
# each) and checks that the generated src/pipeline/pow_pins.inc holds, for
# the gammas in that range, exactly the rows the search writes there, byte
# for byte and in the same order, and that its listing agrees with them.
# The range must hold at least one pin, or the comparison would prove
# nothing.
set -euo pipefail
root="$1" from="$2" to="$3"
pins="$root/src/pipeline/pow_pins.inc"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$root/scripts/pow-boundaries" --from "$from" --to "$to" --rows "$work/rows" >"$work/listing"

# The file's rows whose gamma lies in FROM..TO.
while IFS= read -r line; do
  if [[ "$line" =~ ^\{0x([0-9a-f]{8})u,\ ([0-9]{1,3}),\ 0x([0-9a-f]{8})u\}, ]]; then
    gamma="${BASH_REMATCH[1]}"
    if (( 16#$gamma >= 16#$from && 16#$gamma <= 16#$to )); then
      printf '%s\n' "$line" >>"$work/expected"
      printf '%s %s %s\n' "${BASH_REMATCH[2]}" "$gamma" "${BASH_REMATCH[3]}" >>"$work/expected-listing"
    fi
  elif [[ -n "$line" && "$line" != //* ]]; then
    echo "pow_pins.inc: a line that is neither a comment nor a pin: $line" >&2
    exit 1
  fi
done <"$pins"

if [[ ! -s "$work/expected" ]]; then
  echo "pow_pins.inc has no pin with a gamma in $from..$to: choose a range that holds some" >&2
  exit 1
fi
# The count in the file's header is the number of its rows.
rows_in_file="$(grep -c '^{0x' "$pins")"
if ! grep -q "; $rows_in_file pairs\.\$" "$pins"; then
  echo "pow_pins.inc: its header does not give its $rows_in_file rows as the count" >&2
  exit 1
fi
if ! cmp -s "$work/expected" "$work/rows"; then
  echo "pow-boundaries --from $from --to $to writes other rows than pow_pins.inc holds:" >&2
  diff "$work/expected" "$work/rows" >&2 || true
  exit 1
fi
if ! cmp -s "$work/expected-listing" "$work/listing"; then
  echo "pow-boundaries --from $from --to $to lists other pairs than its rows:" >&2
  diff "$work/expected-listing" "$work/listing" >&2 || true
  exit 1
fi
echo "pow-boundaries --from $from --to $to writes the $(wc -l <"$work/rows") rows of pow_pins.inc in that range"
