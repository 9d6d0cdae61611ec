#!/usr/bin/env bash
# Runs the hosts in other languages against a Linux build's shared library:
# C# (Mono), Python ctypes, LuaJIT, Node.js (koffi) and Free Pascal.  Each
# runs the rows of tests/hosts/cases.txt through both interfaces and writes a
# canonical text, which must equal the text of tests/hosts/reference.c, a C
# host of the same library; process()'s trace on standard output must equal
# the reference's too.  First, the code blocks of docs/bindings.md must
# equal the host sources they show.
#
#   scripts/hosts-test.sh [BUILD_DIR]     (default build/default, already built)
#
# Needs what scripts/deps.sh --all installs (mono-mcs, mono-runtime, luajit,
# fpc, nodejs, npm); koffi comes from the committed lockfile by npm ci.  A
# missing tool skips its host and says so; with GCLKGAMMA_REQUIRE_ALL_TOOLS=1
# (as in CI) it fails.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$(cd "${1:-build/default}" && pwd)
hosts=tests/hosts
out=$build/hosts
mkdir -p "$out"

missing_tool() {
  if [[ "${GCLKGAMMA_REQUIRE_ALL_TOOLS:-0}" == 1 ]]; then
    echo "$1 not found" >&2
    exit 1
  fi
  echo "$1 not found: $2 SKIPPED"
}

/usr/bin/python3 "$hosts/doc_blocks.py" "$root"

export LD_LIBRARY_PATH="$build/src${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
"$build/tests/hosts_reference" "$hosts/cases.txt" "$out/reference.txt" >"$out/reference.trace"

failed=()
# check NAME COMMAND...: runs the host, its text to $out/NAME.txt and its
# standard output to $out/NAME.trace, and compares both with the reference.
check() {
  local name=$1
  shift
  local status=0
  rm -f "$out/$name.txt"
  "$@" "$hosts/cases.txt" "$out/$name.txt" >"$out/$name.trace" || status=$?
  if ((status != 0)); then
    echo "$name host: FAILED (exit status $status)"
    failed+=("$name")
  elif ! cmp -s "$out/reference.txt" "$out/$name.txt"; then
    echo "$name host: FAILED, its text differs from the C host's:"
    diff "$out/reference.txt" "$out/$name.txt" | head -n 6 | cut -c 1-160
    failed+=("$name")
  elif ! cmp -s "$out/reference.trace" "$out/$name.trace"; then
    echo "$name host: FAILED, process() printed another trace than in the C host"
    failed+=("$name")
  else
    echo "$name host: same text and trace as the C host"
  fi
}

if command -v mcs >/dev/null && command -v mono >/dev/null; then
  mcs -warnaserror -out:"$out/Host.exe" "$hosts/Host.cs"
  check csharp mono "$out/Host.exe"
else
  missing_tool "mcs or mono" "the C# host (install mono-mcs and mono-runtime)"
fi

check python /usr/bin/python3 "$hosts/host.py"

if command -v luajit >/dev/null; then
  check luajit luajit "$hosts/host.lua"
else
  missing_tool luajit "the LuaJIT host (install luajit)"
fi

if command -v node >/dev/null && command -v npm >/dev/null; then
  # koffi from the lockfile, again only when the lockfile changed.
  stamp=$out/npm-ci.stamp
  if [[ ! -e "$stamp" || "$hosts/node/package-lock.json" -nt "$stamp" || ! -d "$hosts/node/node_modules/koffi" ]]; then
    (cd "$hosts/node" && npm ci --no-audit --no-fund --loglevel=error)
    touch "$stamp"
  fi
  check node node "$hosts/node/host.js"
else
  missing_tool "node or npm" "the Node.js host (install nodejs and npm)"
fi

if command -v fpc >/dev/null; then
  mkdir -p "$out/pascal"
  fpc -Sew -vw -FE"$out/pascal" -FU"$out/pascal" -Fl"$build/src" "$hosts/host.pas" >"$out/pascal/build.log" ||
    { cat "$out/pascal/build.log"; exit 1; }
  check pascal "$out/pascal/host"
else
  missing_tool fpc "the Free Pascal host (install fp-compiler)"
fi

if ((${#failed[@]})); then
  echo "hosts failed: ${failed[*]}" >&2
  exit 1
fi
