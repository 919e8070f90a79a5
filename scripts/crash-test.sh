#!/usr/bin/env bash
# Kills a process saving a large list at random moments, many times (CI runs a dozen), and checks every time that
# the file is the old or the new list, whole, and that the next start leaves no temporary file.
# Usage: scripts/crash-test.sh [TRIALS]   (default: 250)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$(nproc)" --target crash_save_tests crash_saver
ORBILAN_CRASH_TRIALS="${1:-250}" build/dev/tests/integration/storage/crash_save_tests
