#!/usr/bin/env bash
# Hand-offs: a small program asks a running editor for a further window, and
# the time runs from the small program's start until the editor's new window
# has its first frame (bench/first_frame.py --owner=PID), side by side in one
# run, under a virtual display and a session bus of the script's own:
#
#   blank page                 `blank page.exe` asks the running pelhost for
#                              an untitled window
#   pelmora FILE               `pelmora letter1.txt` asks it for a window of
#                              a file
#   featherpad --win [FILE]    the same asked of a running FeatherPad
#   mousepad -o window [FILE]  the same asked of a running Mousepad
#
# The editors beside ours are timed where they are installed (scripts/deps.sh
# --bench installs them); each new window is closed again after its first
# frame, so that every run asks for a window as the first did.
#
#   bench/handoff_frames.sh [build-dir] [runs]     # default: build, 30 runs
#
# Needs Xvfb, xdotool and /usr/bin/python3 with Xlib.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
runs=${2:-30}
py=/usr/bin/python3
for p in medium/pelhost.exe "medium/blank page.exe" bin/pelmora; do
  [[ -x $build/$p ]] || { echo "no $build/$p: build it first" >&2; exit 1; }
done
command -v Xvfb >/dev/null || { echo "Xvfb is missing (apt-get install xvfb)" >&2; exit 1; }
command -v xdotool >/dev/null || { echo "xdotool is missing (apt-get install xdotool)" >&2; exit 1; }
"$py" -c 'import Xlib.ext.damage' 2>/dev/null || { echo "python3-xlib is missing (apt-get install python3-xlib)" >&2; exit 1; }

. "$here/common.sh"
letters_desk

# started PID: until PID has a window mapped (30 s at most).
started() { xdotool search --sync --onlyvisible --pid "$1" >/dev/null; }

"$build/medium/pelhost.exe" 2>/dev/null &
editor=$!
pids+=("$editor")
wait_for_name org.pelmora.dde.Pelhost
# The splash passes and opens the first window, which stays open.
timeout 30 xdotool search --sync --onlyvisible --name '^--UNTITLED--$' >/dev/null
file=$work/docs/letter1.txt
set -- "blank page" "--owner=$editor '$build/medium/blank page.exe'" \
  "pelmora FILE" "--owner=$editor $build/bin/pelmora $file"
others=()
if command -v featherpad >/dev/null; then
  featherpad 2>/dev/null &
  pids+=("$!")
  timeout 30 bash -c "$(declare -f started); started $!"
  set -- "$@" "featherpad --win" "--owner=$! featherpad --win" "featherpad --win FILE" "--owner=$! featherpad --win $file"
else
  others+=("FeatherPad (apt-get install featherpad)")
fi
if command -v mousepad >/dev/null; then
  mousepad 2>/dev/null &
  pids+=("$!")
  timeout 30 bash -c "$(declare -f started); started $!"
  set -- "$@" "mousepad -o window" "--owner=$! mousepad -o window" "mousepad -o window FILE" "--owner=$! mousepad -o window $file"
else
  others+=("Mousepad (apt-get install mousepad)")
fi
((${#others[@]} == 0)) || echo "not installed, so not timed: ${others[*]}"

json=$work/times.json
FIRST_FRAME_JSON=$json "$py" "$here/first_frame.py" "$runs" "$@"
"$py" - "$json" <<'PY'
import json, sys
t = json.load(open(sys.argv[1]))
for ours in ("blank page", "pelmora FILE"):
    for other in ("featherpad --win", "mousepad -o window"):
        theirs = other + (" FILE" if ours.endswith("FILE") else "")
        if theirs in t:
            print(f"{ours} / {theirs}, first frame: ratio {t[ours]['frame'] / t[theirs]['frame']:.2f} (no target)")
PY
