#!/usr/bin/env bash
# Every benchmark of the project, one after the other, on one build: each
# prints its figures beside the baseline it was measured against in the same
# run, the ratio and the target.
#
#   bench/host.sh           the editor host: a client process, a 10 MB reply,
#                           opening a file by a poke, memory with ten windows
#   bench/link_client.sh    the link's client process against busctl
#   bench/save.sh           save.exe against busctl (skipped when absent)
#   bench/pick_startup.sh   pelpick until its window shows, against a bare
#                           Qt Widgets window
#   bench/host_soak.sh      the editor's memory over 1200 windows, against a
#                           bare Qt program, and the link's over 20,000 calls
#   bench/first_frames.sh   the first frame of the Open window, the Save dialog
#                           and the splash, against bare Qt and Qt's dialog
#   bench/handoff_frames.sh blank page and pelmora FILE until the running
#                           editor's new window has its first frame, beside
#                           FeatherPad and Mousepad where they are installed
#   bench/folders.sh        the Open window and the Save dialog in folders of
#                           up to 100,000 names, against Qt's dialog
#   bench/tilde_poke.sh     a poke of an 8.3 path in 10,000 names
#   bench/shell_search.sh   the program search over command lines of 4 KB to
#                           1 MB, against the shortest
#   bench/print.sh          print.exe of 32 KB against lp of the same text; a
#                           20 MB word up to the question before its pages
#
#   bench/run.sh [build-dir]          # default: build
#
# The machine is printed first, so that a run can be written down with it
# (docs/performance.md). A benchmark that fails is reported and the others
# still run; the exit status is 1 when one failed.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd) || exit 1

echo "== the machine"
echo "date: $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "cpu: $(awk -F': ' '/model name/ {print $2; exit}' /proc/cpuinfo), $(nproc) cores given to this run"
echo "system: $(. /etc/os-release 2>/dev/null && echo "$PRETTY_NAME"), kernel $(uname -r)"
echo "qt: $(pkg-config --modversion Qt6Core 2>/dev/null || echo unknown)"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"

failed=()
for bench in host link_client save pick_startup host_soak first_frames handoff_frames folders tilde_poke shell_search print; do
  script=$here/$bench.sh
  if [[ ! -x $script ]]; then
    echo
    echo "== $bench: no bench/$bench.sh here, passed over"
    continue
  fi
  echo
  echo "== $bench"
  # The link client's script gives ratios without its target, which is the
  # project's usual one (docs/link.md): it is added here.
  if ! "$script" "$build" | awk '/ratio/ && !/target/ {print $0 " (target <= 1.5)"; next} {print}'; then
    failed+=("$bench")
    echo "!! bench/$bench.sh failed"
  fi
done

echo
if ((${#failed[@]})); then
  echo "failed: ${failed[*]}"
  exit 1
fi
echo "every benchmark ran"
