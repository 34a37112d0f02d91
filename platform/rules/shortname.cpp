#include "rules/shortname.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

#include "rules/dospath.h"

namespace pel::shortname {
namespace {

// Characters a short name may hold besides letters and digits.
bool isShortPunctuation(char c) {
  switch (c) {
    case '!': case '#': case '$': case '%': case '&': case '\'': case '(': case ')':
    case '-': case '@': case '^': case '_': case '`': case '{': case '}': case '~':
      return true;
    default:
      return false;
  }
}

bool isShortChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         isShortPunctuation(c);
}

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string upperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = upper(c);
  return out;
}

// The characters of `part` as they stand in an alias: blanks and periods
// dropped, letters upper case, and '_' for a character a short name cannot
// hold (one '_' per character, also for a character of several UTF-8 bytes).
std::string cleaned(std::string_view part) {
  std::string out;
  for (char c : part) {
    const auto u = static_cast<unsigned char>(c);
    if (c == ' ' || c == '.') continue;
    if (u >= 0x80 && u <= 0xBF) continue;  // continuation byte of a character already counted
    out += isShortChar(c) ? upper(c) : '_';
  }
  return out;
}

struct Parts {
  std::string base;
  std::string ext;
};

// Base and extension of the alias of a long name: the extension follows the
// last period that has something other than periods and blanks before it.
Parts aliasParts(std::string_view name) {
  Parts p;
  const std::size_t lead = name.find_first_not_of(". ");
  const std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && lead != std::string_view::npos && dot > lead) {
    p.base = cleaned(name.substr(0, dot));
    p.ext = cleaned(name.substr(dot + 1)).substr(0, 3);
  } else {
    p.base = cleaned(name);
  }
  if (p.base.empty()) p.base = "_";
  return p;
}

// The part of an alias before its number's tilde: the base cut so that the
// alias keeps to eight characters ("DOCUME" for ~1 to ~9, "DOCUM" for ~10 to
// ~99, ...; one character at the least).
std::size_t keptFor(std::size_t digits) {
  const std::size_t tail = digits + 1;
  return tail >= 8 ? 1 : 8 - tail;
}

std::string makeAlias(std::string_view kept, const std::string& ext, int number) {
  std::string out(kept);
  out += '~';
  out += std::to_string(number);
  if (!ext.empty()) out += "." + ext;
  return out;
}

// The numbers of one digit count (1 to 9, 10 to 99, ...) of one cut base and
// extension that are taken already, from the lowest up: `next` is the first
// one not known to be taken. Each name takes the lowest number not taken, so
// the numbers below `next` stay taken and each is looked at once, however many
// names share the stem.
struct NumberRun {
  int next = 0;
};

}  // namespace

bool isShortName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  std::string_view ext;
  if (dot != std::string_view::npos) {
    ext = name.substr(dot + 1);
    if (ext.empty() || ext.size() > 3 || ext.find('.') != std::string_view::npos) return false;
  }
  if (base.empty() || base.size() > 8) return false;
  return std::all_of(base.begin(), base.end(), isShortChar) && std::all_of(ext.begin(), ext.end(), isShortChar);
}

std::vector<std::optional<std::string>> aliasesFor(const std::vector<std::string>& names) {
  std::vector<std::optional<std::string>> out(names.size());
  // Names that are short already hold their own form; no alias may take it.
  std::unordered_set<std::string> taken;
  for (const std::string& n : names) {
    if (isShortName(n)) taken.insert(upperAscii(n));
  }
  std::vector<std::size_t> order(names.size());
  std::iota(order.begin(), order.end(), 0);
  std::vector<std::string> folded(names.size());
  for (std::size_t k = 0; k < names.size(); ++k) folded[k] = dospath::foldCase(names[k]);
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const int c = folded[a].compare(folded[b]);
    return c != 0 ? c < 0 : names[a] < names[b];
  });
  // One run of numbers for each cut base, extension and digit count; and for
  // each six-letter base and extension, the first digit count whose run may
  // still have room (the names that share them walk the same runs, and a run
  // full once stays full).
  std::unordered_map<std::string, NumberRun> runs;
  std::unordered_map<std::string, std::size_t> firstOpen;
  runs.reserve(names.size());
  taken.reserve(names.size() * 2);
  std::string key;
  for (std::size_t k : order) {
    const std::string& name = names[k];
    if (name.empty() || name == "." || name == ".." || isShortName(name)) continue;
    const Parts parts = aliasParts(name);
    key.assign(std::string_view(parts.base).substr(0, keptFor(1)));
    key += '.';
    key += parts.ext;
    std::size_t& open = firstOpen[key];
    if (open == 0) open = 1;
    int lowest = 1;
    for (std::size_t d = 1; d < open; ++d) lowest *= 10;
    for (std::size_t digits = open;; ++digits) {
      const int highest = digits >= 10 ? std::numeric_limits<int>::max() : lowest * 10 - 1;
      const std::string_view kept = std::string_view(parts.base).substr(0, keptFor(digits));
      key.assign(kept);
      key += '.';
      key += parts.ext;
      key += static_cast<char>('0' + digits);  // the base holds no period: one key, one run
      NumberRun& run = runs[key];
      if (run.next == 0) run.next = lowest;
      for (; run.next <= highest && run.next > 0; ++run.next) {
        std::string alias = makeAlias(kept, parts.ext, run.next);
        if (taken.insert(alias).second) {
          out[k] = std::move(alias);
          break;
        }
      }
      if (out[k]) {
        ++run.next;
        break;
      }
      open = digits + 1;
      lowest = highest + 1;
    }
  }
  return out;
}

}  // namespace pel::shortname
