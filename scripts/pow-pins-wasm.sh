#!/usr/bin/env bash
# pow-pins-wasm.sh [BUILD_DIR]
#
# The pinned-power tests (tests/pow_pins_test.cpp) as WebAssembly: built with
# Debian's emscripten against the standard curve and GoogleTest from Debian's
# sources, and run under node.  They count how often emscripten's own pow
# agrees with the pins and check that the curve gives the pinned powers.
# BUILD_DIR defaults to build/pow-pins-wasm in the checkout.
#
# Needs em++ (package emscripten) and node; GoogleTest's sources come from
# the package googletest.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${1:-$root/build/pow-pins-wasm}"
gtest_dir="${GCLKGAMMA_GOOGLETEST_SOURCE_DIR:-/usr/src/googletest}/googletest"

for tool in em++ node; do
  if ! command -v "$tool" >/dev/null; then
    echo "pow-pins-wasm: $tool is missing (install emscripten and nodejs)" >&2
    exit 2
  fi
done
if [[ ! -f "$gtest_dir/src/gtest-all.cc" ]]; then
  echo "pow-pins-wasm: GoogleTest sources not found in $gtest_dir (install googletest)" >&2
  exit 2
fi

# Emscripten's optimizer, run by the linker at -O1 and above, needs Debian's
# acorn from here.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
mkdir -p "$build_dir"

# The library's floating-point flags: no contraction into FMA, no fast-math.
flags=(-std=c++20 -O2 -ffp-contract=off -fno-fast-math)
warnings=(-Wall -Wextra -Wpedantic -Werror)

gtest_obj="$build_dir/gtest-all.o"
if [[ ! -f "$gtest_obj" ]]; then
  em++ "${flags[@]}" -I"$gtest_dir/include" -I"$gtest_dir" -c "$gtest_dir/src/gtest-all.cc" \
    -o "$gtest_obj.new"
  em++ "${flags[@]}" -I"$gtest_dir/include" -c "$gtest_dir/src/gtest_main.cc" \
    -o "$build_dir/gtest_main.o"
  mv "$gtest_obj.new" "$gtest_obj"
fi

em++ "${flags[@]}" "${warnings[@]}" -I"$gtest_dir/include" -I"$root/src" \
  "$root/tests/pow_pins_test.cpp" "$root/src/pipeline/standard_curve.cpp" \
  "$root/src/pipeline/exact_power.cpp" \
  "$gtest_obj" "$build_dir/gtest_main.o" -o "$build_dir/pow_pins_test.js"

# node's built-in fetch cannot read the .wasm file beside the script.
node --no-experimental-fetch "$build_dir/pow_pins_test.js"
