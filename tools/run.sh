#!/usr/bin/env bash
# Installs what is missing, builds, starts the simulated driver with its
# default card and shows the cards.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
build=${TW_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)"
runtime=${XDG_RUNTIME_DIR:-/tmp/tidewell-run-$(id -u)}
mkdir -p "$runtime" && chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime
"$build/bin/tidewell-ctl" cards
