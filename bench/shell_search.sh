#!/usr/bin/env bash
# The program search of a command line against the line's length
# (bench/shell_search_bench.cpp): the time for the longest line of each kind
# against the time for the shortest, which stays flat once the line is longer
# than the search looks (target: at most 2 times; a search that grew with the
# line would take 256 and 16 times as long, one that grew with its square far
# more).
#
#   bench/shell_search.sh [build-dir]      # default: build
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
bench=$build/bench/shell_search_bench
[[ -x $bench ]] || { echo "no $bench: build it first" >&2; exit 1; }

"$bench" --benchmark_format=csv 2>/dev/null | awk -F, '
  /^"BM_/ {
    gsub(/"/, "", $1)
    split($1, part, "/")
    kind = part[1]; bytes = part[2] + 0
    if (!(kind in shortest) || bytes < shortest[kind]) { shortest[kind] = bytes; first[kind] = $3 }
    if (!(kind in longest) || bytes > longest[kind]) { longest[kind] = bytes; last[kind] = $3 }
  }
  END {
    missed = 0
    n = split("BM_FindOverBlanks BM_FindStartIniPath", kinds, " ")
    for (i = 1; i <= n; i++) {
      k = kinds[i]
      if (!(k in first)) { print k ": no figures"; missed = 1; continue }
      r = last[k] / first[k]
      ok = r <= 2 ? "ok" : "MISSED"
      if (r > 2) missed = 1
      printf "%s: %.1f ms at %d KB, %.1f ms at %d KB: ratio %.2f (target <= 2) %s\n",
        k, first[k], shortest[k] / 1024, last[k], longest[k] / 1024, r, ok
    }
    exit missed
  }'
