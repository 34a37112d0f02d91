#pragma once
// The Windows Start menu, mirrored into the desktop's application menu.
//
// On Windows 95 the folders below <Windows directory>\Start Menu are the Start
// menu: a program file copied into one shows up there, one deleted goes. On
// Linux the user opens the desktop's application menu, which is made of
// freedesktop.org desktop entries, so the layer keeps a copy of the Start menu
// there. In a program that has the mirror listen to the calls of files.h
// (listenToFiles: the programs that fill or empty a Start-menu folder), whenever
// one of them adds or removes a program file (*.exe) in a folder at or below
// the Start Menu, the whole mirror is brought in line with the folders as
// they are now:
//
//   <Start Menu>\Pelmora\open.exe  (a program file)
//     $XDG_DATA_HOME/applications/org.pelmora.StartMenu.h<H>.Pelmora.open_2eexe.desktop
//         Name=open   Icon=pelmora-window   Path=<the folder>   Exec="<the file>"
//   <Start Menu>\Pelmora           (a folder that holds programs)
//     $XDG_DATA_HOME/desktop-directories/org.pelmora.StartMenu.h<H>.Pelmora.directory
//         the submenu's name, "Pelmora"
//     $XDG_CONFIG_HOME/menus/applications-merged/org.pelmora.StartMenu.h<H>.Pelmora.menu
//         the submenu "Pelmora" of the application menu, listing its entries;
//         the same file in the folders the prefixed menus of the desktops
//         merge (lxde-applications-merged, xfce-, gnome-, kf5-, and the
//         session's own XDG_MENU_PREFIX), which read no other
//   the pictures the entries name
//     $XDG_DATA_HOME/icons/hicolor/32x32/apps/pelmora-window.png (and the others)
//
// <H> tells Start menus of different machine roots apart: eight hex digits
// of the Start Menu's real host path. Only files that carry this Start menu's
// prefix are ever written or removed.
//
//   - Folders below the Start Menu are submenus, nested as the folders are; a
//     first folder named "Programs" is the application menu itself, so
//     Start Menu\Programs\Games and Start Menu\Games are both the submenu
//     "Games", and programs directly in Start Menu or Start Menu\Programs are
//     entries of the application menu itself.
//   - An entry's Name is the file name without ".exe"; its Icon the program's
//     own (see iconFor); Categories "X-Pelmora-StartMenu;", a category of
//     our own, so that a desktop that files entries into submenus of its own
//     by their registered categories ("Utility" into Accessories) lists them
//     only in the submenu of their folder;
//     Path the folder, so the program starts in its
//     Start-menu folder as Windows starts a Start-menu entry; Exec the file,
//     every argument quoted. When PELMORA_ROOT or PELMORA_WINDOWS_DIR is set,
//     Exec starts the program through env with them, so that started from the
//     desktop (which has neither) it sees the same machine.
//   - TryExec names what the entry comes to start, so that the desktop hides
//     the entry while that is missing: in a folder whose start.ini names the
//     install directory (a DOS path, as the launchers read it), the suite's
//     program there (format::installedProgramFor: pelstore.exe, pelpick.exe,
//     pelhost.exe for the launchers, the helper pelmodal for the others), so
//     that the entries leave the menu with the installed suite (apt remove);
//     elsewhere the program file itself. A write of a start.ini brings the
//     entries the mirror holds up to date with it.
//   - A folder with no program left, at or below it, loses its .directory and
//     menu files; a picture that no entry names any more is removed.
//   - A program whose path cannot be written in a desktop entry (not UTF-8, a
//     control character, an "=" in the program's path) gets no entry; a line on
//     stderr says so.
//   - Files are written whole or not at all (a hidden file beside the target,
//     renamed over it) and only when their content changes; one process at a
//     time brings a Start menu's mirror up to date.
//
// PELMORA_START_MENU_MIRROR=0 turns the mirroring off: the calls of files.h
// then leave the desktop's menu alone (what is in it stays).

#include <string>
#include <string_view>
#include <vector>

#include "rules/result.h"

namespace pel::start_menu {

// Whether the calls of files.h mirror the Start menu (PELMORA_START_MENU_MIRROR
// is not "0").
bool enabled();

// Makes the mirror the listener of the calls of files.h (os/file_events.h),
// which from then on tell it what they wrote and removed (noteWritten,
// noteRemoved). A program that fills or empties a Start-menu folder calls it
// once as it starts, before its first file call.
void listenToFiles();

// Told by files.h after a call created or rewrote the file `hostPath`: when
// mirroring is on and it is a program file in a Start-menu folder (or a
// start.ini there while the mirror holds entries), the mirror is brought up
// to date. A failure is told on stderr; the call that wrote the
// file is not affected by it.
void noteWritten(std::string_view hostPath);
// Told by files.h after files were deleted from the folder `hostFolder`.
void noteRemoved(std::string_view hostFolder);

// Brings the mirror of the Start menu of this process's machine in line with
// its folders now, whether mirroring is on or not. With no Start Menu folder
// the mirror is emptied.
Status sync();

// The files the mirror of this machine's Start menu holds now, as host paths:
// its entries, directory entries and menu files (not the pictures, which the
// Start menus of every machine root share). The uninstall log lists them.
Result<std::vector<std::string>> mirrorFiles();
// Whether a real host path (its folders' links resolved) is where one of
// those files goes: directly in one of their folders, with this Start menu's
// prefix and the suffix of that folder's files.
bool isMirrorFile(std::string_view realHostPath);

// Where the mirror goes, from $XDG_DATA_HOME and $XDG_CONFIG_HOME (an unset,
// empty or relative value is taken as ~/.local/share and ~/.config).
struct Places {
  std::string applications;  // <data>/applications
  std::string directories;   // <data>/desktop-directories
  // <config>/menus/applications-merged, then <config>/menus/<prefix>applications-merged
  // for lxde-, xfce-, gnome-, kf5- and XDG_MENU_PREFIX (when it is a plain
  // name of letters, digits, "-", "_" and ".", not beginning with ".")
  std::vector<std::string> menus;
  std::string icons;         // <data>/icons/hicolor/32x32/apps
};
Result<Places> places();

}  // namespace pel::start_menu
