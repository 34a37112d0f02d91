#!/usr/bin/env bash
# Configures and builds Pelmora into build/ (the programs land in build/medium/).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${PELMORA_BUILD_DIR:-$here/build}
generator=()
[ -f "$build/CMakeCache.txt" ] || generator=(-G Ninja)
cmake -S "$here" -B "$build" "${generator[@]}" "$@" >/dev/null
cmake --build "$build" --parallel "$(nproc)"
