/*
 * Cuts a byte stream into whole messages, whether the bytes are pushed in with feed or pulled with
 * readFrom. They gather in a stage until a fixed header is there; messageLength then sizes a
 * buffer for that message, and what has not arrived yet goes straight into it. A complete message
 * is parsed and queued for take in order of arrival. While m_message is set the stage is empty.
 * Once the state leaves Open nothing more is read, but queued messages can still be taken.
 */
#include "dde/wire_reader.h"

#include <cerrno>
#include <cstring>

#include <sys/mman.h>

namespace pel::dde::wire {
namespace {

// A message's buffer. One of many megabytes is mapped on its own and given
// huge pages where the system allows them: its pages are then taken and
// given back a few hundred times fewer than at 4 KiB each.
std::shared_ptr<char[]> bufferOf(std::size_t length) {
  constexpr std::size_t kLarge = std::size_t(4) << 20;
  if (length >= kLarge) {
    void* p = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // A failed mapping is no error: the heap serves instead.
    if (p != MAP_FAILED) {
      ::madvise(p, length, MADV_HUGEPAGE);
      return std::shared_ptr<char[]>(static_cast<char*>(p), [length](char* q) { ::munmap(q, length); });
    }
  }
  return std::shared_ptr<char[]>(new char[length]);
}

}  // namespace

MessageReader::MessageReader() : m_stage(new char[kStageBytes]) {}

void MessageReader::finish(std::shared_ptr<char[]> bytes, std::size_t length) {
  ParsedMessage parsed = parseMessage(std::shared_ptr<const char[]>(std::move(bytes)), length);
  if (!parsed.error.empty()) {
    m_state = State::Broken;
    m_error = std::move(parsed.error);
    return;
  }
  // A message of unknown type is dropped and reading goes on after it.
  if (!parsed.unknownType) m_ready.push_back(std::move(parsed.message));
}

void MessageReader::cut() {
  while (m_state == State::Open && !m_message && m_end - m_begin >= kFixedHeaderBytes) {
    std::string why;
    const std::optional<std::size_t> length = messageLength(m_stage.get() + m_begin, &why);
    if (!length) {
      m_state = State::Broken;
      m_error = std::move(why);
      return;
    }
    // The stage may hold only part of this message, or the start of the next one too.
    const std::size_t staged = std::min(*length, m_end - m_begin);
    std::shared_ptr<char[]> bytes = bufferOf(*length);
    std::memcpy(bytes.get(), m_stage.get() + m_begin, staged);
    m_begin += staged;
    if (staged == *length) {
      finish(std::move(bytes), *length);
    } else {
      // The rest is read straight into the message's own buffer.
      m_message = std::move(bytes);
      m_length = *length;
      m_have = staged;
    }
  }
  if (m_begin == m_end) m_begin = m_end = 0;
}

MessageReader::State MessageReader::feed(std::string_view bytes) {
  while (m_state == State::Open && !bytes.empty()) {
    if (m_message) {
      const std::size_t n = std::min(bytes.size(), m_length - m_have);
      std::memcpy(m_message.get() + m_have, bytes.data(), n);
      m_have += n;
      bytes.remove_prefix(n);
      if (m_have == m_length) {
        // The move leaves m_message null, which sends the bytes that follow to the stage again.
        std::shared_ptr<char[]> whole = std::move(m_message);
        finish(std::move(whole), m_length);
      }
      continue;
    }
    // cut left fewer than 16 bytes here; moving them to the front frees the rest of the stage. The
    // ranges may overlap, hence memmove.
    if (m_begin > 0) {
      std::memmove(m_stage.get(), m_stage.get() + m_begin, m_end - m_begin);
      m_end -= m_begin;
      m_begin = 0;
    }
    const std::size_t n = std::min(bytes.size(), kStageBytes - m_end);
    std::memcpy(m_stage.get() + m_end, bytes.data(), n);
    m_end += n;
    bytes.remove_prefix(n);
    cut();
  }
  return m_state;
}

MessageReader::State MessageReader::readFrom(const Source& source) {
  while (m_state == State::Open) {
    char* into;
    std::size_t room;
    if (m_message) {
      into = m_message.get() + m_have;
      room = m_length - m_have;
    } else {
      if (m_begin > 0) {
        std::memmove(m_stage.get(), m_stage.get() + m_begin, m_end - m_begin);
        m_end -= m_begin;
        m_begin = 0;
      }
      into = m_stage.get() + m_end;
      room = kStageBytes - m_end;
    }
    const ssize_t got = source(into, room);
    if (got == 0) {
      m_state = State::Closed;
      break;
    }
    if (got < 0) {
      if (errno == EINTR) continue;
      // EAGAIN only means nothing to read for now: the state stays Open, so readFrom can be called
      // again. Other errors close the reader as the end of the stream does.
      if (errno != EAGAIN && errno != EWOULDBLOCK) m_state = State::Closed;
      break;
    }
    const auto n = static_cast<std::size_t>(got) < room ? static_cast<std::size_t>(got) : room;
    if (m_message) {
      m_have += n;
      if (m_have == m_length) {
        std::shared_ptr<char[]> whole = std::move(m_message);
        finish(std::move(whole), m_length);
      }
    } else {
      m_end += n;
      cut();
    }
  }
  return m_state;
}

std::optional<Message> MessageReader::take() {
  if (m_ready.empty()) return std::nullopt;
  Message m = std::move(m_ready.front());
  m_ready.pop_front();
  return m;
}

}  // namespace pel::dde::wire
