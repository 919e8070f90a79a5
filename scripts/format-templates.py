#!/usr/bin/env python3
"""Writes templates in the house layout: a value that fits on a line stays on one line (arrays of numbers always
do), nodes with children open up one member per line. Content is unchanged.

    python3 scripts/format-templates.py resources/UIPrefabs/NextBodies/SettingsUI.json ...
    python3 scripts/format-templates.py --check resources/UIPrefabs   # lists files not in the layout
"""
import json
import pathlib
import sys

WIDTH = 120


def scalar(v):
    return not isinstance(v, (dict, list))


def fmt(v, indent=0, key=""):
    inline = json.dumps(v, ensure_ascii=False)
    pad = " " * indent
    if scalar(v) or (isinstance(v, list) and all(scalar(x) for x in v)):
        return inline
    opens = isinstance(v, dict) and "children" in v
    if not opens and indent + len(key) + len(inline) + 1 <= WIDTH:
        return inline
    inner = " " * (indent + 1)
    if isinstance(v, dict):
        items = []
        for k, x in v.items():
            prefix = json.dumps(k, ensure_ascii=False) + ": "
            items.append(inner + prefix + fmt(x, indent + 1, prefix))
        return "{\n" + ",\n".join(items) + "\n" + pad + "}"
    items = [inner + fmt(x, indent + 1) for x in v]
    return "[\n" + ",\n".join(items) + "\n" + pad + "]"


def formatted(path):
    return fmt(json.loads(path.read_text(encoding="utf-8"))) + "\n"


def files(args):
    for a in args:
        p = pathlib.Path(a)
        yield from (sorted(p.rglob("*.json")) if p.is_dir() else [p])


def main(argv):
    check = "--check" in argv
    bad = 0
    for path in files(a for a in argv if a != "--check"):
        text = formatted(path)
        if path.read_text(encoding="utf-8") != text:
            bad += 1
            if check:
                print(path)
            else:
                path.write_text(text, encoding="utf-8")
    return 1 if check and bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
