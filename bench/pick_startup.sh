#!/usr/bin/env bash
# pelpick's start-up: from the start of the process until its window "Open" is
# shown, against a bare Qt Widgets program that shows one empty window of the
# same size (bench/bare_window.cpp), side by side in the same run, under a
# virtual display of the script's own.
#
# "Shown" is the moment the X server maps the program's top-level window: a
# watcher that listens to the root window's substructure events (python3-xlib)
# starts each program itself, notes the time just before the start, and notes
# it again when the MapNotify of a top-level window with the program's title
# arrives; then it ends the program. Both programs are started, watched and
# ended the same way, alternately, so that a drift of the machine touches both.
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
"$py" -c 'import Xlib' 2>/dev/null || { echo "python3-xlib is missing (apt-get install python3-xlib)" >&2; exit 1; }

. "$here/common.sh"
bare=$(qt_program bare_window)

virtual_display
private_bus
export PELMORA_ROOT=$work/root QT_QPA_PLATFORM=xcb
unset PELMORA_UI_SCRIPT PELMORA_UI_LOG
# pelpick's lists show the folder it starts in: a few files, as a user's would.
mkdir -p "$work/docs"
for i in $(seq 1 12); do printf 'document %s\r\n' "$i" >"$work/docs/letter$i.txt"; done
cd "$work/docs"

"$py" - "$runs" "$build/medium/pelpick.exe" "$bare" <<'PY'
import os, select, statistics, subprocess, sys, time
from Xlib import X, display

runs, pick, bare = int(sys.argv[1]), sys.argv[2], sys.argv[3]
d = display.Display()
root = d.screen().root
root.change_attributes(event_mask=X.SubstructureNotifyMask)
net_wm_name = d.intern_atom("_NET_WM_NAME")
utf8 = d.intern_atom("UTF8_STRING")
d.sync()

def title(window):
    try:
        p = window.get_full_property(net_wm_name, utf8)
        if p is not None:
            return p.value.decode("utf-8", "replace") if isinstance(p.value, bytes) else str(p.value)
        name = window.get_wm_name()
        return name.decode("latin-1") if isinstance(name, bytes) else name
    except Exception:
        return None

def shown_after(command, wanted):
    while d.pending_events():
        d.next_event()
    began = time.perf_counter()
    p = subprocess.Popen([command], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        deadline = began + 30
        while True:
            if not d.pending_events():
                left = deadline - time.perf_counter()
                if left <= 0:
                    raise SystemExit(f"{command}: no window {wanted!r} within 30 s")
                select.select([d], [], [], left)
                continue
            event = d.next_event()
            if event.type == X.MapNotify and title(event.window) == wanted:
                return time.perf_counter() - began
    finally:
        p.kill()
        p.wait()

programs = [("pelpick", pick, "Open"), ("bare window", bare, "bare window")]
for name, command, wanted in programs:  # warm the file cache and font caches
    for _ in range(3):
        shown_after(command, wanted)
times = {name: [] for name, _, _ in programs}
for i in range(runs):
    order = programs if i % 2 == 0 else programs[::-1]
    for name, command, wanted in order:
        times[name].append(shown_after(command, wanted))

ours, base = statistics.median(times["pelpick"]), statistics.median(times["bare window"])
q = ours / base
print(f"pelpick window shown: median {ours*1000:.1f} ms (min {min(times['pelpick'])*1000:.1f}); "
      f"bare Qt Widgets window: median {base*1000:.1f} ms (min {min(times['bare window'])*1000:.1f}); "
      f"ratio {q:.2f} (target <= 1.3) {'ok' if q <= 1.3 else 'MISSED'}  [{runs} runs each]")
PY
