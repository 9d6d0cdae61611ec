#!/usr/bin/env bash
# The report compiled to WebAssembly (emscripten, run under node) against the
# native tool: every format and the summary, for one and three channels, over
# a table of settings, must be the same bytes.
#   scripts/report_wasm_check.sh [path/to/gclkgamma]   (default: build/default)
# Needs em++ and node (Debian: emscripten, nodejs); says so and exits 0
# without them unless GCLKGAMMA_REQUIRE_ALL_TOOLS=1.
set -euo pipefail
cd "$(dirname "$0")/.."

tool="${1:-build/default/tools/gclkgamma/gclkgamma}"
[[ -x "$tool" ]] || { echo "report_wasm_check: $tool not built" >&2; exit 1; }
for program in em++ node; do
  if ! command -v "$program" >/dev/null; then
    if [[ "${GCLKGAMMA_REQUIRE_ALL_TOOLS:-0}" == 1 ]]; then echo "$program not found" >&2; exit 1; fi
    echo "$program not found: report_wasm_check SKIPPED"
    exit 0
  fi
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The fmt and nlohmann headers alone, so that no other system header reaches
# emscripten's sysroot.
mkdir -p "$work/include"
cp -r /usr/include/fmt /usr/include/nlohmann "$work/include/"
export NODE_PATH=/usr/share/nodejs
em++ -std=c++20 -O2 -ffp-contract=off -Wall -Wextra -Wpedantic -Werror \
  -DFMT_HEADER_ONLY -DGCLKGAMMA_STATIC -Isrc -Iinclude -isystem "$work/include" \
  src/pipeline/*.cpp src/shell/format_names.cpp src/shell/formats.cpp src/shell/memory_formats.cpp src/shell/run.cpp src/shell/summary.cpp \
  src/shell/table_figures.cpp tests/tool/wasm/report_main.cpp \
  -sNODERAWFS=1 -o "$work/report_main.js"

# Every format once per run of the module, the memory formats at both word
# widths and (ihex, bin) both byte orders.
formats=(table csv json c values mem mem:32 coe coe:32 mif mif:32 ihex ihex:32:big ihex:16:big
         bin bin:32 bin:16:big bin:32:big vhdl vhdl:32)
list="$(IFS=,; echo "${formats[*]}")"
compared=0
failed=0
for timing in "130 60 960" "100 30 100" "2049 60 60" "1024 60 3840" "11 60 60" "256 60 960" \
              "2048 60 3840" "130 -60 960"; do
  read -r gclk frame refresh <<<"$timing"
  for gammas in "2.2" "2.2 2.4 2.6" "2.8" "1.3 4.9 3" "1.0001" "6"; do
    # shellcheck disable=SC2086
    node --no-experimental-fetch "$work/report_main.js" "$work/wasm.out" "$gclk" "$frame" \
      "$refresh" "$list" $gammas
    job=(--gclk "$gclk" --frame-fre "$frame" --refresh-fre "$refresh" --gamma "${gammas// /,}" --force)
    {
      for spec in "${formats[@]}"; do
        IFS=: read -r format bits endian <<<"$spec"
        options=(--format "$format")
        [[ -n "$bits" ]] && options+=(--word-bits "$bits")
        [[ -n "$endian" ]] && options+=(--endian "$endian")
        if ! "$tool" "${job[@]}" "${options[@]}" 2>/dev/null; then
          "$tool" "${job[@]}" "${options[@]}" 2>&1 >/dev/null | tail -n 1 |
            sed 's/^gclkgamma: //' | tr -d '\n' || true
        fi
        echo "--- end of $spec"
      done
      "$tool" "${job[@]}" --summary 2>/dev/null
    } >"$work/native.out"
    compared=$((compared + ${#formats[@]} + 1))
    if ! cmp -s "$work/wasm.out" "$work/native.out"; then
      failed=$((failed + 1))
      echo "report_wasm_check: differs: $timing, gamma $gammas" >&2
      cmp "$work/native.out" "$work/wasm.out" >&2 || true
      diff --text "$work/native.out" "$work/wasm.out" | head -n 5 | cut -c 1-160 >&2 || true
    fi
  done
done
echo "report_wasm_check: $compared outputs compared (${#formats[@]} formats and the summary, 48 runs), $failed runs differ"
[[ $failed -eq 0 ]]
