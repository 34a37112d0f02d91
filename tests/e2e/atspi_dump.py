#!/usr/bin/python3
# Prints, one JSON line each, the accessible objects of the applications on
# the session bus's accessibility bus that are named APP (all when none is
# given): depth, role, name, and whether it shows. Used by the tests of what
# a screen reader finds in the suite's windows.
import json
import sys

import pyatspi


def dump(node, depth, out):
    try:
        states = node.getState()
        out.append({"depth": depth, "role": node.getRoleName(), "name": node.name,
                    "showing": states.contains(pyatspi.STATE_SHOWING)})
        for i in range(node.childCount):
            child = node.getChildAtIndex(i)
            if child is not None:
                dump(child, depth + 1, out)
    except Exception as e:  # an object that went while it was read
        out.append({"depth": depth, "role": "error", "name": str(e), "showing": False})


def main():
    wanted = sys.argv[1] if len(sys.argv) > 1 else None
    desktop = pyatspi.Registry.getDesktop(0)
    out = []
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is None or (wanted and app.name != wanted):
            continue
        dump(app, 0, out)
    for line in out:
        print(json.dumps(line))


main()
