#!/usr/bin/env bash
# Builds Orbilan (development configuration) and runs the whole test suite with CTest.
# Usage: scripts/test.sh [dev|asan|tsan]   (default: dev)
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-dev}"
ORBILAN_RERUN="bash scripts/test.sh${*:+ $*}" bash scripts/install-deps.sh
jobs="$(nproc)"
werror=OFF
unity=OFF
# CI builds from scratch, where unity files pay; a developer's small changes rebuild less without them.
if [ "${CI:-}" = "true" ]; then werror=ON; unity=ON; fi
cmake --preset "$preset" -DORBILAN_WERROR="$werror" -DCMAKE_UNITY_BUILD="$unity" >/dev/null
cmake --build --preset "$preset" -j "$jobs"
ctest --preset "$preset" -j "$jobs"
