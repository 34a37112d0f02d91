#pragma once
// What setup2 writes into the uninstall log about each thing the install
// made, and what the uninstaller asks of it later: whether a file is still
// exactly what the install put there.
//
//   pel::Result<Entry> e = installer::recordOf(Kind::File, "C:\\WINDOWS\\ST4UNST.EXE");
//   ... later: installer::stillAsRecorded(*e)
//
// A file is recorded by its size, its modification time (nanoseconds) and
// its SHA-256; it is still as recorded when it is a regular file of this
// user (no link), and all three are the same. A file written again with the
// same bytes (a later install) has another modification time: it is not the
// one recorded, and is kept.

#include <string_view>

#include "os/files.h"
#include "rules/result.h"
#include "rules/uninstall_log.h"

namespace installer {

// The log's name and the folder setup2 writes it into, the previous install
// directory setup offers.
inline constexpr const char* LogName = "ST4UNST.LOG";
inline constexpr const char* ProgramFiles = "C:\\Program Files";
inline constexpr const char* InstallFolder = "C:\\Program Files\\Pelmora";
inline constexpr const char* Uninstaller = "ST4UNST.EXE";
// Beside the uninstaller in the Windows directory: the install directory (the
// medium setup2 ran from) as start.ini holds it, whose box helper the
// uninstaller shows its boxes with.
inline constexpr const char* UninstallerMedium = "ST4UNST.INI";

pel::Result<pel::uninstall_log::Entry> recordOf(pel::uninstall_log::Kind kind, std::string_view dosPath);
bool stillAsRecorded(const pel::uninstall_log::Entry& entry);
// The same for a file already looked at: its facts and its bytes.
bool matchesRecord(const pel::uninstall_log::Entry& entry, const pel::files::Facts& facts, std::string_view bytes);

}  // namespace installer
