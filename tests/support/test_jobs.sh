#!/usr/bin/env bash
# How many tests ./test.sh runs at once: tests/support/test_jobs.sh [MiB]
#
# The end-to-end tests spend most of their time waiting (for a window, a
# program they started, the editor's timers), so the count follows memory, not
# cores: sixteen at most, fewer when the memory available would not give each
# test MiB (256 unless given; the sanitized build needs more), and never fewer
# than two.
set -euo pipefail
per_test_mib=${1:-256}
available_kib=$(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo)
jobs=$((available_kib / (per_test_mib * 1024)))
((jobs > 16)) && jobs=16
((jobs < 2)) && jobs=2
echo "$jobs"
