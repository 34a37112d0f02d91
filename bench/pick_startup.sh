#!/usr/bin/env bash
# pelpick's start-up: from the start of the process until its window "Open" is
# shown, against a bare Qt Widgets program that shows one empty window of the
# same size (bench/bare_window.cpp) and a plain Qt copy of the window's own
# widgets (bench/plain_open_window.cpp), side by side in the same run, under a
# virtual display of the script's own. The goal is the floor: pelpick's first
# frame at most 1.0x the plain copy's; the bare window is shown beside it.
#
# Both are timed until the window is mapped and until its first frame is drawn
# (bench/first_frame.py: a watcher of the root window's substructure events
# and of each new window's X DAMAGE, python3-xlib), started, watched and ended
# the same way, alternately, so that a drift of the machine touches both.
#
#   bench/pick_startup.sh [build-dir] [runs]     # default: build, 40 runs each
#
# Needs Xvfb, python3 with Xlib (apt-get install xvfb python3-xlib), a C++
# compiler and pkg-config with Qt 6 (the bare program is built here, beside the
# build's own benchmarks).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
runs=${2:-40}
py=/usr/bin/python3
[[ -x $build/medium/pelpick.exe ]] || { echo "no $build/medium/pelpick.exe: build it first" >&2; exit 1; }
command -v Xvfb >/dev/null || { echo "Xvfb is missing (apt-get install xvfb)" >&2; exit 1; }
"$py" -c 'import Xlib.ext.damage' 2>/dev/null || { echo "python3-xlib is missing (apt-get install python3-xlib)" >&2; exit 1; }

. "$here/common.sh"
bare=$(qt_program bare_window)
plain=$(qt_program plain_open_window)

# pelpick's lists show the folder it starts in: a few files, as a user's would.
letters_desk

json=$work/times.json
FIRST_FRAME_JSON=$json "$py" "$here/first_frame.py" "$runs" \
  "pelpick" "$build/medium/pelpick.exe" "bare window" "$bare 193 373" "plain Qt Open window" "$plain"
"$py" - "$json" "$runs" <<'PY'
import json, sys
t = json.load(open(sys.argv[1]))
for what, shown in (("frame", "first frame"), ("map", "window shown")):
    ours, oq = t["pelpick"][what], t["pelpick"][what + "_q"]
    line = f"pelpick {shown}: median {ours:.1f} ms (quartiles {oq[0]:.1f}-{oq[1]:.1f})"
    for base, goal in (("plain Qt Open window", 1.0 if what == "frame" else None), ("bare window", None)):
        b, bq = t[base][what], t[base][what + "_q"]
        mark = " (no target)" if goal is None else f" (target <= {goal}) {'ok' if ours / b <= goal else 'MISSED'}"
        line += f"; {base}: median {b:.1f} ms (quartiles {bq[0]:.1f}-{bq[1]:.1f}), ratio {ours / b:.2f}{mark}"
    print(line + f"  [{sys.argv[2]} runs each]")
PY
