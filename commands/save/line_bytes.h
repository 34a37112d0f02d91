#pragma once
// What a text file of the suite holds for a text: its bytes in the code page,
// the line ended by CR LF, given as pieces to be written one after the other
// rather than as one string. Where the code page leaves the text's bytes as
// they are (ASCII always; most of a text under UTF-8), a piece is the text
// itself, where it lies (for a fetched document, in the bus message); only
// the stretches the code page changes are converted, a block at a time. A
// document of many megabytes is so written without a copy of it being made.
//
//   LineBytes line(link.takeText());
//   files::replaceContents(path, line.pieces());

#include <cstddef>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dde/held_text.h"

namespace save {

class LineBytes {
 public:
  explicit LineBytes(pel::dde::HeldText text);
  LineBytes(const LineBytes&) = delete;
  LineBytes& operator=(const LineBytes&) = delete;

  std::span<const std::string_view> pieces() const { return m_pieces; }
  std::size_t size() const { return m_size; }
  // The bytes joined (tests, and the rare writes that need them whole).
  std::string joined() const;

  // The text is looked at in blocks of about this many bytes.
  static constexpr std::size_t kBlockBytes = 64 * 1024;

 private:
  void add(std::string_view piece);

  pel::dde::HeldText m_text;
  std::deque<std::string> m_converted;
  std::vector<std::string_view> m_pieces;
  std::size_t m_size = 0;
};

}  // namespace save
