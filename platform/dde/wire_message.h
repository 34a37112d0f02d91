#pragma once
// The messages of the session bus, as bytes on its socket: the method calls
// the link's client without Qt makes, and the messages it reads back. Plain
// functions over bytes, no input or output (bus_socket.h does that).
//
//   std::string call = encodeCall(7, {":1.42", "/Form2", kInterface, "Request"}, {"text1"});
//   std::optional<std::size_t> length = messageLength(first16, &why);  // the whole message
//   ParsedMessage m = parseMessage(std::move(bytes), length);
//   std::optional<std::string_view> text = onlyText(m.message);       // a reply of one text
//
// A message read is checked as the bus's own rules say before anything in it
// is used: its byte order ('l' or 'B', both read), protocol version 1, a
// serial, every length within the bus's limits below and within the message,
// the header fields with their types (a field of an unknown code is skipped
// over, whatever its type), the padding zero, and the fields each type of
// message must carry. Of the body only what is read is checked: a text's
// length within the body, its NUL, and that it is valid UTF-8 with no NUL
// inside (the bus checks that too; here it is checked again so that no text
// a client hands out depends on which bus forwarded it).

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace pel::dde::wire {

// The bus's own limits: a whole message, one array (the header's fields), a
// name (bus, interface, member, error), and how deep types nest.
inline constexpr std::size_t kMaxMessageBytes = std::size_t(1) << 27;  // 128 MiB
inline constexpr std::size_t kMaxArrayBytes = std::size_t(1) << 26;    // 64 MiB
inline constexpr std::size_t kMaxNameBytes = 255;
inline constexpr int kMaxArrayDepth = 32;
inline constexpr int kMaxStructDepth = 32;
inline constexpr std::size_t kFixedHeaderBytes = 16;

enum MessageType : std::uint8_t { MethodCall = 1, MethodReturn = 2, ErrorReply = 3, Signal = 4 };

inline constexpr char kBusName[] = "org.freedesktop.DBus";
inline constexpr char kBusPath[] = "/org/freedesktop/DBus";
inline constexpr char kBusInterface[] = "org.freedesktop.DBus";

// Whether `text` is valid UTF-8 as the bus takes it: no overlong form, no
// surrogate, nothing above U+10FFFF, and no NUL.
bool isValidUtf8(std::string_view text);

// Whether a name may be sent as a destination: a unique name (":1.42") or a
// well-known one ("org.pelmora.dde.Pelhost").
bool isValidBusName(std::string_view name);

// Where a call goes.
struct CallAddress {
  std::string_view destination;
  std::string_view path;
  std::string_view interface;
  std::string_view member;
};

// A method call, little-endian, with the texts as its arguments (signature
// "s" for each). Nothing when the call cannot be made: a destination, path,
// interface or member the bus would refuse, a text that is not valid UTF-8
// (isValidUtf8), or a message over kMaxMessageBytes.
std::optional<std::string> encodeCall(std::uint32_t serial, const CallAddress& to,
                                      std::initializer_list<std::string_view> texts);

// Gives a message made by encodeCall another serial (a call sent again).
void setSerial(std::string& message, std::uint32_t serial);

// From the first kFixedHeaderBytes of a message: the length of the whole
// message. Nothing when those bytes are not the start of a message the bus
// sends, or say it is longer than the bus allows; `why` then says why.
std::optional<std::size_t> messageLength(const char* fixedHeader, std::string* why);

// A message read whole: its bytes, and views into them.
struct Message {
  std::shared_ptr<const char[]> bytes;
  std::size_t length = 0;
  bool bigEndian = false;
  std::uint8_t type = 0;
  std::uint8_t flags = 0;
  std::uint32_t serial = 0;
  std::uint32_t replySerial = 0;  // 0: none
  std::string_view path, interface, member, errorName, destination, sender, signature;
  std::size_t bodyOffset = 0;
  std::size_t bodyLength = 0;
};

struct ParsedMessage {
  Message message;
  // Empty when the message is sound; else why it is not (the connection
  // that sent it cannot be read on: its messages' bounds are not sure).
  std::string error;
  // A sound message of a type of no known meaning: it is to be ignored.
  bool unknownType = false;
};

// Checks the `length` bytes (messageLength said so) and gives the message.
ParsedMessage parseMessage(std::shared_ptr<const char[]> bytes, std::size_t length);

// The body's one text, for a message whose signature is exactly "s".
std::optional<std::string_view> onlyText(const Message& m);
// The body's first argument, a text (signature starting with "s"), or a
// 32-bit unsigned number (signature starting with "u").
std::optional<std::string_view> firstText(const Message& m);
std::optional<std::uint32_t> firstUint32(const Message& m);

}  // namespace pel::dde::wire
