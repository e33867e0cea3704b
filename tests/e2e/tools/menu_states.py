#!/usr/bin/python3
"""Prints the menu items of the running Veradin as the accessibility tree shows them.

One JSON object on standard output: {"Label": {"checked": bool, "enabled": bool,
"showing": bool, "box": [x, y, width, height] on the screen, "role": "..."}, ...}, for
every menu item under the main window's menu bar, plus "_bar": the labels of the bar's own
submenus in order. The same label twice (About, Quit) is
listed as "Label#2". Exits 1 when no application named veradin is on the bus.
"""

import json
import sys

import pyatspi

from atspi_find import find, find_app


def walk(node, found, seen):
    for child in node:
        if child is None:
            continue
        role = child.getRoleName()
        if role in ("menu item", "check menu item", "menu", "radio menu item"):
            states = child.getState()
            label = child.name
            seen[label] = seen.get(label, 0) + 1
            key = label if seen[label] == 1 else f"{label}#{seen[label]}"
            box = child.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            found[key] = {
                "role": role,
                "checked": states.contains(pyatspi.STATE_CHECKED),
                "enabled": states.contains(pyatspi.STATE_SENSITIVE),
                "showing": states.contains(pyatspi.STATE_SHOWING),
                "box": [box.x, box.y, box.width, box.height],
            }
        walk(child, found, seen)


def main():
    app = find_app(sys.argv[1] if len(sys.argv) > 1 else "veradin")
    if app is None:
        print("no application on the accessibility bus", file=sys.stderr)
        return 1
    bar = find(app, lambda n: n.getRoleName() == "menu bar")
    if bar is None:
        print("no menu bar", file=sys.stderr)
        return 1
    found = {"_bar": [child.name for child in bar]}
    walk(bar, found, {})
    json.dump(found, sys.stdout)
    return 0


if __name__ == "__main__":
    sys.exit(main())
