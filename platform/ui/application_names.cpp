/*
 * Turns a program's file name into the name announced to people through a fixed table, and
 * separately holds one such name for the whole process, which the caller must set.
 */
#include "ui/application_names.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace pel::ui {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  // Taking each byte as unsigned char matters: tolower is undefined for negative values other than
  // EOF.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

std::string& current() {
  static std::string name = "Pelmora";
  return name;
}

}  // namespace

std::string applicationNameFor(std::string_view program) {
  std::string name = lower(program);
  // "SETUP.EXE" becomes "setup"; a bare ".exe" stays whole.
  if (name.size() > 4 && name.ends_with(".exe")) name.resize(name.size() - 4);
  struct Known {
    const char* program;
    const char* people;
  };
  // Keys must be lower case without ".exe", or the exact comparison below never matches.
  static constexpr Known known[] = {
      {"pelhost", "Pelmora"},
      {"pelpick", "Pelmora Open"},
      {"open", "Pelmora Open"},
      {"pelstore", "Pelmora Store Under"},
      {"store under", "Pelmora Store Under"},
      {"blank page", "Pelmora Blank Page"},
      {"save", "Pelmora Save"},
      {"print", "Pelmora Print"},
      {"setup", "Pelmora Setup"},
      {"setup2", "Pelmora Setup"},
      {"st4unst", "Pelmora Uninstall"},
  };
  for (const Known& k : known) {
    if (name == k.program) return k.people;
  }
  return "Pelmora";
}

const std::string& applicationName() { return current(); }
void setApplicationName(std::string name) { current() = std::move(name); }

}  // namespace pel::ui
