#pragma once
// GetWindowsDirectoryA of kernel32 as the programs call it: fills `buffer` with
// the Windows directory followed by a NUL and returns its length (or, when the
// buffer is too small, the size needed including the NUL, writing nothing). The
// directory is PELMORA_WINDOWS_DIR when that is set and not empty, else
// "C:\WINDOWS".

#include <string>

namespace pel {

unsigned GetWindowsDirectoryA(char* buffer, unsigned size);

// The same directory as a string, for the layer's own use.
std::string windowsDirectory();

}  // namespace pel
