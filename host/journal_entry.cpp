/*
 * Turns a window's journal entry into bytes and back. Writing puts the byte length before each
 * text field, so a field may itself hold line breaks or lines that look like headings, with
 * nothing escaped. Reading consumes the bytes from the front in the order they were written, and
 * the first mismatch gives nothing rather than half an entry.
 */
#include "journal_entry.h"

#include <charconv>

namespace pelhost {
namespace {

constexpr std::string_view Heading = "Pelmora journal entry 1\n";

// For example, name "root" with bytes "/home" appends "root 5", a line feed, "/home" and another
// line feed.
void put(std::string& out, std::string_view name, std::string_view bytes) {
  out.append(name).append(" ").append(std::to_string(bytes.size())).append("\n");
  out.append(bytes).append("\n");
}

// Reads the fields of an entry in their order.
class Reader {
 public:
  // Only a view is kept, so the bytes must outlive the reader.
  explicit Reader(std::string_view bytes) : m_rest(bytes) {}

  bool heading() { return take(Heading); }

  // "<name> <number>\n"
  std::optional<std::size_t> number(std::string_view name) {
    if (!take(name) || !take(" ")) return std::nullopt;
    std::size_t n = 0;
    // For an unsigned number from_chars accepts no sign and reports overflow, so "-1" or an
    // oversized length is refused.
    auto [end, ec] = std::from_chars(m_rest.data(), m_rest.data() + m_rest.size(), n);
    if (ec != std::errc() || end == m_rest.data()) return std::nullopt;
    m_rest.remove_prefix(static_cast<std::size_t>(end - m_rest.data()));
    if (!take("\n")) return std::nullopt;
    return n;
  }

  std::optional<std::string> field(std::string_view name) {
    std::optional<std::size_t> n = number(name);
    // This check comes before remove_prefix, which must not go past the end.
    if (!n || *n > m_rest.size()) return std::nullopt;
    std::string bytes(m_rest.substr(0, *n));
    m_rest.remove_prefix(*n);
    if (!take("\n")) return std::nullopt;
    return bytes;
  }

  bool atEnd() const { return m_rest.empty(); }

 private:
  bool take(std::string_view s) {
    if (!m_rest.starts_with(s)) return false;
    m_rest.remove_prefix(s.size());
    return true;
  }
  std::string_view m_rest;
};

}  // namespace

std::string encodeEntry(const JournalEntry& e) {
  std::string out(Heading);
  // The names, spaces, line feeds and cut line take 41 bytes, which leaves 39 of the 80 for the
  // digits of four lengths.
  out.reserve(Heading.size() + e.root.size() + e.caption.size() + e.identity.size() + e.text.size() + 80);
  put(out, "root", e.root);
  put(out, "caption", e.caption);
  put(out, "identity", e.identity);
  out.append("cut ").append(e.cut ? "1" : "0").append("\n");
  put(out, "text", e.text);
  return out;
}

std::optional<std::string> entryRoot(std::string_view head) {
  Reader r(head);
  if (!r.heading()) return std::nullopt;
  std::optional<std::string> root = r.field("root");
  if (!root || root->empty()) return std::nullopt;
  return root;
}

std::optional<JournalEntry> decodeEntry(std::string_view bytes) {
  Reader r(bytes);
  JournalEntry e;
  if (!r.heading()) return std::nullopt;
  std::optional<std::string> root = r.field("root");
  // Each field is read only when the one before it was, so a text at the end proves that all the
  // others are there.
  std::optional<std::string> caption = root ? r.field("caption") : std::nullopt;
  std::optional<std::string> identity = caption ? r.field("identity") : std::nullopt;
  std::optional<std::size_t> cut = identity ? r.number("cut") : std::nullopt;
  std::optional<std::string> text = cut && *cut <= 1 ? r.field("text") : std::nullopt;
  if (!text || !r.atEnd() || root->empty() || caption->empty()) return std::nullopt;
  e.root = std::move(*root);
  e.caption = std::move(*caption);
  e.identity = std::move(*identity);
  e.cut = *cut == 1;
  e.text = std::move(*text);
  return e;
}

}  // namespace pelhost
