#!/usr/bin/env python3
"""Fails when a line of the docs is wider than a screen.

Every Markdown file of the folder (docs/*.md): a line of text (a paragraph, a
list item, a heading) holds at most 100 characters, a table row at most 120;
a table whose cells say more becomes a list. Code is left as it is: lines
between ``` fences, and lines indented by four blanks that follow a blank
line or another such line.

    tests/docs/check_line_width.py [DOCS_FOLDER]

Each line too wide is printed as file:line: width.
"""

import pathlib
import sys

TEXT_WIDTH = 100
TABLE_WIDTH = 120


def too_wide(lines):
    """(line number, width, limit) of each line wider than its limit."""
    found = []
    fenced = False
    indented = False
    previous_blank = True
    for number, line in enumerate(lines, start=1):
        blank = line.strip() == ""
        if line.lstrip().startswith("```"):
            fenced = not fenced
            indented = False
        elif not fenced and not blank:
            indented = line.startswith("    ") and (previous_blank or indented)
            limit = TABLE_WIDTH if line.lstrip().startswith("|") else TEXT_WIDTH
            if not indented and len(line) > limit:
                found.append((number, len(line), limit))
        previous_blank = blank
    return found


def main():
    folder = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parents[2] / "docs")
    files = sorted(folder.glob("*.md"))
    if not files:
        print(f"no Markdown file in {folder}")
        return 1
    failed = 0
    for path in files:
        lines = path.read_text(encoding="utf-8").split("\n")
        for number, width, limit in too_wide(lines):
            print(f"{path}:{number}: {width} characters (at most {limit})")
            failed += 1
    if failed:
        print(f"{failed} lines wider than a screen")
        return 1
    print(f"{len(files)} files, every line within {TEXT_WIDTH} (tables {TABLE_WIDTH}) characters")
    return 0


if __name__ == "__main__":
    sys.exit(main())
