#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test; fails too when the
# tests leave anything in the temporary folder.
# TW_BUILD_DIR picks the build folder; TW_SANITIZE=ON builds with ASan and UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
build=${TW_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTW_SANITIZE="${TW_SANITIZE:-OFF}" >/dev/null
cmake --build "$build" -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
TMPDIR=$scratch ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --timeout 300
left=$(ls -A "$scratch")
if [ -n "$left" ]; then
  echo "The tests left these in the temporary folder:" >&2
  printf '  %s\n' $left >&2
  exit 1
fi
