#!/usr/bin/env bash
# The first frame of every window the suite opens at start, beside a bare Qt
# window and Qt's own file dialog, side by side in one run, under a virtual
# display and a session bus of the script's own, in a folder of twelve files:
#
#   Open window (pelpick)       a bare window of its size (193 x 373), and
#                               QFileDialog::getOpenFileName
#                               and bench/plain_open_window.cpp, the same
#                               widgets made with plain Qt (the floor: the
#                               window's first frame at most 1.0x its copy's)
#   Save dialog (pelstore)      a bare window of its size (452 x 272), and
#                               QFileDialog::getSaveFileName
#                               and bench/plain_save_dialog.cpp, the same
#                               widgets made with plain Qt (the floor: the
#                               dialog's first frame at most 1.0x its copy's)
#   the editor's splash         a bare window showing the same picture
#   (pelhost)                   stretched over the same square (512 x 512):
#                               bench/bare_picture.cpp
#
# Each program is timed from its start until its window is mapped and until
# its first frame is drawn (bench/first_frame.py, the X DAMAGE extension), so
# that work moved past the map does not look like a gain.
#
#   bench/first_frames.sh [build-dir] [runs]     # default: build, 30 runs
#
# Needs Xvfb, /usr/bin/python3 with Xlib (apt-get install xvfb python3-xlib),
# a C++ compiler and pkg-config with Qt 6.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
runs=${2:-30}
py=/usr/bin/python3
for p in pelpick.exe pelstore.exe pelhost.exe; do
  [[ -x $build/medium/$p ]] || { echo "no $build/medium/$p: build it first" >&2; exit 1; }
done
command -v Xvfb >/dev/null || { echo "Xvfb is missing (apt-get install xvfb)" >&2; exit 1; }
"$py" -c 'import Xlib.ext.damage' 2>/dev/null || { echo "python3-xlib is missing (apt-get install python3-xlib)" >&2; exit 1; }

. "$here/common.sh"
bare=$(qt_program bare_window)
qt=$(qt_program qt_file_dialog)
picture=$(qt_program bare_picture)
plain=$(qt_program plain_save_dialog)
plain_open=$(qt_program plain_open_window)

letters_desk

json=$work/times.json
FIRST_FRAME_JSON=$json "$py" "$here/first_frame.py" "$runs" \
  "Open window" "$build/medium/pelpick.exe" \
  "bare window 193x373" "$bare 193 373" \
  "Qt open dialog" "$qt open" \
  "plain Qt Open window" "$plain_open" \
  "Save dialog" "$build/medium/pelstore.exe" \
  "bare window 452x272" "$bare 452 272" \
  "Qt save dialog" "$qt save" \
  "plain Qt Save dialog" "$plain" \
  "splash" "$build/medium/pelhost.exe" \
  "bare picture 512x512" "$picture $here/../resources/splash.bmp 512"

"$py" - "$json" <<'PY'
import json, sys
t = json.load(open(sys.argv[1]))
def ratio(a, b, what, goal):
    q = t[a][what] / t[b][what]
    shown = "first frame" if what == "frame" else "mapped"
    mark = "" if goal is None else f" (target <= {goal}) {'ok' if q <= goal else 'MISSED'}"
    print(f"{a} / {b}, {shown}: {q:.2f}{mark}")
# The goal is the floor: each dialog's first frame at most 1.0x a plain-Qt
# copy of its own widgets. The bare window and Qt's dialog are shown beside it.
for what in ("frame", "map"):
    floor = 1.0 if what == "frame" else None
    ratio("Open window", "plain Qt Open window", what, floor)
    ratio("Save dialog", "plain Qt Save dialog", what, floor)
    ratio("Open window", "bare window 193x373", what, None)
    ratio("plain Qt Open window", "bare window 193x373", what, None)
    ratio("Save dialog", "bare window 452x272", what, None)
    ratio("plain Qt Save dialog", "bare window 452x272", what, None)
    ratio("Open window", "Qt open dialog", what, None)
    ratio("Save dialog", "Qt save dialog", what, None)
    ratio("splash", "bare picture 512x512", what, 1.15 if what == "frame" else None)
PY
