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
# Every test runs once: a test that fails is a fault to find, never retried.
ctest --output-on-failure --parallel "$("$here/tests/support/test_jobs.sh")" --timeout 300 "$@"
