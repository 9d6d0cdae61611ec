#!/usr/bin/env bash
# Installs the Debian packages the build needs (run as root).
#   scripts/deps.sh        what the library, the tool and the tests need
#   scripts/deps.sh --all  also everything the remaining test suites need
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libcli11-dev libfmt-dev nlohmann-json3-dev
  libmpfr-dev  # scripts/pow-boundaries, which generates the pinned powers
  librsvg2-bin libxml2-utils
  groff-base  # the tool manual page's format test
)
if [[ "${1:-}" == "--all" ]]; then
  # The 32-bit Windows build: the MinGW-w64 cross compilers and binutils, and
  # Wine, whose 32-bit part comes from the i386 architecture.
  packages+=(g++-mingw-w64-i686 binutils-mingw-w64-i686 wine wine32:i386)
  # The fuzzer (clang 14 with its sanitizer runtimes, llvm-symbolizer for
  # readable reports) and memcheck.
  packages+=(clang-14 libclang-rt-14-dev llvm-14 valgrind)
  # The Python module (pybind11, built by setuptools through CMake, installed
  # into a venv without a package index) and its tests; pandas and matplotlib
  # are the module's optional dependencies.
  packages+=(python3-dev python3-venv python3-setuptools python3-pip pybind11-dev python3-pybind11
             python3-wheel python3-pytest python3-numpy python3-matplotlib python3-pandas)
  # The web page: emscripten for the WebAssembly module, node and npm for
  # the bundle and the browser tests, Debian's Chromium for Playwright (which
  # never downloads a browser of its own here).  A machine that already has
  # its own Node.js and npm keeps them: Debian's npm conflicts with them.
  packages+=(emscripten chromium)
  # The hosts in other languages (scripts/hosts-test.sh): C# on Mono, LuaJIT,
  # and the Free Pascal compiler with its run-time library (not the whole
  # "fpc" set with its IDE and every unit); Python's ctypes needs nothing
  # more, and node and npm come below.
  packages+=(mono-mcs mono-runtime luajit fp-compiler)
  # The consumers of the memory formats: Icarus Verilog ($readmemh), GHDL
  # (the VHDL package), SRecord (srec_cat reads MIF and Intel HEX) and
  # binutils (objcopy reads Intel HEX).
  packages+=(iverilog ghdl srecord binutils)
  command -v node >/dev/null || packages+=(nodejs)
  command -v npm >/dev/null || packages+=(npm)
fi

export DEBIAN_FRONTEND=noninteractive
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  if [[ " ${missing[*]} " == *":i386 "* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
  fi
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
