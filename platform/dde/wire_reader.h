#pragma once
// Cuts the byte stream a bus connection reads into whole messages
// (wire_message.h), reading each message into one buffer of its own size:
// its fixed header tells its length, the buffer is made once, and the rest
// of it is read straight into that buffer, in reads as large as the source
// gives (a text of 60 MB is neither read in small pieces nor copied).
//
//   MessageReader reader;
//   MessageReader::State s = reader.readFrom([fd](char* into, std::size_t max) {
//     return ::recv(fd, into, max, 0);   // > 0 bytes; 0 the end; < 0 errno
//   });
//   while (std::optional<wire::Message> m = reader.take()) ...
//
// A message that breaks the bus's rules ends the stream (Broken): past it,
// where the next message starts is not sure. Messages of an unknown type are
// dropped, as the bus's rules say.

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "dde/wire_message.h"

namespace pel::dde::wire {

class MessageReader {
 public:
  enum class State { Open, Closed, Broken };
  // Gives up to `max` bytes into `into`: how many (> 0), 0 at the end of the
  // stream, below 0 when nothing came (errno EAGAIN / EWOULDBLOCK / EINTR:
  // not now; any other: the stream failed).
  using Source = std::function<ssize_t(char* into, std::size_t max)>;

  MessageReader();

  // Bytes already read from the stream (after the authentication's lines).
  State feed(std::string_view bytes);
  // Reads what the source has now, until it has nothing more for the moment.
  State readFrom(const Source& source);
  std::optional<Message> take();

  State state() const { return m_state; }
  // Why the stream broke (Broken).
  const std::string& error() const { return m_error; }

 private:
  // Takes the whole messages out of the staged bytes; starts the buffer of
  // a message begun there.
  void cut();
  void finish(std::shared_ptr<char[]> bytes, std::size_t length);

  static constexpr std::size_t kStageBytes = 64 * 1024;
  std::unique_ptr<char[]> m_stage;
  std::size_t m_begin = 0;
  std::size_t m_end = 0;
  // The message being read into its own buffer.
  std::shared_ptr<char[]> m_message;
  std::size_t m_length = 0;
  std::size_t m_have = 0;
  std::deque<Message> m_ready;
  State m_state = State::Open;
  std::string m_error;
};

}  // namespace pel::dde::wire
