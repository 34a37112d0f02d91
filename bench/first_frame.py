#!/usr/bin/python3
"""Times programs from their start until their window is mapped and until its
first frame is drawn, side by side, on the X display of $DISPLAY.

    first_frame.py RUNS LABEL COMMAND [LABEL COMMAND ...]

Each COMMAND (a shell-like line, split with shlex) is started RUNS times after
two warm-up starts, the programs taking turns (the order turned round every
other run, so that a drift of the machine touches all alike). The watcher
listens to the root window's substructure events: each top-level window that
is created gets a DAMAGE object at once, so that the first drawing into it is
reported; the program's window is the first one mapped whose _NET_WM_PID is
the started process. "Mapped" is its MapNotify, "first frame" the first
DamageNotify of that window after it was mapped (Qt's windows have no
background of their own, so the server draws nothing into them by itself:
the first damage is the program's first frame). Then the program is ended.

Prints one line per program: medians and fastest of both times, in ms, and
writes them as JSON to $FIRST_FRAME_JSON when that is set.
"""
import json
import os
import select
import shlex
import statistics
import subprocess
import sys
import time

from Xlib import X, display
from Xlib.ext import damage

d = display.Display()
d.set_error_handler(lambda *args: None)  # a window gone before its DAMAGE object is no matter
d.damage_query_version()
damage_notify = d.extension_event.DamageNotify
root = d.screen().root
root.change_attributes(event_mask=X.SubstructureNotifyMask)
net_wm_pid = d.intern_atom("_NET_WM_PID")
d.sync()


def pid_of(window):
    try:
        p = window.get_full_property(net_wm_pid, X.AnyPropertyType)
        return p.value[0] if p is not None and len(p.value) else None
    except Exception:
        return None


def timed(command):
    while d.pending_events():
        d.next_event()
    began = time.perf_counter()
    p = subprocess.Popen(shlex.split(command), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    mapped = {}
    ours = None
    try:
        deadline = began + 60
        while True:
            if not d.pending_events():
                d.flush()
                left = deadline - time.perf_counter()
                if left <= 0:
                    raise SystemExit(f"{command}: no frame within 60 s")
                select.select([d], [], [], min(left, 0.5))
                if p.poll() is not None and not d.pending_events():
                    raise SystemExit(f"{command}: ended ({p.returncode}) before its first frame")
                continue
            event = d.next_event()
            now = time.perf_counter()
            if event.type == X.CreateNotify and not event.override:
                event.window.damage_create(damage.DamageReportNonEmpty)
                d.flush()
            elif event.type == X.MapNotify and ours is None:
                if pid_of(event.window) == p.pid:
                    ours = event.window.id
                    mapped[ours] = now
            elif event.type == damage_notify and ours is not None and event.drawable.id == ours:
                return mapped[ours] - began, now - began
    finally:
        p.kill()
        p.wait()


def main():
    runs = int(sys.argv[1])
    pairs = sys.argv[2:]
    programs = list(zip(pairs[0::2], pairs[1::2]))
    for _, command in programs:
        for _ in range(2):
            timed(command)
    times = {label: [] for label, _ in programs}
    for i in range(runs):
        for label, command in (programs if i % 2 == 0 else programs[::-1]):
            times[label].append(timed(command))
    out = {}
    for label, _ in programs:
        maps = [t[0] * 1000 for t in times[label]]
        frames = [t[1] * 1000 for t in times[label]]
        out[label] = {"map": statistics.median(maps), "frame": statistics.median(frames),
                      "map_min": min(maps), "frame_min": min(frames), "runs": runs}
        print(f"{label}: first frame {out[label]['frame']:.1f} ms (fastest {out[label]['frame_min']:.1f}), "
              f"mapped {out[label]['map']:.1f} ms (fastest {out[label]['map_min']:.1f})  [{runs} runs]")
    if os.environ.get("FIRST_FRAME_JSON"):
        with open(os.environ["FIRST_FRAME_JSON"], "w") as f:
            json.dump(out, f)


main()
