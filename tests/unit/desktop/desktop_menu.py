#!/usr/bin/env python3
"""Prints the application menu a desktop builds, as freedesktop.org's menu rules
read it (python3-xdg): one line per entry whose desktop file ID begins with
the first argument and that the desktop shows (an entry whose TryExec names
no program is left out, as every desktop leaves it out),
"<submenu path>\t<entry Name>", "/" between nested
submenus and an empty path for the menu itself. What each menu holds is
what it includes by the rules of the menu files; their layouts, which only
order and hide, are left out (python3-xdg lays out Xfce's menu wrongly). The desktop is chosen as a
session chooses it, by XDG_MENU_PREFIX; the folders by XDG_CONFIG_HOME,
XDG_CONFIG_DIRS, XDG_DATA_HOME and XDG_DATA_DIRS."""

import sys

import xdg.Menu


def walk(menu, path, prefix, out):
    for submenu in menu.Submenus:
        walk(submenu, path + [submenu.getName()], prefix, out)
    for entry in menu.MenuEntries:
        if entry.DesktopFileID.startswith(prefix) and entry.Show is True:
            out.append("/".join(path) + "\t" + entry.DesktopEntry.getName())


def main():
    lines = []
    walk(xdg.Menu.parse(), [], sys.argv[1], lines)
    for line in sorted(lines):
        print(line)


main()
