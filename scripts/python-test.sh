#!/usr/bin/env bash
# Builds the Python module, installs it into a fresh venv (build/python-venv)
# the way the README says, and runs its tests against the command-line tool of
# build/default.  Exits non-zero when the build, the install or a test fails,
# and when no test ran.
#   scripts/python-test.sh [pytest arguments...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
python=/usr/bin/python3   # Debian's, with its numpy, pytest, pandas and matplotlib
venv="$root/build/python-venv"
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-8}"

# The tool whose --format json the tables are compared with.
tool="$root/build/default/tools/gclkgamma/gclkgamma"
if [[ ! -f build/default/CMakeCache.txt ]]; then
  cmake --preset default
fi
cmake --build --preset default --target gclkgamma_tool -j "$jobs"

echo "== Python module: fresh venv $venv"
rm -rf "$venv"
"$python" -m venv --system-site-packages "$venv"
GCLKGAMMA_WERROR=ON CMAKE_BUILD_PARALLEL_LEVEL="$jobs" \
  "$venv/bin/pip" install --no-build-isolation --no-index --quiet "$root/python"

# The optional dependencies the tests exercise must be there: a missing one
# would otherwise only skip tests.
"$venv/bin/python" -c "import gclkgamma, numpy, pandas, matplotlib, pytest"

# Run outside the source tree, so that `import gclkgamma` finds the installed
# package and not python/gclkgamma.
report="$root/build/python-tests.xml"
cd "$root/build"
GCLKGAMMA_TOOL="$tool" "$venv/bin/python" -m pytest "$root/python/tests" -p no:cacheprovider \
  -q -rs --junitxml="$report" "$@"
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
