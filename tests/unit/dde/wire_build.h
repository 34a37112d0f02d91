#pragma once
// Bus messages built field by field, in either byte order, for the tests of
// the plain client's wire protocol (dde/wire_message.h): a test changes one
// thing of a sound message to make it malformed, or answers a call with it.
//
//   std::string reply = Build::reply("text", 'B').bytes();   // big-endian

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dde/wire_message.h"

namespace pel::test {

// A message as the bus would send it, field by field, in either byte order;
// a test changes one thing to make it malformed.
struct Build {
  char order = 'l';
  std::uint8_t type = pel::dde::wire::MethodReturn;
  std::uint8_t version = 1;
  std::uint32_t serial = 9;
  std::string fields;  // the header fields, as bytes (field() builds them)
  std::string body;
  std::optional<std::uint32_t> bodyLength;    // else body.size()
  std::optional<std::uint32_t> fieldsLength;  // else fields.size()
  char padding = '\0';

  bool big() const { return order == 'B'; }
  static void align(std::string& s, std::size_t a, char fill = '\0') {
    while (s.size() % a) s.push_back(fill);
  }
  void u32(std::string& s, std::uint32_t v) const {
    align(s, 4);
    for (int k = 0; k < 4; ++k) s.push_back(static_cast<char>(v >> (big() ? 24 - 8 * k : 8 * k)));
  }
  void text(std::string& s, std::string_view t) const {
    u32(s, static_cast<std::uint32_t>(t.size()));
    s.append(t);
    s.push_back('\0');
  }
  // A field whose value is a text (s, o) or a signature (g) or a number (u);
  // offsets count from the start of the fields, which starts at 16 (8-aligned).
  Build& field(std::uint8_t code, std::string_view type, std::string_view value) {
    align(fields, 8);
    fields.push_back(static_cast<char>(code));
    fields.push_back(static_cast<char>(type.size()));
    fields.append(type);
    fields.push_back('\0');
    if (type == "s" || type == "o") text(fields, value);
    if (type == "g") {
      fields.push_back(static_cast<char>(value.size()));
      fields.append(value);
      fields.push_back('\0');
    }
    if (type == "u") u32(fields, static_cast<std::uint32_t>(std::stoul(std::string(value))));
    return *this;
  }
  Build& raw(std::string_view bytes) {
    fields.append(bytes);
    return *this;
  }
  // A reply from :1.7 to serial 3 with one text.
  static Build reply(std::string_view t, char order = 'l') {
    Build b;
    b.order = order;
    b.field(5, "u", "3").field(6, "s", ":1.2").field(7, "s", ":1.7").field(8, "g", "s");
    b.text(b.body, t);
    return b;
  }
  std::string bytes() const {
    std::string s;
    s.push_back(order);
    s.push_back(static_cast<char>(type));
    s.push_back('\0');
    s.push_back(static_cast<char>(version));
    u32(s, bodyLength.value_or(static_cast<std::uint32_t>(body.size())));
    u32(s, serial);
    u32(s, fieldsLength.value_or(static_cast<std::uint32_t>(fields.size())));
    s += fields;
    align(s, 8, padding);
    s += body;
    return s;
  }
};

}  // namespace pel::test
