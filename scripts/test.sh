#!/usr/bin/env bash
# Builds Orbilan (development configuration) and runs the whole test suite with CTest.
# Usage: scripts/test.sh [dev|asan|tsan]   (default: dev)
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-dev}"
ORBILAN_RERUN="bash scripts/test.sh${*:+ $*}" bash scripts/install-deps.sh
jobs="$(nproc)"
werror=OFF
# Unity files (ORBILAN_UNITY=ON) build from scratch faster, but a clash of file-local names between neighbours
# shows up only there; CI builds as developers do until a check catches such clashes before they land.
unity="${ORBILAN_UNITY:-OFF}"
if [ "${CI:-}" = "true" ]; then werror=ON; fi
cmake --preset "$preset" -DORBILAN_WERROR="$werror" -DCMAKE_UNITY_BUILD="$unity" >/dev/null
cmake --build --preset "$preset" -j "$jobs"
ctest --preset "$preset" -j "$jobs"
