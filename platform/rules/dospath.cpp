#include "rules/dospath.h"

#include <cstdint>
#include <cstring>
#include <optional>

namespace pel::dospath {
namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Splits UTF-8 text into code points. A byte that does not start a well-formed
// sequence stands for itself, so every byte string has a decoding.
std::u32string decode(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    int extra = 0;
    char32_t cp = b0;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      extra = 1;
      cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      extra = 2;
      cp = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      extra = 3;
      cp = b0 & 0x07;
    }
    bool ok = extra > 0 && i + static_cast<std::size_t>(extra) < text.size();
    for (int k = 1; ok && k <= extra; ++k) {
      const auto b = static_cast<unsigned char>(text[i + k]);
      if ((b & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (b & 0x3F);
    }
    if (ok && ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
               (cp >= 0xD800 && cp <= 0xDFFF))) {
      ok = false;
    }
    if (ok) {
      out.push_back(cp);
      i += static_cast<std::size_t>(extra) + 1;
    } else {
      out.push_back(b0);
      ++i;
    }
  }
  return out;
}

bool matchFrom(const std::u32string& name, const std::u32string& pattern) {
  const std::size_t n = name.size();
  const std::size_t m = pattern.size();
  // memo[i * (m + 1) + j]: 0 unknown, 1 no, 2 yes.
  std::vector<std::uint8_t> memo((n + 1) * (m + 1), 0);
  auto solve = [&](auto& self, std::size_t i, std::size_t j) -> bool {
    std::uint8_t& slot = memo[i * (m + 1) + j];
    if (slot != 0) return slot == 2;
    bool result = false;
    if (j == m) {
      result = i == n;
    } else if (pattern[j] == U'*') {
      result = self(self, i, j + 1) || (i < n && self(self, i + 1, j));
    } else if (pattern[j] == U'?') {
      // As in DOS, a ? also matches nothing at the end of the name or before
      // a period: "a?.txt" matches "a.txt".
      result = (i < n && self(self, i + 1, j + 1)) || ((i == n || name[i] == U'.') && self(self, i, j + 1));
    } else {
      result = i < n && name[i] == pattern[j] && self(self, i + 1, j + 1);
    }
    slot = result ? 2 : 1;
    return result;
  };
  return solve(solve, 0, 0);
}

}  // namespace

std::string FullPath::text() const {
  std::string out;
  out += drive;
  out += ":\\";
  for (std::size_t k = 0; k < parts.size(); ++k) {
    if (k > 0) out += '\\';
    out += parts[k];
  }
  return out;
}

FullPath CurrentDirs::dirOf(char d) const {
  FullPath p;
  p.drive = upperAscii(d);
  if (p.drive >= 'A' && p.drive <= 'Z') p.parts = dirs[static_cast<std::size_t>(p.drive - 'A')];
  return p;
}

std::optional<FullPath> resolve(std::string_view path, const CurrentDirs& cwd) {
  if (path.empty()) return std::nullopt;
  FullPath out;
  std::string_view rest = path;
  if (path.size() >= 2 && path[1] == ':') {
    if (!isAsciiLetter(path[0])) return std::nullopt;
    out.drive = upperAscii(path[0]);
    rest = path.substr(2);
  } else {
    out.drive = upperAscii(cwd.drive);
    if (out.drive < 'A' || out.drive > 'Z') return std::nullopt;
  }
  if (rest.empty() || !isSeparator(rest.front())) {
    out.parts = cwd.dirs[static_cast<std::size_t>(out.drive - 'A')];
  }
  std::size_t pos = 0;
  while (pos <= rest.size()) {
    std::size_t end = pos;
    while (end < rest.size() && !isSeparator(rest[end])) ++end;
    const std::string_view name = rest.substr(pos, end - pos);
    if (name.empty() || name == ".") {
      // Doubled or trailing separators and "." name no folder of their own.
    } else if (name == "..") {
      if (!out.parts.empty()) out.parts.pop_back();
    } else if (!isValidName(name)) {
      return std::nullopt;
    } else {
      out.parts.emplace_back(name);
    }
    pos = end + 1;
  }
  return out;
}

FolderAndName splitLastName(std::string_view path) {
  std::size_t cut = path.find_last_of("\\/");
  if (cut != std::string_view::npos) {
    ++cut;
  } else if (path.size() >= 2 && path[1] == ':') {
    cut = 2;
  } else {
    cut = 0;
  }
  return {path.substr(0, cut), path.substr(cut)};
}

bool isFullyQualified(std::string_view path) {
  return path.size() >= 3 && isAsciiLetter(path[0]) && path[1] == ':' && isSeparator(path[2]);
}

bool isValidName(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) return false;
    switch (c) {
      case '\\':
      case '/':
      case ':':
      case '<':
      case '>':
      case '"':
      case '|':
      case '?':
      case '*':
        return false;
      default:
        break;
    }
  }
  return true;
}

namespace {

// Eight ASCII bytes at once (none above 0x7F): A..Z to a..z. Each byte's
// seven low bits plus a constant carry into its own top bit only, which then
// says whether the byte is past 'Z' and whether it is 'A' or past.
std::uint64_t foldAsciiWord(std::uint64_t word) {
  constexpr std::uint64_t ones = 0x0101010101010101ull;
  const std::uint64_t low = word & (0x7F * ones);
  const std::uint64_t pastZ = low + (0x7F - 'Z') * ones;
  const std::uint64_t fromA = low + (0x80 - 'A') * ones;
  const std::uint64_t upper = fromA & ~pastZ & (0x80 * ones);
  return word | (upper >> 2);
}

}  // namespace

void foldCaseInto(std::string_view text, char* out) {
  constexpr std::uint64_t high = 0x8080808080808080ull;
  std::size_t i = 0;
  while (i < text.size()) {
    std::uint64_t word = 0;
    if (i + 8 <= text.size()) {
      std::memcpy(&word, text.data() + i, 8);
      if ((word & high) == 0) {
        word = foldAsciiWord(word);
        std::memcpy(out + i, &word, 8);
        i += 8;
        continue;
      }
    }
    const auto b = static_cast<unsigned char>(text[i]);
    if (b >= 'A' && b <= 'Z') {
      out[i] = static_cast<char>(b - 'A' + 'a');
    } else if (b == 0xC3 && i + 1 < text.size()) {
      // U+00C0..U+00DE, the upper-case letters of Latin-1 (U+00D7 is the
      // multiplication sign), are C3 80..C3 9E; their lower-case forms are
      // 0x20 further on.
      const auto b1 = static_cast<unsigned char>(text[i + 1]);
      out[i] = text[i];
      out[i + 1] = (b1 >= 0x80 && b1 <= 0x9E && b1 != 0x97) ? static_cast<char>(b1 + 0x20) : text[i + 1];
      ++i;
    } else {
      out[i] = text[i];
    }
    ++i;
  }
}

std::string foldCase(std::string_view text) {
  std::string out(text.size(), '\0');
  foldCaseInto(text, out.data());
  return out;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && foldCase(a) == foldCase(b);
}

namespace {

// "*" and then plain ASCII text that does not end in a period ("*.txt"): the
// name ends in that text, letter case aside. ASCII characters are each one
// byte of a name's text, and a byte that is none never decodes to one, so the
// bytes answer as the decoded characters would, without decoding a name of a
// large folder or allocating for it.
std::optional<bool> endsAsPattern(std::string_view name, std::string_view pattern) {
  if (pattern.size() < 2 || pattern.front() != '*' || pattern.back() == '.') return std::nullopt;
  const std::string_view tail = pattern.substr(1);
  for (char c : tail) {
    if (c == '*' || c == '?' || static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
  }
  if (name.size() < tail.size()) return false;
  const std::string_view end = name.substr(name.size() - tail.size());
  for (std::size_t i = 0; i < tail.size(); ++i) {
    if (lowerAscii(end[i]) != lowerAscii(tail[i])) return false;
  }
  return true;
}

}  // namespace

bool matchesPattern(std::string_view name, std::string_view pattern) {
  if (pattern == "*" || pattern == "*.*") return true;
  if (std::optional<bool> ends = endsAsPattern(name, pattern)) return *ends;
  const std::u32string n = decode(foldCase(name));
  const std::u32string p = decode(foldCase(pattern));
  if (matchFrom(n, p)) return true;
  // A name without a period matches as if it ended in one, so "*.*" and
  // "readme.*" find "readme" and "*." finds only names without an extension.
  if (n.find(U'.') == std::u32string::npos) return matchFrom(n + U'.', p);
  return false;
}

}  // namespace pel::dospath
