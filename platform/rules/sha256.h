#pragma once
// SHA-256 of a byte string, as 64 lower-case hex digits (FIPS 180-4). The
// uninstall log tells by it whether a file is still what the install put
// there.

#include <string>
#include <string_view>

namespace pel::sha256 {

std::string hex(std::string_view bytes);

}  // namespace pel::sha256
