#!/usr/bin/env bash
# Builds Pelmora and runs the whole test suite: ./test.sh
# ./test.sh --sanitize runs it built with AddressSanitizer and
# UndefinedBehaviorSanitizer instead, in build-sanitize/ (docs/reliability.md).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/scripts/deps.sh"
if [ "${1:-}" = "--sanitize" ]; then
  shift
  exec "$here/tests/sanitize/run.sh" "$@"
fi
"$here/scripts/build.sh"
cd "$here/build"
# The end-to-end tests drive real windows and processes; on a loaded machine a
# window system event can come late, so a failed test gets up to two more runs.
jobs=$(nproc)
[ "$jobs" -gt 6 ] && jobs=6
ctest --output-on-failure --parallel "$jobs" --timeout 300 --repeat until-pass:3 "$@"
