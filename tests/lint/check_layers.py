#!/usr/bin/env python3
"""Layering check: no file includes a header of a higher layer, no logic target includes a Qt Widgets
header, and nothing outside src/database learns which database back end a connection has (no
SQLite or ODBC interface, no back-end header). Layers, lowest first; a folder may include its own
layer and lower ones."""
import pathlib
import re
import sys

LAYERS = [
    ("foundation", 0),
    ("database", 1),
    ("ui/controls", 2),
    ("ui/lists", 3),
    ("certificates", 4),
    ("instruments", 4),
    ("views", 4),
    ("app", 5),
]
# Folders whose code may use Qt Widgets (everything else is logic a test drives headless).
WIDGET_FOLDERS = ("foundation/widgets", "ui/", "app", "certificates/widgets", "instruments/widgets",
                  "views")
WIDGET_HEADERS = re.compile(r'#\s*include\s*[<"](QtWidgets/|QtPrintSupport/|Q(Widget|Dialog|MainWindow|'
                            r'Application|PushButton|Label|LineEdit|ComboBox|TreeWidget|MessageBox|'
                            r'AbstractButton|Menu|LayoutItem|Layout|BoxLayout|GridLayout|DockWidget|'
                            r'RubberBand|ToolTip|Style|StyleOption|Printer|PrintDialog|ColorDialog|'
                            r'FontDialog|CheckBox|RadioButton|GroupBox|ListWidget|TableWidget|'
                            r'ScrollArea|Frame|SizeGrip|Splitter)\b)')
INCLUDE = re.compile(r'#\s*include\s*"([^"]+)"')
# The back ends' own interfaces, for src/database alone.
BACKEND_HEADERS = re.compile(r'#\s*include\s*(<(sql|sqlext|sqlite3|odbcinst)\.h>|"database/(db_backend|odbc_api|'
                             r'odbc_backend|sqlite_api|sqlite_backend)\.h")')


def layer_of(rel):
    best = None
    for folder, level in LAYERS:
        if rel == folder or rel.startswith(folder + "/"):
            if best is None or len(folder) > len(best[0]):
                best = (folder, level)
    return best


def main():
    src = pathlib.Path(sys.argv[1])
    faults = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        rel = path.relative_to(src).as_posix()
        own = layer_of(rel)
        if own is None:
            continue
        text = path.read_text(encoding="utf-8", errors="replace")
        for m in INCLUDE.finditer(text):
            target = layer_of(m.group(1))
            if target and target[1] > own[1]:
                faults.append(f"{rel}: includes {m.group(1)} of a higher layer")
            if target and target[1] == own[1] and target[0] != own[0]:
                faults.append(f"{rel}: includes {m.group(1)} of a sibling layer")
        if not rel.startswith("database/") and BACKEND_HEADERS.search(text):
            faults.append(f"{rel}: includes a database back end's interface")
        if not rel.startswith(WIDGET_FOLDERS) and WIDGET_HEADERS.search(text):
            faults.append(f"{rel}: logic code includes a Qt Widgets header")
    for f in faults:
        print(f)
    print(f"{len(faults)} layering faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
