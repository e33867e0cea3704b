#!/usr/bin/python3
"""Prints the whole text of the running Veradin's page as the accessibility tree gives it:
one JSON object with "text", the document's text in reading order (children's text in
place), and "cells", the name of every table cell in order. For tests that must read the
page without WebDriver, such as after its web process ended. Exits 1 when the application
or its document is not on the bus yet.
"""

import json
import sys

from atspi_find import find, find_app


def text_of(node):
    try:
        return node.queryText().getText(0, -1)
    except NotImplementedError:
        return ""


def deep_text(node):
    own = text_of(node).replace("\ufffc", " ")
    return own + " ".join(deep_text(child) for child in node if child is not None)


def cell_names(node, out):
    for child in node:
        if child is None:
            continue
        if child.getRoleName() == "table cell":
            out.append(child.name)
        cell_names(child, out)
    return out


def main():
    app = find_app()
    document = app and find(app, lambda n: n.getRoleName() == "document web")
    if document is None:
        print("no page on the accessibility bus", file=sys.stderr)
        return 1
    json.dump({"text": deep_text(document), "cells": cell_names(document, [])}, sys.stdout,
              ensure_ascii=False)
    return 0


if __name__ == "__main__":
    sys.exit(main())
