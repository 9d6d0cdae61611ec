#!/usr/bin/env bash
# Builds and runs every test suite: the Linux build first.
set -euo pipefail
cd "$(dirname "$0")/.."

# The benchmarks are built and run briefly so that they cannot rot; their
# timings are reported, never checked.
cmake --workflow --preset bench
build/bench/bench/gclkgamma_bench --benchmark_min_time=0.01

cmake --workflow --preset default
