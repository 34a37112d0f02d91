#pragma once
// setup2's last step: the uninstaller and its log.
//
//   1. ST4UNST.EXE of the medium is copied into the Windows directory, where
//      setup starts it (when the medium has one), and ST4UNST.INI beside it
//      names the medium, whose box helper the copy shows its boxes with
//      (uninstaller/box_helper.h).
//   2. C:\Program Files\Pelmora is made (and C:\Program Files, when missing).
//   3. ST4UNST.LOG is written there, whole or not at all: a "file" line for
//      each file of the Start-menu folder (setup has just emptied and filled
//      it: its entries and start.ini) and for the uninstaller and its
//      ST4UNST.INI, a "menu" line
//      for each file of the desktop's menu that the Start-menu mirror holds,
//      and a "folder" line for the Start-menu folder, C:\Program Files\Pelmora
//      and, when this install made it, C:\Program Files
//      (rules/uninstall_log.h).
//
// The error of the log's write, or of what it needs; copying the uninstaller
// and making the folders are steps whose failure shows in the write.

#include <string>

#include "rules/result.h"

namespace installer {

pel::Status writeUninstallLog(const std::string& mediumFolder, const std::string& windowsDirectory,
                              const std::string& startMenuFolder);

// Where the log goes: InstallFolder\ST4UNST.LOG.
std::string logPath();

}  // namespace installer
