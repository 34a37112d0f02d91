#!/usr/bin/env bash
# The first frames of the Open window and the Save dialog of two builds side
# by side in one run (taking turns, as bench/first_frames.sh times them),
# beside the bare windows of their sizes: how much a change moves them.
#
#   bench/first_frames_ab.sh BEFORE-BUILD AFTER-BUILD [runs]   # default 300 runs
#
# The machine's own drift between runs of bench/first_frames.sh is a
# millisecond or two; a change smaller than that shows only here, with some
# hundreds of runs taken in turns. Needs what bench/first_frames.sh needs.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
before=$(cd "${1:?the build before}" && pwd)
after=$(cd "${2:?the build after}" && pwd)
runs=${3:-300}
# common.sh compiles the bare window into this build's bench/ folder.
build=$after
for b in "$before" "$after"; do
  for p in pelpick.exe pelstore.exe; do
    [[ -x $b/medium/$p ]] || { echo "no $b/medium/$p: build it first" >&2; exit 1; }
  done
done
command -v Xvfb >/dev/null || { echo "Xvfb is missing (apt-get install xvfb)" >&2; exit 1; }
/usr/bin/python3 -c 'import Xlib.ext.damage' 2>/dev/null || { echo "python3-xlib is missing (apt-get install python3-xlib)" >&2; exit 1; }

. "$here/common.sh"
bare=$(qt_program bare_window)
letters_desk

/usr/bin/python3 "$here/first_frame.py" "$runs" \
  "Open window before" "$before/medium/pelpick.exe" \
  "Open window after" "$after/medium/pelpick.exe" \
  "bare window 193x373" "$bare 193 373" \
  "Save dialog before" "$before/medium/pelstore.exe" \
  "Save dialog after" "$after/medium/pelstore.exe" \
  "bare window 452x272" "$bare 452 272"
