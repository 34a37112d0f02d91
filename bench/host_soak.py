"""The drives of bench/host_soak.sh, on the display of $DISPLAY and the bus of
$DBUS_SESSION_BUS_ADDRESS; each prints "N KiB" lines, RssAnon of PID after N:

  host_soak.py windows PID 1200 200 1000 1200
      opens an untitled window through the link ("?", then "?IsFirstTime"),
      waits until it is mapped, asks it to close as a window manager does
      (WM_DELETE_WINDOW) and waits until its X window is destroyed, 1200 times
  host_soak.py documents PID FOLDER 1200 200 1000 1200
      as a user works: opens one of the 32 KB documents doc0.txt .. doc9.txt
      of FOLDER in turn through the link (its path poked, "?" before it),
      waits until its window is mapped, types a key into it (XTEST, the
      window given the input focus), asks it to close, answers the
      "Document Changed" box with the key N (No) and waits until the
      document's X window is destroyed, 1200 times
  host_soak.py link PID 200 100
      200 connections one after the other, each making 100 calls (a poke of
      "?" and a request of text1 by turns) and closing again
"""
import os
import select
import sys
import time

import dbus
from Xlib import X, XK, display, protocol
from Xlib.ext import xtest

NAME, PATH, TOPIC = "org.pelmora.dde.Pelhost", "/Form2", "org.pelmora.dde.Topic"


def rss_anon(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("RssAnon:"):
                return int(line.split()[1])
    raise SystemExit(f"process {pid} has ended")


def connect():
    bus = dbus.bus.BusConnection(os.environ["DBUS_SESSION_BUS_ADDRESS"])
    return bus, dbus.Interface(bus.get_object(NAME, PATH, introspect=False), TOPIC)


class Display:
    def __init__(self):
        self.d = display.Display()
        self.root = self.d.screen().root
        self.root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self.net_wm_name = self.d.intern_atom("_NET_WM_NAME")
        self.utf8 = self.d.intern_atom("UTF8_STRING")
        self.protocols = self.d.intern_atom("WM_PROTOCOLS")
        self.delete = self.d.intern_atom("WM_DELETE_WINDOW")
        self.d.sync()

    def title(self, window):
        try:
            p = window.get_full_property(self.net_wm_name, self.utf8)
            return p.value.decode("utf-8", "replace") if p is not None else None
        except Exception:
            return None

    def next_event(self, what):
        deadline = time.monotonic() + 30
        while not self.d.pending_events():
            left = deadline - time.monotonic()
            if left <= 0:
                raise SystemExit(f"no {what} within 30 s")
            select.select([self.d], [], [], left)
        return self.d.next_event()

    def mapped(self, wanted):
        while True:
            e = self.next_event(f"window {wanted!r}")
            if e.type == X.MapNotify and self.title(e.window) == wanted:
                return e.window

    def shown(self, wanted):
        for w in self.root.query_tree().children:
            if w.get_attributes().map_state == X.IsViewable and self.title(w) == wanted:
                return w
        return None

    def key(self, window, name):
        """Gives `window` the input focus and presses and releases the key."""
        window.set_input_focus(X.RevertToParent, X.CurrentTime)
        code = self.d.keysym_to_keycode(XK.string_to_keysym(name))
        xtest.fake_input(self.d, X.KeyPress, code)
        xtest.fake_input(self.d, X.KeyRelease, code)
        self.d.flush()

    def destroyed(self, window):
        while True:
            e = self.next_event("destroyed window")
            if e.type == X.DestroyNotify and e.window.id == window.id:
                return

    def ask_close(self, window):
        event = protocol.event.ClientMessage(
            window=window, client_type=self.protocols, data=(32, [self.delete, X.CurrentTime, 0, 0, 0]))
        window.send_event(event, event_mask=X.NoEventMask)
        self.d.flush()

    def close(self, window):
        event = protocol.event.ClientMessage(
            window=window, client_type=self.protocols, data=(32, [self.delete, X.CurrentTime, 0, 0, 0]))
        window.send_event(event, event_mask=X.NoEventMask)
        self.d.flush()
        while True:
            e = self.next_event("destroyed window")
            if e.type == X.DestroyNotify and e.window.id == window.id:
                return


def windows(pid, count, marks):
    screen = Display()
    # The splash's own window first: it stays open, so that the editor lives on.
    if not screen.shown("--UNTITLED--"):
        screen.mapped("--UNTITLED--")
    _, link = connect()
    for i in range(1, count + 1):
        link.Poke("text2", "?")
        link.Poke("text2", "?IsFirstTime")
        screen.close(screen.mapped("--UNTITLED--"))
        if i in marks:
            print(i, rss_anon(pid), flush=True)


def documents(pid, folder, count, marks):
    screen = Display()
    if not screen.shown("--UNTITLED--"):
        screen.mapped("--UNTITLED--")
    _, link = connect()
    # The editor's captions are DOS paths: the folder is on drive Z:.
    paths = ["Z:" + os.path.join(folder, f"doc{d}.txt").replace("/", "\\") for d in range(10)]
    for i in range(1, count + 1):
        path = paths[i % len(paths)]
        link.Poke("text2", "?")
        link.Poke("text2", path)
        window = screen.mapped(path)
        # The text box takes keys once the window has the input focus; the
        # box of the close request shows that the key was typed.
        screen.key(window, "x")
        screen.ask_close(window)
        box = screen.mapped("Document Changed")
        screen.key(box, "n")
        screen.destroyed(window)
        if i in marks:
            print(i, rss_anon(pid), flush=True)


def link(pid, connections, calls):
    print(0, rss_anon(pid), flush=True)
    for _ in range(connections):
        bus, topic = connect()
        for j in range(calls):
            if j % 2 == 0:
                topic.Poke("text2", "?")
            else:
                topic.Request("text1")
        bus.close()
    print(connections * calls, rss_anon(pid), flush=True)


if __name__ == "__main__":
    mode, pid, args = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
    if mode == "windows":
        windows(pid, int(args[0]), {int(a) for a in args[1:]})
    elif mode == "documents":
        documents(pid, args[0], int(args[1]), {int(a) for a in args[2:]})
    else:
        link(pid, int(args[0]), int(args[1]))
