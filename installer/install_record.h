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

#include "rules/result.h"
#include "rules/uninstall_log.h"

namespace installer {

// The log's name and the folder setup2 writes it into, the previous install
// directory setup offers.
inline constexpr const char* LogName = "ST4UNST.LOG";
inline constexpr const char* ProgramFiles = "C:\\Program Files";
inline constexpr const char* InstallFolder = "C:\\Program Files\\Pelmora";
inline constexpr const char* Uninstaller = "ST4UNST.EXE";

pel::Result<pel::uninstall_log::Entry> recordOf(pel::uninstall_log::Kind kind, std::string_view dosPath);
bool stillAsRecorded(const pel::uninstall_log::Entry& entry);

}  // namespace installer
