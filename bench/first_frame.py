#!/usr/bin/python3
"""Times programs from their start until their window is mapped and until its
first frame is drawn, side by side, on the X display of $DISPLAY.

    first_frame.py RUNS LABEL COMMAND [LABEL COMMAND ...]

A COMMAND written "--owner=PID COMMAND" is a hand-off: the window it brings
is another process's, the running program PID's (the editor, asked by
`blank page` or `pelmora FILE` for a further window). Its window is the first
one mapped whose _NET_WM_PID is PID; once its first frame is there it is asked
to close as a window manager does (WM_DELETE_WINDOW) and waited for until it
is unmapped (a box that the owner shows meanwhile, the editor's "Document
Changed" for a file it loaded, is answered with the key N, No), and the started command is waited for until it ends (it is
ended after 10 s).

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

Prints one line per program: the medians of both times with their quartiles
and the fastest, in ms, and writes them (and every sample) as JSON to
$FIRST_FRAME_JSON when that is set.
"""
import json
import os
import select
import shlex
import statistics
import subprocess
import sys
import time

from Xlib import X, XK, display, protocol
from Xlib.ext import damage, xtest

from spread import quartiles

d = display.Display()
d.set_error_handler(lambda *args: None)  # a window gone before its DAMAGE object is no matter
d.damage_query_version()
damage_notify = d.extension_event.DamageNotify
root = d.screen().root
root.change_attributes(event_mask=X.SubstructureNotifyMask)
net_wm_pid = d.intern_atom("_NET_WM_PID")
wm_protocols = d.intern_atom("WM_PROTOCOLS")
wm_delete = d.intern_atom("WM_DELETE_WINDOW")
d.sync()


def pid_of(window):
    try:
        p = window.get_full_property(net_wm_pid, X.AnyPropertyType)
        return p.value[0] if p is not None and len(p.value) else None
    except Exception:
        return None


def next_event(deadline, what):
    while not d.pending_events():
        d.flush()
        left = deadline - time.perf_counter()
        if left <= 0:
            raise SystemExit(f"no {what} within 60 s")
        select.select([d], [], [], min(left, 0.5))
    return d.next_event()


def press(window, name):
    """Gives `window` the input focus and presses and releases the key."""
    window.set_input_focus(X.RevertToParent, X.CurrentTime)
    code = d.keysym_to_keycode(XK.string_to_keysym(name))
    xtest.fake_input(d, X.KeyPress, code)
    xtest.fake_input(d, X.KeyRelease, code)
    d.flush()


def close(window_id, owner):
    """Asks the window to close as a window manager does, answers No to a box
    of the owner's that asks first; waits until the window is unmapped."""
    window = d.create_resource_object("window", window_id)
    window.send_event(protocol.event.ClientMessage(
        window=window, client_type=wm_protocols, data=(32, [wm_delete, X.CurrentTime, 0, 0, 0])),
        event_mask=X.NoEventMask)
    d.flush()
    deadline = time.perf_counter() + 60
    while True:
        e = next_event(deadline, "close of the handed-off window")
        if e.type in (X.UnmapNotify, X.DestroyNotify) and e.window.id == window_id:
            return
        if e.type == X.MapNotify and e.window.id != window_id and pid_of(e.window) == owner:
            press(e.window, "n")


def handed_off(command):
    """The owner's pid and the command of "--owner=PID COMMAND"; none and the
    command itself otherwise."""
    words = shlex.split(command)
    if words and words[0].startswith("--owner="):
        return int(words[0].split("=", 1)[1]), words[1:]
    return None, words


def timed(command):
    owner, words = handed_off(command)
    while d.pending_events():
        d.next_event()
    began = time.perf_counter()
    p = subprocess.Popen(words, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    watched = owner if owner is not None else p.pid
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
                if owner is None and p.poll() is not None and not d.pending_events():
                    raise SystemExit(f"{command}: ended ({p.returncode}) before its first frame")
                continue
            event = d.next_event()
            now = time.perf_counter()
            if event.type == X.CreateNotify and not event.override:
                event.window.damage_create(damage.DamageReportNonEmpty)
                d.flush()
            elif event.type == X.MapNotify and ours is None:
                if pid_of(event.window) == watched:
                    ours = event.window.id
                    mapped[ours] = now
            elif event.type == damage_notify and ours is not None and event.drawable.id == ours:
                times = mapped[ours] - began, now - began
                if owner is not None:
                    try:
                        close(ours, owner)
                    except SystemExit as e:
                        raise SystemExit(f"{command}: {e}")
                return times
    finally:
        if owner is not None:
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                pass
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
        fq, mq = quartiles(frames), quartiles(maps)
        out[label] = {"map": statistics.median(maps), "frame": statistics.median(frames),
                      "map_q": [mq[0], mq[2]], "frame_q": [fq[0], fq[2]],
                      "map_min": min(maps), "frame_min": min(frames), "runs": runs,
                      "frames": frames, "maps": maps}
        print(f"{label}: first frame {fq[1]:.1f} ms (quartiles {fq[0]:.1f}-{fq[2]:.1f}, fastest {min(frames):.1f}), "
              f"mapped {mq[1]:.1f} ms (quartiles {mq[0]:.1f}-{mq[2]:.1f}, fastest {min(maps):.1f})  [{runs} runs]")
    if os.environ.get("FIRST_FRAME_JSON"):
        with open(os.environ["FIRST_FRAME_JSON"], "w") as f:
            json.dump(out, f)


main()
