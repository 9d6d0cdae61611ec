#!/usr/bin/env bash
# Builds and runs every test suite: the Linux build first with the hosts in
# other languages against its library, then the same
# suite under AddressSanitizer and UBSan and under ThreadSanitizer, the host scenarios under valgrind,
# the fuzzer for a minute (GCLKGAMMA_FUZZ_SECONDS), and the 32-bit Windows
# DLL under Wine.  valgrind, clang 14 and the cross tools are optional on a
# developer's machine, and what is skipped is said plainly; with
# GCLKGAMMA_REQUIRE_ALL_TOOLS=1 (as in CI) a missing one fails.
set -euo pipefail
cd "$(dirname "$0")/.."

missing_tool() {
  if [[ "${GCLKGAMMA_REQUIRE_ALL_TOOLS:-0}" == 1 ]]; then
    echo "$1 not found" >&2
    exit 1
  fi
  echo "$1 not found: $2 SKIPPED"
}

cmake --workflow --preset default
# The standard curve's power against the platform's pow over every float
# gamma strictly between 1 and 5 and every inner code (4.8e9 pairs, about
# 70 s of processor time: some 35 s on 2 cores); 0 mismatches required.
scripts/verify-power
# The soak test's figures: call rate and resident memory.
grep -E '^(.* process calls|resident memory)' build/default/Testing/Temporary/LastTest.log || true

# The hosts in C#, Python, LuaJIT, Node.js and Free Pascal against the
# default build's shared library, and the code blocks of docs/bindings.md
# against them.
scripts/hosts-test.sh build/default

# The memory formats read back by Icarus Verilog, GHDL, SRecord and objcopy.
scripts/firmware_check.sh build/default/tools/gclkgamma/gclkgamma

# The Python module, built and installed into a fresh venv, and its tests;
# then the same with the module under AddressSanitizer and UBSan.
if /usr/bin/python3 -c "import pybind11, numpy, pytest, pandas, matplotlib" 2>/dev/null; then
  scripts/python-test.sh
  scripts/python-test.sh --sanitize
else
  missing_tool "Debian's python3-pybind11, python3-numpy, python3-pytest, python3-pandas or python3-matplotlib" "Python module tests"
fi

# The benchmarks are built and run briefly so that they cannot rot; their
# timings are reported, never checked.
cmake --workflow --preset bench
build/bench/bench/gclkgamma_bench --benchmark_min_time=0.01 --throughput_seconds=0.1
build/bench/bench/gclkgamma_float_env_bench --benchmark_min_time=0.01

# The release build, as it ships: it must compile cleanly at -O3 too.
cmake --preset release >/dev/null
cmake --build --preset release
# The sweep's rows per second on one and eight threads (16-bit grid),
# reported, never checked.
scripts/sweep_bench.sh build/release/tools/gclkgamma/gclkgamma

cmake --workflow --preset sanitize

# The suite under ThreadSanitizer: the thread-safe interface from eight
# threads at once must show no race.
cmake --workflow --preset tsan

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

# The 32-bit Windows DLL, cross-built and tested under Wine.
missing=()
for tool in i686-w64-mingw32-gcc-posix i686-w64-mingw32-g++-posix i686-w64-mingw32-objdump wine; do
  command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
done
# Wine's 32-bit loader (package wine32:i386) runs the 32-bit test programs.
[[ -x /usr/lib/wine/wine ]] || missing+=("/usr/lib/wine/wine")
if ((${#missing[@]})); then
  missing_tool "${missing[*]}" "Windows tests (install g++-mingw-w64-i686, binutils-mingw-w64-i686, wine and wine32:i386 to run them)"
else
  cmake --workflow --preset win32
  # The speed of the power and of a 16-bit table in the DLL's build under
  # Wine, reported, never checked (the suite ran a sample of the power's
  # check there).
  WINEDEBUG=-all WINEPREFIX="$PWD/build/win32/wine-prefix" WINEDLLOVERRIDES="mscoree,mshtml=" \
    wine build/win32/bin/verify_power.exe --speed
fi

# The web page: the core under node, the module against the Linux library,
# and the page in Debian's Chromium against the tool.
scripts/web-test.sh
# The same speeds as WebAssembly under node, when the web build ran.
if [[ -f build/web/tools/verify_power/verify_power.js ]]; then
  node --no-experimental-fetch build/web/tools/verify_power/verify_power.js --speed
fi

# The pinned-power tests as WebAssembly under node (emscripten's own pow
# counted against the pins, the curve giving the pinned powers), and the
# report compiled to WebAssembly against the native tool's bytes.
if command -v em++ >/dev/null && command -v node >/dev/null; then
  scripts/pow-pins-wasm.sh build/pow-pins-wasm
  # The report built with emscripten must print the native tool's bytes.
  scripts/report_wasm_check.sh build/default/tools/gclkgamma/gclkgamma
else
  missing_tool em++ "the pinned-power tests as WebAssembly (install emscripten and nodejs)"
fi
