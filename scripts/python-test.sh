#!/usr/bin/env bash
# Builds the Python module, installs it into a fresh venv (build/python-venv)
# the way the README says, and runs its tests against the command-line tool of
# build/default.  Exits non-zero when the build, the install or a test fails,
# and when no test ran.
#   scripts/python-test.sh [--sanitize] [pytest arguments...]
# --sanitize: the module built with AddressSanitizer and UBSan (any finding
# aborts), installed into build/python-sanitize-venv, the tests run with the
# sanitizer runtimes preloaded into the interpreter.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
python=/usr/bin/python3   # Debian's, with its numpy, pytest, pandas and matplotlib
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-8}"

sanitize=0
if [[ "${1:-}" == "--sanitize" ]]; then
  sanitize=1
  shift
fi

# The tool whose --format json the tables are compared with.
tool="$root/build/default/tools/gclkgamma/gclkgamma"
if [[ ! -f build/default/CMakeCache.txt ]]; then
  cmake --preset default
fi
cmake --build --preset default --target gclkgamma_tool -j "$jobs"

cmake_args=""
run_env=()
venv="$root/build/python-venv"
if ((sanitize)); then
  venv="$root/build/python-sanitize-venv"
  flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
  cmake_args="-DCMAKE_BUILD_TYPE=RelWithDebInfo '-DCMAKE_CXX_FLAGS=$flags' '-DCMAKE_C_FLAGS=$flags'"
  cmake_args+=" -DCMAKE_MODULE_LINKER_FLAGS=-fsanitize=address,undefined"
  # The interpreter is not built with the sanitizers: their runtimes must be
  # loaded first, and Python's own allocations at exit are not leaks to report.
  run_env=(env "LD_PRELOAD=$(g++ -print-file-name=libasan.so) $(g++ -print-file-name=libubsan.so)"
           ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1)
fi

echo "== Python module: fresh venv $venv"
rm -rf "$venv" "$root/python/build" "$root"/python/*.egg-info
"$python" -m venv --system-site-packages "$venv"
GCLKGAMMA_WERROR=ON CMAKE_BUILD_PARALLEL_LEVEL="$jobs" GCLKGAMMA_CMAKE_ARGS="$cmake_args" \
  "$venv/bin/pip" install --no-build-isolation --no-index --quiet "$root/python"
# setuptools builds inside the source tree; leave nothing behind there.
rm -rf "$root/python/build" "$root"/python/*.egg-info

# The optional dependencies the tests exercise must be there: a missing one
# would otherwise only skip tests.
"${run_env[@]}" "$venv/bin/python" -c "import gclkgamma, numpy, pandas, matplotlib, pytest"

# Run outside the source tree, so that `import gclkgamma` finds the installed
# package and not python/gclkgamma.
report="$root/build/python-tests.xml"
cd "$root/build"
GCLKGAMMA_TOOL="$tool" "${run_env[@]}" "$venv/bin/python" -m pytest "$root/python/tests" \
  -p no:cacheprovider -q -rs --junitxml="$report" "$@"
"$venv/bin/python" - "$report" <<'PY'
import sys
import xml.etree.ElementTree as ET
suite = ET.parse(sys.argv[1]).getroot()
suite = suite if suite.tag == "testsuite" else suite.find("testsuite")
tests, skipped = int(suite.get("tests")), int(suite.get("skipped"))
if tests - skipped <= 0:
    sys.exit("python tests: no test ran")
print(f"python tests: {tests - skipped} ran, {skipped} skipped")
PY
