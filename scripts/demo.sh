#!/usr/bin/env bash
# Builds Orbilan and runs its demo: the app signs in to the simulated service and analyses the demo account,
# in a window when there is a display, otherwise headless with screenshots in ./demo-shots.
# One line per stage; the packages' and the compiler's output go to log files, shown only when a stage fails.
set -euo pipefail
cd "$(dirname "$0")/.."

echo "demo: checking the packages it needs"
ORBILAN_RERUN="bash scripts/demo.sh${*:+ $*}" bash scripts/install-deps.sh

mkdir -p build
log=build/demo-build.log
fail() {
  echo "demo: $1 failed; the end of $log:" >&2
  tail -n 30 "$log" >&2
  exit 1
}
echo "demo: configuring the build"
cmake --preset dev >"$log" 2>&1 || fail "configuring"
echo "demo: building the app (a few minutes the first time; the output goes to $log)"
cmake --build --preset dev -j "$(nproc)" --target orbilan >>"$log" 2>&1 || fail "building"

app=build/dev/src/main/orbilan
if [ -n "${DISPLAY:-}" ]; then
  echo "demo: starting the app in a window"
  exec "$app" --demo "$@"
fi
mkdir -p demo-shots
echo "demo: no display; running the demo headless with screenshots in demo-shots/"
exec "$app" --demo --headless --shots demo-shots "$@"
