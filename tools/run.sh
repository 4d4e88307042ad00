#!/usr/bin/env bash
# Installs what is missing, builds, and starts TVAX Mixer on a simulated card
# (the first program to ask starts tidewell-driverd with its default card).
set -euo pipefail
cd "$(dirname "$0")/.."
# The program this starts, and the targets it needs (itself and the driver it
# autostarts): only these are built.
program=tvax-mixer
targets=("$program" tidewell-driverd)
tools/install-deps.sh
build=${TW_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR=/tmp/tidewell-run-$(id -u)
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
fi
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display: $program runs offscreen; stop it with Ctrl+C." >&2
  export QT_QPA_PLATFORM=offscreen
fi
exec "$build/bin/$program"
