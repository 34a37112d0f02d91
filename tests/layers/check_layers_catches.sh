#!/usr/bin/env bash
# The layer check on sample trees, each with the faults its expected.txt
# lists: the check must fail on each with exactly those lines.
#
#   tests/layers/check_layers_catches.sh
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
failed=0
for sample in "$here"/samples/*/; do
  sample=${sample%/}
  out=$("$here/check_layers.sh" "$sample/platform" 2>&1)
  rc=$?
  if [ "$rc" -ne 1 ] || [ "$out" != "$(cat "$sample/expected.txt")" ]; then
    echo "$(basename "$sample"): status $rc, and what the check said differs from expected.txt:"
    diff <(echo "$out") "$sample/expected.txt"
    failed=1
  fi
done
[ "$failed" -eq 0 ] && echo "every sample's faults are found, and no others"
exit "$failed"
