#!/usr/bin/env bash
# Builds Orbilan and runs its demo: the app signs in to the simulated service and analyses the demo account,
# in a window when there is a display, otherwise headless with screenshots in ./demo-shots.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$(nproc)"
app=build/dev/src/main/orbilan
if [ -x "$app" ]; then
  if [ -n "${DISPLAY:-}" ]; then
    exec "$app" --demo "$@"
  fi
  mkdir -p demo-shots
  exec "$app" --demo --headless --shots demo-shots "$@"
fi
sim=build/dev/sim/orbilan-sim
if [ -x "$sim" ]; then
  echo "demo: the app itself is not built yet; running what exists: the service simulator with the demo scenario"
  echo "demo: (Ctrl-C to stop)"
  exec "$sim" --port 8765 --scenario resources/scenarios/demo.json "$@"
fi
echo "demo: the app is not built yet; running what exists: the host engine's benchmarks"
exec build/dev/bench/async/bench_async
