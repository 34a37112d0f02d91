#!/usr/bin/env python3
"""Asks an X window to close, as a window manager's close button does: a
WM_DELETE_WINDOW client message. Usage: wm_close.py WINDOW_ID

The message is sent once, and the script ends only when the X server has
handled it: sync() makes a round trip behind it. A client that only flushes
and hangs up at once can lose its last request, which the server may never
read from a connection that is already gone."""
import sys

from Xlib import X, display, protocol


def main():
    window_id = int(sys.argv[1], 0)
    d = display.Display()
    w = d.create_resource_object("window", window_id)
    protocols = d.intern_atom("WM_PROTOCOLS")
    delete = d.intern_atom("WM_DELETE_WINDOW")
    event = protocol.event.ClientMessage(window=w, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    w.send_event(event, event_mask=X.NoEventMask)
    d.sync()
    d.close()


if __name__ == "__main__":
    main()
