/*
 * Looks each byte up in a table built at compile time and stops at the first that isn't plain; an
 * empty name passes.
 */
#include "os/plain_name.h"

#include <array>

namespace pel::plainname {
namespace {

constexpr std::array<bool, 256> plainBytes() {
  std::array<bool, 256> plain{};
  for (int b = 0x20; b <= 0x7E; ++b) plain[static_cast<std::size_t>(b)] = true;
  for (unsigned char b : {'"', '*', ':', '<', '>', '?', '\\', '|'}) plain[b] = false;
  return plain;
}

constexpr std::array<bool, 256> kPlain = plainBytes();

}  // namespace

bool readsAsItIs(std::string_view hostName) {
  for (char c : hostName) {
    // Without the cast, bytes from 0x80 up could give negative indexes.
    if (!kPlain[static_cast<unsigned char>(c)]) return false;
  }
  return true;
}

}  // namespace pel::plainname
