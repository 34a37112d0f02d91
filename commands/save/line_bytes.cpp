#include "line_bytes.h"

#include <cstdint>
#include <cstring>

#include "os/codepage.h"

namespace save {
namespace {

bool isAscii(std::string_view s) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data());
  const unsigned char* end = p + s.size();
  for (; end - p >= 8; p += 8) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    if (word & 0x8080808080808080ull) return false;
  }
  for (; p < end; ++p) {
    if (*p & 0x80) return false;
  }
  return true;
}

// The end of the block that starts at `from`: about kBlockBytes on, moved
// back to the start of a character, so that no character is split.
std::size_t blockEnd(std::string_view text, std::size_t from) {
  if (text.size() - from <= LineBytes::kBlockBytes) return text.size();
  std::size_t end = from + LineBytes::kBlockBytes;
  while (end > from && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return end > from ? end : from + LineBytes::kBlockBytes;
}

}  // namespace

LineBytes::LineBytes(pel::dde::HeldText text) : m_text(std::move(text)) {
  const std::string_view all = m_text.view();
  for (std::size_t from = 0; from < all.size();) {
    const std::size_t end = blockEnd(all, from);
    const std::string_view block = all.substr(from, end - from);
    from = end;
    if (isAscii(block)) {
      add(block);
      continue;
    }
    std::string bytes = pel::codepage::toBytes(block);
    if (bytes == block) {
      add(block);
      continue;
    }
    m_converted.push_back(std::move(bytes));
    add(m_converted.back());
  }
  add("\r\n");
}

void LineBytes::add(std::string_view piece) {
  if (piece.empty()) return;
  m_size += piece.size();
  // A piece that goes on where the last one ended joins it.
  if (!m_pieces.empty() && m_pieces.back().data() + m_pieces.back().size() == piece.data()) {
    m_pieces.back() = std::string_view(m_pieces.back().data(), m_pieces.back().size() + piece.size());
    return;
  }
  m_pieces.push_back(piece);
}

std::string LineBytes::joined() const {
  std::string all;
  all.reserve(m_size);
  for (std::string_view p : m_pieces) all += p;
  return all;
}

}  // namespace save
