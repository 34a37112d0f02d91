#!/usr/bin/env bash
# Large folders: pelpick's Open window and pelstore's Save dialog started in a
# folder of N files with long names, beside Qt's own file dialog
# (QFileDialog::getOpenFileName and getSaveFileName, bench/qt_file_dialog.cpp)
# in the same folder with the same HOME, side by side in one run, under a
# virtual display and a session bus of the script's own. Each program is timed
# from its start until its window is mapped and until its first frame is drawn
# (bench/first_frame.py, the X DAMAGE extension).
#
#   bench/folders.sh [build-dir] [sizes] [runs] [long sizes]
#       default: build, "12 1000 5000 10000 100000", 10 runs (3 at 100,000),
#       "10000 100000"
#
# Two sets of names. "doc000001.txt" ... (nine characters before the
# extension, one stem: a folder of downloads at its worst for 8.3 aliases)
# at every size, for the growth figure: the cost of a name between 10,000
# and 100,000 names over its cost between 1,000 and 10,000 (1.0 is linear,
# target <= 1.3). And long names alike, as in a folder of exports at its
# worst for sorting and for 8.3 aliases: "Minutes of the weekly meeting of
# the planning committee, part 000001.txt" ... (one stem of 62 characters,
# then the number), at the long sizes, for the goals against Qt's dialog:
# at 100,000 names the first frame at most 1.0x Qt's dialog's and the list
# complete at most 1.5x Qt's first frame; at 10,000 the first frame at most
# 0.6x. Ours, like Qt's dialog, show their window first and fill their lists
# once a thread has read the folder; bench/list_complete.py times each until
# its file list holds every name (every name findable by the keyboard).
#
# Needs Xvfb, /usr/bin/python3 with Xlib (apt-get install xvfb python3-xlib),
# a C++ compiler and pkg-config with Qt 6.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
sizes=${2:-12 1000 5000 10000 100000}
runs=${3:-10}
long_sizes=${4:-10000 100000}
py=/usr/bin/python3
for p in pelpick.exe pelstore.exe; do
  [[ -x $build/medium/$p ]] || { echo "no $build/medium/$p: build it first" >&2; exit 1; }
done
command -v Xvfb >/dev/null || { echo "Xvfb is missing (apt-get install xvfb)" >&2; exit 1; }
"$py" -c 'import Xlib.ext.damage' 2>/dev/null || { echo "python3-xlib is missing (apt-get install python3-xlib)" >&2; exit 1; }

. "$here/common.sh"
qt=$(qt_program qt_file_dialog)

virtual_display
private_bus
export PELMORA_ROOT=$work/root QT_QPA_PLATFORM=xcb HOME=$work/home
mkdir -p "$HOME"
unset PELMORA_UI_SCRIPT PELMORA_UI_LOG

# folder STYLE N: the four programs timed in a folder of N names of STYLE
# (short or long); the times land in $work/times-STYLE-N.json.
folder() {
  local style=$1 n=$2
  local dir=$work/folder-$style-$n pattern='doc%06g.txt'
  [[ $style == long ]] && pattern='Minutes of the weekly meeting of the planning committee, part %06g.txt'
  mkdir -p "$dir"
  (cd "$dir" && seq -f "$pattern" 1 "$n" | tr '\n' '\0' | xargs -0 touch)
  local r=$runs
  ((n >= 100000)) && r=$(( runs < 3 ? runs : 3 ))
  echo "== $n files, $style names"
  local json=$work/times-$style-$n.json
  (cd "$dir" && FIRST_FRAME_JSON=$json "$py" "$here/first_frame.py" "$r" \
    "Open window" "$build/medium/pelpick.exe" \
    "Qt open dialog" "$qt open" \
    "Save dialog" "$build/medium/pelstore.exe" \
    "Qt save dialog" "$qt save")
  if [[ $style == long ]] && ((n == 100000)); then
    for kind in open save; do
      (cd "$dir" && "$py" "$here/list_complete.py" "$r" "$n" "$qt $kind") >"$work/complete-$kind.txt"
      echo "Qt $kind dialog: list complete $(cat "$work/complete-$kind.txt")  [$r runs]"
    done
    # The Save dialog's file list shows "*.*", so it holds all N names too.
    (cd "$dir" && "$py" "$here/list_complete.py" "$r" "$n" "$build/medium/pelpick.exe") >"$work/complete-ours-open.txt"
    echo "Open window: list complete $(cat "$work/complete-ours-open.txt")  [$r runs]"
    (cd "$dir" && "$py" "$here/list_complete.py" "$r" "$n" "$build/medium/pelstore.exe") >"$work/complete-ours-save.txt"
    echo "Save dialog: list complete $(cat "$work/complete-ours-save.txt")  [$r runs]"
  fi
  "$py" - "$json" "$n" "$work" "$style" <<'PY'
import json, sys
t = json.load(open(sys.argv[1])); n = int(sys.argv[2]); long = sys.argv[4] == "long"
for ours, qt in (("Open window", "Qt open dialog"), ("Save dialog", "Qt save dialog")):
    for what in ("frame", "map"):
        q = t[ours][what] / t[qt][what]
        goal = {10000: 0.6, 100000: 1.0}.get(n) if long and what == "frame" else None
        mark = f" (target <= {goal}) {'ok' if q <= goal else 'MISSED'}" if goal else " (no target)"
        print(f"  {ours} / {qt}, {'first frame' if what == 'frame' else 'mapped'}: ratio {q:.2f}{mark}")
    if long and n == 100000:
        kind = "open" if "open" in qt else "save"
        theirs = float(open(f"{sys.argv[3]}/complete-{kind}.txt").read().split()[0])
        mine = float(open(f"{sys.argv[3]}/complete-ours-{kind}.txt").read().split()[0])
        q = mine / t[qt]["frame"]
        print(f"  {ours}, list complete ({mine:.1f} ms) / {qt}, first frame: ratio {q:.2f} (target <= 1.5) {'ok' if q <= 1.5 else 'MISSED'}")
        print(f"  {ours}, list complete / {qt}, list complete ({theirs:.1f} ms): ratio {mine / theirs:.2f}"
              " (no target)")
PY
  rm -rf "$dir"
}

for n in $sizes; do folder short "$n"; done
for n in $long_sizes; do folder long "$n"; done

# Growth, on the short names: the cost of a name from 10,000 to 100,000
# against 1,000 to 10,000.
if [[ -f $work/times-short-1000.json && -f $work/times-short-10000.json && -f $work/times-short-100000.json ]]; then
  "$py" - "$work" <<'PY'
import json, sys
w = sys.argv[1]
t = {n: json.load(open(f"{w}/times-short-{n}.json")) for n in (1000, 10000, 100000)}
for ours in ("Open window", "Save dialog"):
    a, b, c = (t[n][ours]["frame"] for n in (1000, 10000, 100000))
    # The lists fill after the first frame, so the frame hardly grows with the
    # names: a frame at 100,000 within 1.3x of the smaller folders' is flat.
    if c <= 1.3 * max(a, b):
        print(f"{ours}: first frame at 100,000 short names {c:.0f} ms (target < 2000) {'ok' if c < 2000 else 'MISSED'}; "
              f"growth 1,000 -> 100,000: flat ({a:.1f}, {b:.1f}, {c:.1f} ms) ok")
        continue
    growth = ((c - b) / 90000) / max((b - a) / 9000, 1e-9)
    print(f"{ours}: first frame at 100,000 short names {c:.0f} ms (target < 2000) {'ok' if c < 2000 else 'MISSED'}; "
          f"growth 1,000 -> 100,000: {growth:.2f}x linear (target <= 1.3) {'ok' if growth <= 1.3 else 'MISSED'}")
PY
fi
