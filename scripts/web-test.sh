#!/usr/bin/env bash
# Builds the web page and runs its tests:
#  - the web preset: the WebAssembly module, the site in build/web/site, and
#    its test suite: the core's and the report's tests under node, the module's
#    tables against the Linux library on 4000 parameter sets, and its
#    downloads against the tool's files on 400 settings, its fields against
#    the tool's options (the Linux side, the tool included, is built natively
#    by the suite);
#  - Playwright in Debian's Chromium against the built site served locally:
#    tables shown and downloaded against the tool's output, the URL state,
#    warnings, the plot.
# Needs what scripts/deps.sh --all installs (emscripten, nodejs, npm,
# chromium); without emscripten or chromium the web tests are skipped and
# say so, and with GCLKGAMMA_REQUIRE_ALL_TOOLS=1 (as in CI) that fails.
set -euo pipefail
cd "$(dirname "$0")/.."

missing=()
for tool in em++ node npm; do
  command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
done
chromium="${GCLKGAMMA_CHROMIUM:-/usr/bin/chromium}"
[[ -x "$chromium" ]] || missing+=("$chromium")
if ((${#missing[@]})); then
  if [[ "${GCLKGAMMA_REQUIRE_ALL_TOOLS:-0}" == 1 ]]; then
    echo "${missing[*]} not found" >&2
    exit 1
  fi
  echo "${missing[*]} not found: web tests SKIPPED (scripts/deps.sh --all installs them)"
  exit 0
fi

cmake --workflow --preset web
# The site's size, and the figures of the tables, downloads and fields checks.
ls -l build/web/site
grep -E 'parameter sets|downloads equal|field texts' build/web/Testing/Temporary/LastTest.log || true

cd web
GCLKGAMMA_CHROMIUM="$chromium" npx --no-install playwright test
