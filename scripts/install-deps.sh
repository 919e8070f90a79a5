#!/usr/bin/env bash
# Installs the Debian packages Orbilan needs to build, test and run its demo.
# Idempotent: does nothing when everything is already there. apt's own output goes to a log file and is shown
# only when the installation fails.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git lld python3
  libcurl4-openssl-dev curl
  nlohmann-json3-dev libsimdjson-dev libabsl-dev
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev
  libcpp-httplib-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  fonts-dejavu-core
  xvfb xauth
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  # sudo asks for a password on the terminal, not on standard error, so its prompt still shows below.
  if ! command -v sudo >/dev/null 2>&1 || ! sudo -v 2>/dev/null; then
    # No sudo for this user: su asks for root's password, then the same command finds everything in place.
    {
      echo "install-deps: ${#missing[@]} packages are missing, and installing them needs root (this user has no sudo)."
      echo "Install them with root's password:"
      echo "  su -c \"apt-get update && apt-get install -y ${missing[*]}\""
      echo "then run the same command again: ${ORBILAN_RERUN:-bash scripts/install-deps.sh}"
    } >&2
    exit 1
  fi
  SUDO="sudo"
fi

log="$(mktemp -t orbilan-install-XXXXXX.log)"
echo "install-deps: installing ${#missing[@]} packages (${missing[*]}); apt's output goes to $log"
export DEBIAN_FRONTEND=noninteractive
if ! { $SUDO apt-get update -qq && $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
  echo "install-deps: the installation failed; the end of $log:" >&2
  tail -n 20 "$log" >&2
  exit 1
fi
rm -f "$log"
echo "install-deps: done"
