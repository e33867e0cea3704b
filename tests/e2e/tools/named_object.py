#!/usr/bin/python3
"""Prints, as a JSON list, every object of the running Veradin's accessibility tree whose
name is the first argument: its role, its xml-roles attribute and the texts of the objects
below it in order, as a screen reader reaches and reads them. Exits 1 when there is none
yet."""

import json
import sys

from atspi_find import find_app


def text_of(node):
    try:
        return node.queryText().getText(0, -1)
    except NotImplementedError:
        return ""


def texts_below(node):
    found = []
    for child in node:
        if child is None:
            continue
        # Without the marks that stand for the objects inside a text.
        text = text_of(child).replace("\ufffc", "").strip()
        if text:
            found.append(text)
        found.extend(texts_below(child))
    return found


def attribute(node, name):
    for pair in node.getAttributes():
        key, _, value = pair.partition(":")
        if key == name:
            return value
    return None


def named(node, name):
    for child in node:
        if child is None:
            continue
        if child.name == name:
            yield child
        yield from named(child, name)


def main():
    app = find_app()
    hits = list(named(app, sys.argv[1])) if app else []
    if not hits:
        sys.exit(1)
    json.dump(
        [
            {
                "role": hit.getRoleName(),
                "xmlRoles": attribute(hit, "xml-roles"),
                "texts": texts_below(hit),
            }
            for hit in hits
        ],
        sys.stdout,
    )


main()
