#pragma once
// GetWindowsDirectoryA of kernel32 as the programs call it: fills `buffer` with
// the Windows directory followed by a NUL and returns its length (or, when the
// buffer is too small, the size needed, writing nothing). The directory is
// PELMORA_WINDOWS_DIR when that is set, else "C:\WINDOWS".

namespace pel {

unsigned GetWindowsDirectoryA(char* buffer, unsigned size);

}  // namespace pel
