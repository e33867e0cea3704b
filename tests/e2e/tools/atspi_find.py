"""Finding the running Veradin and its objects in the accessibility tree, for the tools
here that read it."""

import pyatspi


def find_app(name="veradin"):
    """The application named `name` on the accessibility bus, or None."""
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == name:
            return app
    return None


def find(node, test):
    """The first object below `node`, depth first, for which `test` holds, or None."""
    for child in node:
        if child is None:
            continue
        if test(child):
            return child
        hit = find(child, test)
        if hit is not None:
            return hit
    return None
