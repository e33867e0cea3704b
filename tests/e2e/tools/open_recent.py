#!/usr/bin/python3
"""Prints File > Open Recent of the running Veradin as the accessibility tree shows it.

One JSON list on standard output, in menu order: [{"label": "...", "enabled": bool}, ...].
Exits 1 when the application or its Open Recent submenu is not on the bus yet.
"""

import json
import sys

import pyatspi

from atspi_find import find, find_app


def main():
    app = find_app()
    if app is None:
        print("no application on the accessibility bus", file=sys.stderr)
        return 1
    submenu = find(app, lambda n: n.getRoleName() == "menu" and n.name == "Open Recent")
    if submenu is None:
        print("no Open Recent submenu", file=sys.stderr)
        return 1
    items = [
        {"label": item.name, "enabled": item.getState().contains(pyatspi.STATE_SENSITIVE)}
        for item in submenu
        if item is not None
    ]
    json.dump(items, sys.stdout)
    return 0


if __name__ == "__main__":
    sys.exit(main())
