#pragma once
// Internal to the layer: the quick way through a folder's names. Most host
// names are printable ASCII that a DOS name holds as it is; their text is
// their bytes (codepage::hostNameToText gives them back unchanged), so a
// listing takes them as they are and converts only the others.

#include <string_view>

namespace pel::plainname {

// Whether every byte of `hostName` is printable ASCII (0x20..0x7E) other than
// the characters a DOS name cannot hold (" * : < > ? \ |).
bool readsAsItIs(std::string_view hostName);

}  // namespace pel::plainname
