#!/usr/bin/env bash
# The tool's memory formats (mem, coe, mif, ihex, bin, vhdl) read back by the
# programs that consume them: Icarus Verilog's $readmemh, GHDL, SRecord's
# srec_cat and objcopy, and a COE parser of the tests' own; every word must
# equal the result table (tests/firmware/read_back.py says what is run).
#   scripts/firmware_check.sh [path/to/gclkgamma]   (default: build/default)
# A consumer that is missing (Debian: iverilog, ghdl, srecord, binutils) is
# skipped with a message, or fails the check when GCLKGAMMA_REQUIRE_ALL_TOOLS=1.
set -euo pipefail
cd "$(dirname "$0")/.."

tool="${1:-build/default/tools/gclkgamma/gclkgamma}"
[[ -x "$tool" ]] || { echo "firmware_check: $tool not built" >&2; exit 1; }
require=()
[[ "${GCLKGAMMA_REQUIRE_ALL_TOOLS:-0}" == 1 ]] && require=(--require-all)
exec /usr/bin/python3 tests/firmware/read_back.py "$tool" "${require[@]}"
