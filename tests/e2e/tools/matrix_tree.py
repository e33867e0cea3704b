#!/usr/bin/python3
"""Prints the matrix of the running Veradin as a screen reader finds it in the
accessibility tree: the web document's table, the headers the table interface gives for
each cell, the focused object and the live regions.

One JSON object on standard output:
  "rows":    per table row, its cells as [role, name, text]
  "headers": per cell with a name and no children, keyed "row,column" (table indices):
             {"rows": [...], "columns": [...]}, the names of its header cells
  "controls": [role, name] of every combo box and push button in the table
  "rowIndices", "rowCount": each row's position and the table's row count as a matrix
             drawn in part gives them (aria-rowindex, aria-rowcount); null when not given
  "focused": [role, name, row headers, column headers] of the focused object, or of the
             table cell it stands in, or null
  "control": [role, name] of the focused object itself, or null
  "live":    the text of every polite live region in the document
With the argument "focus" only "focused" and "live" are read. With "grab ROW COLUMN" the
cell at those table indices first is given the focus, as a screen reader gives it, and
then only "focused" and "live" are read. Exits 1 when the application or its matrix is not on
the bus yet.
"""

import json
import sys

import pyatspi
from gi.repository import Atspi

from atspi_find import find, find_app


def text_of(node):
    try:
        return node.queryText().getText(0, -1)
    except NotImplementedError:
        return ""


def header_names(cell):
    try:
        rows = Atspi.TableCell.get_row_header_cells(cell)
        columns = Atspi.TableCell.get_column_header_cells(cell)
    except Exception:  # no table cell interface
        return None
    return {"rows": [h.get_name() for h in rows], "columns": [h.get_name() for h in columns]}


def attribute(node, name):
    for pair in node.getAttributes():
        key, _, value = pair.partition(":")
        if key == name:
            return value
    return None


def read_table(table):
    rows, headers, controls, indices = [], {}, [], []
    for row in table:
        if row is None or row.getRoleName() != "table row":
            continue
        indices.append(attribute(row, "rowindex"))
        cells = []
        for cell in row:
            if cell is None:
                continue
            # The selected rating cell's control is a block: its text ends in a line break.
            text = text_of(cell).strip()
            if text.strip("\ufffc") == "":
                text = deep_text(cell).strip()
            cells.append([cell.getRoleName(), cell.name, text])
            if cell.name and cell.getRoleName() == "table cell":
                try:
                    r, c = Atspi.TableCell.get_position(cell)[1:]
                except Exception:
                    continue
                headers[f"{r},{c}"] = header_names(cell)
            for control in cell:
                if control is not None and control.getRoleName() in ("combo box", "push button"):
                    controls.append([control.getRoleName(), control.name])
        rows.append(cells)
    return rows, headers, controls, indices


def focused_objects(document):
    """The focused object's cell (or the object itself outside a cell) as [role, name, row
    headers, column headers], and the focused object itself as [role, name]."""
    node = find(document, lambda n: n.getState().contains(pyatspi.STATE_FOCUSED))
    if node is None:
        return None, None
    cell = node
    while cell is not None and cell.getRoleName() != "table cell":
        cell = cell.parent
    cell = cell or node
    found = [cell.getRoleName(), cell.name]
    names = header_names(cell)
    if names is not None:
        found += [names["rows"], names["columns"]]
    return found, [node.getRoleName(), node.name]


def deep_text(node):
    # Child elements stand in their parent's text as U+FFFC; their own text follows.
    own = text_of(node).replace("\ufffc", "")
    return own + "".join(deep_text(child) for child in node if child is not None)


def live_texts(document):
    texts = []

    def walk(node):
        for child in node:
            if child is None:
                continue
            attributes = child.getAttributes()
            if "live:polite" in attributes and "container-live-role:status" in attributes:
                texts.append(deep_text(child))
            else:
                walk(child)

    walk(document)
    return texts


def main():
    app = find_app()
    if app is None:
        print("no application on the accessibility bus", file=sys.stderr)
        return 1
    document = find(app, lambda n: n.getRoleName() == "document web")
    table = document and find(document, lambda n: n.getRoleName() == "table")
    if table is None:
        print("no matrix in the document", file=sys.stderr)
        return 1
    args = sys.argv[1:]
    if args[:1] == ["grab"]:
        cell = table.queryTable().getAccessibleAt(int(args[1]), int(args[2]))
        if cell is None:
            print("no cell there", file=sys.stderr)
            return 1
        # The page hands the focus on to the cell's control at once, so the cell need not
        # hold it when the call returns; the reading below tells where it went.
        cell.queryComponent().grabFocus()
    focused, control = focused_objects(document)
    out = {"focused": focused, "control": control, "live": live_texts(document)}
    if not args:
        out["rows"], out["headers"], out["controls"], out["rowIndices"] = read_table(table)
        out["rowCount"] = attribute(table, "rowcount")
    json.dump(out, sys.stdout, ensure_ascii=False)
    return 0


if __name__ == "__main__":
    sys.exit(main())
