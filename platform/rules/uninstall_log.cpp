/*
 * Writes the entries of an install as tab-separated lines and reads them back under strict checks.
 * parse takes the text line by line, splits each into fields, and lets the kind decide how many
 * fields there must be and which checks they get. One bad line refuses the whole log, so a caller
 * never receives part of it.
 */
#include "rules/uninstall_log.h"

#include <charconv>

namespace pel::uninstall_log {
namespace {

const char* kindName(Kind k) {
  switch (k) {
    case Kind::File: return "file";
    case Kind::Folder: return "folder";
    case Kind::Menu: return "menu";
  }
  return "";
}

// The loop runs one step past the end to push the last field, so an empty line gives one empty
// field, which parse refuses. The views point into the caller's text.
std::vector<std::string_view> fields(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= line.size(); ++i) {
    if (i == line.size() || line[i] == '\t') {
      out.push_back(line.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

// The digit check keeps out signs, which from_chars would accept as a minus. Nineteen digits can
// still exceed 64 bits: 9999999999999999999 passes the length check and fails in from_chars.
bool number(std::string_view s, std::int64_t& out) {
  if (s.empty() || s.size() > 19) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return std::from_chars(s.data(), s.data() + s.size(), out).ec == std::errc();
}

bool hash(std::string_view s) {
  if (s.size() != 64) return false;
  for (char c : s) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// "C:\..." with a letter, and nothing that ends a line or a field.
bool fullPath(std::string_view p) {
  if (p.size() < 3 || !((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) || p[1] != ':' ||
      (p[2] != '\\' && p[2] != '/')) {
    return false;
  }
  for (char c : p) {
    if (c == '\r' || c == '\n' || c == '\0') return false;
  }
  return true;
}

// Starts after "C:\", so the path must have passed fullPath first. Only whole names count:
// "C:\A\..\B" is caught, "C:\A..B" is not.
bool hasDotName(std::string_view p) {
  std::size_t start = 3;
  for (std::size_t i = start; i <= p.size(); ++i) {
    if (i == p.size() || p[i] == '\\' || p[i] == '/') {
      const std::string_view name = p.substr(start, i - start);
      if (name == "." || name == "..") return true;
      start = i + 1;
    }
  }
  return false;
}

}  // namespace

std::string format(const std::vector<Entry>& entries) {
  std::string out = std::string(FirstLine) + "\r\n";
  for (const Entry& e : entries) {
    out += kindName(e.kind);
    if (e.kind != Kind::Folder) {
      out += "\t" + std::to_string(e.size) + "\t" + std::to_string(e.modifiedNs) + "\t" + e.sha256;
    }
    out += "\t" + e.path + "\r\n";
  }
  return out;
}

Parsed parse(std::string_view text) {
  Parsed p;
  int n = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    start = end + 1;
    ++n;
    // Drops the entries already read, so a fault always comes with an empty list and the line
    // number.
    auto refuse = [&](Fault f) {
      p.fault = f;
      p.line = n;
      p.entries.clear();
      return p;
    };
    if (n == 1) {
      if (line != FirstLine) return refuse(Fault::Garbled);
      continue;
    }
    const std::vector<std::string_view> f = fields(line);
    Entry e;
    if (f.size() == 2 && f[0] == "folder") {
      e.kind = Kind::Folder;
    } else if (f.size() == 5 && (f[0] == "file" || f[0] == "menu") && number(f[1], e.size) &&
               number(f[2], e.modifiedNs) && hash(f[3])) {
      e.kind = f[0] == "file" ? Kind::File : Kind::Menu;
      e.sha256 = std::string(f[3]);
    } else {
      return refuse(Fault::Garbled);
    }
    e.path = std::string(f.back());
    if (!fullPath(e.path)) return refuse(Fault::Garbled);
    if (hasDotName(e.path)) return refuse(Fault::Foreign);
    p.entries.push_back(std::move(e));
  }
  // Empty text never enters the loop and would otherwise pass as a valid log without entries.
  if (n == 0) {
    p.fault = Fault::Garbled;
    p.line = 1;
  }
  return p;
}

}  // namespace pel::uninstall_log
