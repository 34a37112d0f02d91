/*
 * Turns a run-time error number into its fixed English message with one switch over the constants
 * of err. It keeps no state and reads no Error, so a failure's own detail text plays no part in
 * the result.
 */
#include "rules/result.h"

namespace pel {

// Each constant of err has a case here, and a number without one falls to the default: 53 gives
// "File not found", while 0 or 9 gives the application-defined text. The result is therefore never
// empty, but the default text doesn't tell which number was passed.
std::string errorMessage(int number) {
  switch (number) {
    case err::InvalidProcedureCall: return "Invalid procedure call";
    case err::BadFileNameOrNumber: return "Bad file name or number";
    case err::FileNotFound: return "File not found";
    case err::BadFileMode: return "Bad file mode";
    case err::FileAlreadyOpen: return "File already open";
    case err::DeviceIoError: return "Device I/O error";
    case err::FileAlreadyExists: return "File already exists";
    case err::DiskFull: return "Disk full";
    case err::InputPastEndOfFile: return "Input past end of file";
    case err::BadRecordNumber: return "Bad record number";
    case err::RenameAcrossDrives: return "Can't rename with different drive";
    case err::TooManyFiles: return "Too many files";
    case err::DeviceUnavailable: return "Device unavailable";
    case err::PermissionDenied: return "Permission denied";
    case err::DiskNotReady: return "Disk not ready";
    case err::PathFileAccessError: return "Path/File access error";
    case err::PathNotFound: return "Path not found";
    case err::NoForeignApplication: return "No foreign application responded to a DDE initiate";
    case err::ForeignApplicationRefused: return "Foreign application won't perform DDE method or operation";
    case err::LinkTimeout: return "Timeout while waiting for DDE response";
    case err::NoChannelOpen: return "DDE Method invoked with no channel open";
    default: return "Application-defined or object-defined error";
  }
}

}  // namespace pel
