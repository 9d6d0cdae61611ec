#!/usr/bin/env bash
# Builds and runs every test suite: the Linux build first, then the Windows
# DLL under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --workflow --preset default

# Then the 32-bit Windows DLL, cross-built and tested under Wine, when the
# cross tools are installed.
missing=()
for tool in i686-w64-mingw32-gcc-posix i686-w64-mingw32-g++-posix i686-w64-mingw32-objdump wine; do
  command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
done
# Wine's 32-bit loader (package wine32:i386) runs the 32-bit test programs.
[[ -x /usr/lib/wine/wine ]] || missing+=("/usr/lib/wine/wine")
if ((${#missing[@]})); then
  echo "Windows tests SKIPPED: ${missing[*]} not found (install g++-mingw-w64-i686," \
       "binutils-mingw-w64-i686, wine and wine32:i386 to run them)."
else
  cmake --workflow --preset win32
fi
