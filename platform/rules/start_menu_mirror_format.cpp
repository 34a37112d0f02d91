#include "rules/start_menu_mirror_format.h"

#include <cstdint>
#include <cstdio>

namespace pel::start_menu::format {

namespace {

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Folds only A to Z, whatever the locale; bytes of UTF-8 characters must match exactly.
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  }
  return true;
}

// The length of the well-formed UTF-8 sequence at the start of `s` (no
// overlong forms, surrogates or code points past U+10FFFF), 0 when there is none.
std::size_t sequenceLength(std::string_view s) {
  // Reads the first byte at once, so `s` must not be empty; both callers loop only while text is
  // left.
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char first = b(0);
  if (first < 0x80) return 1;
  std::size_t n;
  char32_t cp;
  // C0 and C1 could only start overlong forms and F5 upwards only code points past U+10FFFF, so
  // they fall through to 0. The mask keeps the payload bits: E2 82 AC starts with 2, becomes 0x82
  // and ends as 0x20AC.
  if (first >= 0xC2 && first <= 0xDF) {
    n = 2;
    cp = first & 0x1F;
  } else if (first >= 0xE0 && first <= 0xEF) {
    n = 3;
    cp = first & 0x0F;
  } else if (first >= 0xF0 && first <= 0xF4) {
    n = 4;
    cp = first & 0x07;
  } else {
    return 0;
  }
  if (s.size() < n) return 0;
  for (std::size_t i = 1; i < n; ++i) {
    if ((b(i) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i) & 0x3F);
  }
  // The first byte alone doesn't rule out every bad form: E0 80 80 decodes to 0 and F4 90 80 80 to
  // 0x110000, and both are caught here.
  if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return 0;
  if (cp >= 0xD800 && cp <= 0xDFFF) return 0;
  return n;
}

// U+FFFD, what stands for a character that XML cannot hold.
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

}  // namespace

bool representable(std::string_view text) {
  while (!text.empty()) {
    const auto c = static_cast<unsigned char>(text[0]);
    if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F) return false;
    const std::size_t n = sequenceLength(text);
    if (n == 0) return false;
    text.remove_prefix(n);
  }
  return true;
}

std::string escapeValue(std::string_view value) {
  std::string out;
  out.reserve(value.size() + 8);
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      // Only the outermost blank at each end is escaped, which is enough to shield the blanks next
      // to it: two blanks and "a" become "\s a". A value of a single blank is both first and last
      // and becomes one "\s".
      case ' ':
        // Blanks around a value are not part of it when it is read back.
        out += (i == 0 || i + 1 == value.size()) ? "\\s" : " ";
        break;
      default: out += c;
    }
  }
  return out;
}

// The result still needs escapeValue, which doubles the backslashes added here: $ becomes \$ here
// and \\$ in the file. A percent sign is doubled because Exec reads a single one as the start of a
// field code.
std::string quoteArgument(std::string_view argument) {
  std::string out = "\"";
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    if (c == '%') out += '%';
    out += c;
  }
  out += '"';
  return out;
}

// Quoting must come before escaping, since a reader undoes them in the opposite order. The line is
// escaped once as a whole, so callers must not escape it again. An "=" in the path is refused even
// when there are no assignments.
std::optional<std::string> execValue(std::string_view program, const std::vector<std::string>& assignments) {
  if (program.empty() || program.front() != '/' || program.find('=') != std::string_view::npos ||
      !representable(program)) {
    return std::nullopt;
  }
  std::string line;
  if (!assignments.empty()) {
    line = "env";
    for (const std::string& a : assignments) {
      if (!representable(a)) return std::nullopt;
      line += ' ';
      line += quoteArgument(a);
    }
    line += ' ';
  }
  line += quoteArgument(program);
  return escapeValue(line);
}

// The cast keeps bytes from 0x80 up from being sign-extended into the upper bits, and the
// multiplication wraps modulo 2^32. Leading zeros are printed, so the length is always eight,
// which idElement counts on.
std::string hash8(std::string_view text) {
  std::uint32_t h = 2166136261u;
  for (char c : text) {
    h ^= static_cast<unsigned char>(c);
    h *= 16777619u;
  }
  char out[9];
  std::snprintf(out, sizeof out, "%08x", h);
  return out;
}

// An underscore is itself written "_5f", so a kept character can't be mistaken for an escape: "7
// up" becomes "_37_20up" and "_37" becomes "_5f37". The lone "_" for an empty text is likewise
// produced by no other text.
std::string idElement(std::string_view text) {
  if (text.empty()) return "_";
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    const bool digit = c >= '0' && c <= '9';
    if (letter || (digit && i > 0)) {
      out += c;
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "_%02x", static_cast<unsigned char>(c));
      out += hex;
    }
  }
  // The cut keeps 90 characters, and "_h" with eight digits brings the element back to exactly
  // 100. The hash is taken of the original text, so long names that differ only past the cut still
  // get different endings unless their hashes collide.
  constexpr std::size_t kLongest = 100;
  if (out.size() > kLongest) out = out.substr(0, kLongest - 10) + "_h" + hash8(text);
  return out;
}

// The size must exceed four, so a file called just ".exe" keeps its name instead of becoming
// empty.
std::string programName(std::string_view fileName) {
  if (fileName.size() > 4 && equalsIgnoringAsciiCase(fileName.substr(fileName.size() - 4), ".exe")) {
    fileName.remove_suffix(4);
  }
  return std::string(fileName);
}

std::string iconFor(std::string_view name) {
  if (equalsIgnoringAsciiCase(name, "pelstore")) return "pelmora-floppy";
  if (equalsIgnoringAsciiCase(name, "setup")) return "pelmora-cdrom";
  if (equalsIgnoringAsciiCase(name, "pelhost")) return "pelmora-snowflake";
  return "pelmora-window";
}

std::string installedProgramFor(std::string_view fileName) {
  const std::string name = programName(fileName);
  if (equalsIgnoringAsciiCase(name, "store under")) return "pelstore.exe";
  if (equalsIgnoringAsciiCase(name, "open")) return "pelpick.exe";
  if (equalsIgnoringAsciiCase(name, "blank page")) return "pelhost.exe";
  return "pelmodal";
}

std::string desktopEntry(const Application& app) {
  return "# An entry of Pelmora's Start menu. Pelmora rewrites or removes this file\n"
         "# whenever the Start-menu folder changes.\n"
         "[Desktop Entry]\n"
         "Type=Application\n"
         "Version=1.4\n"
         "Name=" + escapeValue(app.name) + "\n"
         "Icon=" + escapeValue(app.icon) + "\n"
         "Path=" + escapeValue(app.path) + "\n"
         "Exec=" + app.exec + "\n"
         "TryExec=" + escapeValue(app.tryExec) + "\n"
         "Categories=X-Pelmora-StartMenu;\n"
         "Terminal=false\n"
         "StartupNotify=false\n";
}

std::string directoryEntry(std::string_view name) {
  return "# A folder of Pelmora's Start menu, as a submenu.\n"
         "[Desktop Entry]\n"
         "Type=Directory\n"
         "Version=1.4\n"
         "Name=" + escapeValue(name) + "\n"
         "Icon=folder\n";
}

std::string xmlText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const char c = text[0];
    const std::size_t n = sequenceLength(text);
    const std::string_view one = text.substr(0, n == 0 ? 1 : n);
    // At least one byte is taken each round, so the loop ends on malformed input too, and each bad
    // byte gets its own replacement character.
    text.remove_prefix(one.size());
    // U+FFFE and U+FFFF (EF BF BE, EF BF BF), control characters other than
    // tab and LF, and bytes that are not UTF-8 cannot stand in XML at all, not
    // even as a character reference.
    const bool unwritable = n == 0 || one == "\xEF\xBF\xBE" || one == "\xEF\xBF\xBF" ||
                            (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r');
    if (unwritable) {
      out += kReplacementCharacter;
      continue;
    }
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      // A reader turns a CR of the text into LF; the reference keeps it.
      case '\r': out += "&#xD;"; break;
      default: out += one;
    }
  }
  return out;
}

namespace {

// Writes what stands inside a Menu element; the caller writes the element and its Name. Submenu
// names come from the map's keys, not from Menu::name, and appear in the map's sorted order.
void appendMenuBody(const Menu& menu, const std::string& indent, std::string& out) {
  if (!menu.directory.empty()) out += indent + "<Directory>" + xmlText(menu.directory) + "</Directory>\n";
  if (!menu.entries.empty()) {
    out += indent + "<Include>\n";
    for (const std::string& id : menu.entries) out += indent + "  <Filename>" + xmlText(id) + "</Filename>\n";
    out += indent + "</Include>\n";
  }
  for (const auto& [name, sub] : menu.submenus) {
    out += indent + "<Menu>\n";
    out += indent + "  <Name>" + xmlText(name) + "</Name>\n";
    appendMenuBody(sub, indent + "  ", out);
    out += indent + "</Menu>\n";
  }
}

}  // namespace

std::string menuFile(const Menu& root) {
  std::string out =
      "<!-- Pelmora's Start menu. Pelmora rewrites or removes this file whenever the Start-menu folders "
      "change. -->\n"
      "<Menu>\n"
      "  <Name>Applications</Name>\n";
  // The root's entries join the existing Applications menu, so its directory is cleared on a copy;
  // otherwise the file would give that menu a directory entry of its own.
  Menu body = root;
  body.directory.clear();
  appendMenuBody(body, "  ", out);
  out += "</Menu>\n";
  return out;
}

}  // namespace pel::start_menu::format
