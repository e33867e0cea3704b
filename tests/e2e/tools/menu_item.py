#!/usr/bin/python3
"""Prints where a menu item of the running Veradin is on the screen, from the accessibility tree.

One JSON object on standard output for the first menu item labelled LABEL:
{"x": int, "y": int, "width": int, "height": int, "enabled": bool, "showing": bool}, in
screen pixels, so that a test can press the item with the pointer. Exits 1 when the
application or the item is not on the bus yet.
"""

import json
import sys

import pyatspi


def find(node, test):
    for child in node:
        if child is None:
            continue
        if test(child):
            return child
        hit = find(child, test)
        if hit is not None:
            return hit
    return None


def main():
    label = sys.argv[1]
    desktop = pyatspi.Registry.getDesktop(0)
    app = next((a for a in desktop if a is not None and a.name == "veradin"), None)
    if app is None:
        print("no application on the accessibility bus", file=sys.stderr)
        return 1
    item = find(app, lambda n: n.getRoleName() == "menu item" and n.name == label)
    if item is None:
        print(f"no menu item {label}", file=sys.stderr)
        return 1
    box = item.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    states = item.getState()
    json.dump(
        {
            "x": box.x,
            "y": box.y,
            "width": box.width,
            "height": box.height,
            "enabled": states.contains(pyatspi.STATE_SENSITIVE),
            "showing": states.contains(pyatspi.STATE_SHOWING),
        },
        sys.stdout,
    )
    return 0


if __name__ == "__main__":
    sys.exit(main())
