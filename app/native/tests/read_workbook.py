#!/usr/bin/python3
"""Reads an .xlsx workbook back with readers independent of the one that wrote it and prints
what they see as JSON, for the tests to compare with what was written.

  read_workbook.py openpyxl FILE
      Every sheet's cells (type, value, number format, fill, font colour), the frozen panes,
      the page header and footer, the print set-up, the column widths, the document title,
      and the number of formulas in the raw sheet XML.
  read_workbook.py libreoffice FILE LOCALE FOLDER
      LibreOffice (headless, in LOCALE) converts every sheet to CSV as shown on screen,
      UTF-8; the cells of each, by sheet name.
"""
import csv
import json
import os
import re
import subprocess
import sys
import zipfile

import openpyxl
import openpyxl.reader.excel
from openpyxl.cell.text import Text
from openpyxl.xml.constants import SHEET_MAIN_NS
from openpyxl.xml.functions import iterparse

ESCAPE = re.compile("_x([0-9A-Fa-f]{4})_")


def read_string_table(xml_source):
    # openpyxl 3.0 keeps the format's character escapes (_x000D_ for a carriage return) as
    # written and drops every "x005F_"; decode them in one pass as the format defines.
    strings = []
    tag = "{%s}si" % SHEET_MAIN_NS
    for _, node in iterparse(xml_source):
        if node.tag == tag:
            text = Text.from_tree(node).content
            strings.append(ESCAPE.sub(lambda m: chr(int(m.group(1), 16)), text))
            node.clear()
    return strings


openpyxl.reader.excel.read_string_table = read_string_table


def colour(value):
    if value is None or value.rgb is None or not isinstance(value.rgb, str):
        return None
    return value.rgb[-6:].upper()


def header_footer(item):
    return {
        "left": item.left.text,
        "center": item.center.text,
        "right": item.right.text,
    }


def read_openpyxl(path):
    book = openpyxl.load_workbook(path)
    sheets = []
    for sheet in book.worksheets:
        rows = []
        for row in sheet.iter_rows():
            cells = []
            for cell in row:
                fill = cell.fill
                cells.append({
                    "type": cell.data_type,
                    "value": cell.value,
                    "format": cell.number_format,
                    "pattern": fill.fill_type,
                    "fill": colour(fill.fgColor) if fill.fill_type else None,
                    "font": colour(cell.font.color) if cell.font and cell.font.color else None,
                    "centred": cell.alignment.horizontal == "center",
                })
            rows.append(cells)
        widths = {key: dim.width for key, dim in sheet.column_dimensions.items()}
        sheets.append({
            "name": sheet.title,
            "freeze": sheet.freeze_panes,
            "header": header_footer(sheet.oddHeader),
            "footer": header_footer(sheet.oddFooter),
            "landscape": sheet.page_setup.orientation == "landscape",
            "fitWidth": sheet.page_setup.fitToWidth,
            "fitHeight": sheet.page_setup.fitToHeight,
            "titleRows": sheet.print_title_rows,
            "widths": widths,
            "cells": rows,
        })
    formulas = 0
    with zipfile.ZipFile(path) as archive:
        for name in archive.namelist():
            if name.startswith("xl/worksheets/") and name.endswith(".xml"):
                formulas += len(re.findall(rb"<f[ >/]", archive.read(name)))
    return {
        "title": book.properties.title,
        "active": book.worksheets.index(book.active),
        "sheets": sheets,
        "formulas": formulas,
    }


def read_libreoffice(path, locale, folder):
    env = dict(os.environ, LC_ALL=locale, LANG=locale)
    profile = "file://" + os.path.join(folder, "profile")
    # Field separator, text delimiter, UTF-8, from line 1, ..., cells as shown, all sheets.
    options = "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1"
    subprocess.run(["soffice", "-env:UserInstallation=" + profile, "--headless",
                    "--convert-to", options, "--outdir", folder, path],
                   env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=180)
    stem = os.path.splitext(os.path.basename(path))[0]
    sheets = {}
    for name in os.listdir(folder):
        if name.startswith(stem + "-") and name.endswith(".csv"):
            with open(os.path.join(folder, name), encoding="utf-8", newline="") as file:
                sheets[name[len(stem) + 1:-4]] = list(csv.reader(file))
    return {"sheets": sheets}


def main():
    if sys.argv[1] == "openpyxl":
        result = read_openpyxl(sys.argv[2])
    else:
        result = read_libreoffice(sys.argv[2], sys.argv[3], sys.argv[4])
    json.dump(result, sys.stdout, ensure_ascii=False)


main()
