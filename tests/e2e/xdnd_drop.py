#!/usr/bin/env python3
"""Drops files onto an X window as a file manager does, through the XDND
protocol: enter with the type text/uri-list, a position over the window, the
drop once the window has answered that it takes it, the addresses handed over
when the window asks for them, and the end when the window says it has
finished. Usage: xdnd_drop.py WINDOW_ID X Y FILE...

X and Y are a point inside the window. The script ends with status 0 when
the window took the drop and finished it, 1 when it refused it, 2 when it
did not answer in time (10 s)."""
import sys
import time
from urllib.parse import quote

from Xlib import X, Xatom, display, protocol


def main():
    target_id = int(sys.argv[1], 0)
    x, y = int(sys.argv[2]), int(sys.argv[3])
    uris = "".join("file://" + quote(path) + "\r\n" for path in sys.argv[4:]).encode()

    d = display.Display()
    atom = d.intern_atom
    target = d.create_resource_object("window", target_id)
    source = d.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
    uri_list = atom("text/uri-list")
    selection = atom("XdndSelection")
    copy = atom("XdndActionCopy")
    source.set_selection_owner(selection, X.CurrentTime)

    aware = target.get_full_property(atom("XdndAware"), Xatom.ATOM)
    if aware is None:
        return 1
    version = min(5, aware.value[0])
    origin = target.translate_coords(d.screen().root, 0, 0)
    root_x, root_y = x - origin.x, y - origin.y

    def send(name, data):
        event = protocol.event.ClientMessage(window=target, client_type=atom(name), data=(32, data))
        target.send_event(event, event_mask=X.NoEventMask)
        d.flush()

    send("XdndEnter", [source.id, version << 24, uri_list, 0, 0])
    send("XdndPosition", [source.id, 0, (root_x << 16) | root_y, X.CurrentTime, copy])
    dropped = False
    until = time.monotonic() + 10
    while time.monotonic() < until:
        if not d.pending_events():
            time.sleep(0.01)
            continue
        e = d.next_event()
        if e.type == X.SelectionRequest:
            e.requestor.change_property(e.property, e.target, 8, uris)
            notify = protocol.event.SelectionNotify(time=e.time, requestor=e.requestor, selection=e.selection,
                                                    target=e.target, property=e.property)
            e.requestor.send_event(notify)
            d.flush()
        elif e.type == X.ClientMessage and e.client_type == atom("XdndStatus"):
            if not dropped:
                if not e.data[1][1] & 1:
                    send("XdndLeave", [source.id, 0, 0, 0, 0])
                    return 1
                send("XdndDrop", [source.id, 0, X.CurrentTime, 0, 0])
                dropped = True
        elif e.type == X.ClientMessage and e.client_type == atom("XdndFinished"):
            return 0
    return 2


if __name__ == "__main__":
    sys.exit(main())
