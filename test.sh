#!/usr/bin/env bash
# Builds Pelmora and runs the whole test suite: ./test.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/scripts/deps.sh"
"$here/scripts/build.sh"
cd "$here/build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 300 "$@"
