/*
 * Trims the line, matches the option, then unquotes the rest; any mismatch gives nullopt, never a
 * partial path.
 */
#include "command_line.h"

namespace uninstaller {
namespace {

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::optional<std::string> logPathOf(std::string_view commandLine) {
  std::string_view s = trimmed(commandLine);
  // Size is tested first so that s[0] to s[2] exist; a lone -n has size 2 and fails.
  if (s.size() < 3 || s[0] != '-' || (s[1] != 'n' && s[1] != 'N') || (s[2] != ' ' && s[2] != '\t')) {
    return std::nullopt;
  }
  s = trimmed(s.substr(3));
  if (s.starts_with('"')) {
    const std::size_t close = s.find('"', 1);
    if (close == std::string_view::npos || !trimmed(s.substr(close + 1)).empty()) return std::nullopt;
    // For "ab", close is 3, so 2 characters are taken.
    s = s.substr(1, close - 1);
  } else if (s.find('"') != std::string_view::npos) {
    return std::nullopt;
  }
  if (s.empty()) return std::nullopt;
  return std::string(s);
}

}  // namespace uninstaller
