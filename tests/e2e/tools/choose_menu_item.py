#!/usr/bin/python3
"""Chooses a menu item of the running Veradin through the accessibility tree, as assistive
technology does: choose_menu_item.py SUBMENU LABEL activates the item LABEL of the menu
bar's submenu SUBMENU ("File", "Export Spreadsheet…").

Exits 1 when the application, the submenu or the item is not on the bus, or the item has no
action to do.
"""

import sys

from atspi_find import find, find_app


def main():
    submenu_name, label = sys.argv[1], sys.argv[2]
    app = find_app()
    if app is None:
        print("no application on the accessibility bus", file=sys.stderr)
        return 1
    bar = find(app, lambda n: n.getRoleName() == "menu bar")
    submenu = None if bar is None else find(bar, lambda n: n.name == submenu_name)
    if submenu is None:
        print(f"no submenu {submenu_name}", file=sys.stderr)
        return 1
    item = find(submenu, lambda n: n.name == label and "menu item" in n.getRoleName())
    if item is None:
        print(f"no item {label} in {submenu_name}", file=sys.stderr)
        return 1
    action = item.queryAction()
    if action.nActions < 1 or not action.doAction(0):
        print(f"{label} could not be chosen", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
