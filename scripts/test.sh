#!/usr/bin/env bash
# Builds and runs every test suite: the Linux build first.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --workflow --preset default
