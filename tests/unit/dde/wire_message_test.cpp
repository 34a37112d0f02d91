// The bus's messages as the link's client without Qt reads and writes them
// (dde/wire_message.h, dde/wire_reader.h, dde/bus_socket.h): sound messages
// in both byte orders, a table of malformed ones, texts that are not UTF-8,
// the stream cut into messages whatever pieces it comes in, and the bus's
// addresses.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "dde/bus_socket.h"
#include "dde/wire_message.h"
#include "dde/wire_reader.h"
#include "wire_build.h"

namespace {

namespace wire = pel::dde::wire;
using pel::test::Build;

// Checks the wire functions on bytes in memory, with no bus behind them. parse() copies the bytes
// into a shared buffer, asks messageLength() first and parseMessage() after it, and turns a
// refusal by either into the error of one ParsedMessage, so the tables need to look in one place.
// Input shorter than the fixed header skips messageLength(), which is given no size and could read
// past the end. Build makes the sound and the broken messages, Pieces plays a socket for
// MessageReader, and the last test reads bus addresses.
wire::ParsedMessage parse(const std::string& bytes) {
  std::shared_ptr<char[]> b(new char[bytes.size() + 1]);
  std::memcpy(b.get(), bytes.data(), bytes.size());
  if (bytes.size() < wire::kFixedHeaderBytes) return wire::parseMessage(b, bytes.size());
  std::string why;
  const std::optional<std::size_t> length = wire::messageLength(b.get(), &why);
  if (!length) {
    wire::ParsedMessage failed;
    failed.error = why;
    return failed;
  }
  return wire::parseMessage(b, bytes.size());
}

TEST(WireMessage, ReadsAReplyInBothByteOrders) {
  for (char order : {'l', 'B'}) {
    SCOPED_TRACE(order);
    // The text has sequences of two, three and four bytes besides ASCII. The byte order changes
    // the numbers and lengths around it, but not the text's own bytes.
    const std::string bytes = Build::reply("The quick brown fox \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", order).bytes();
    const wire::ParsedMessage p = parse(bytes);
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.message.bigEndian, order == 'B');
    EXPECT_EQ(p.message.type, wire::MethodReturn);
    // 9 is Build's default serial and 3 the call that Build::reply() answers; the two must not be
    // confused.
    EXPECT_EQ(p.message.serial, 9u);
    EXPECT_EQ(p.message.replySerial, 3u);
    EXPECT_EQ(p.message.sender, ":1.7");
    EXPECT_EQ(p.message.destination, ":1.2");
    EXPECT_EQ(wire::onlyText(p.message), "The quick brown fox \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    // The text is read where it lies.
    EXPECT_EQ(wire::onlyText(p.message)->data(), p.message.bytes.get() + p.message.bodyOffset + 4);
  }
}

TEST(WireMessage, ReadsANumberAnErrorAndSkipsUnknownFields) {
  Build number;
  number.order = 'B';
  number.field(5, "u", "4").field(7, "s", "org.freedesktop.DBus").field(8, "g", "u");
  // Big-endian, 1000 is the bytes 00 00 03 E8; read in the wrong order it would come out as
  // 3892510720.
  number.u32(number.body, 1000);
  EXPECT_EQ(wire::firstUint32(parse(number.bytes()).message), 1000u);

  Build error;
  error.type = wire::ErrorReply;
  // A field of an unknown code, of a type with arrays, structs and variants.
  error.field(5, "u", "4").field(4, "s", "org.pelmora.dde.Error.ReadOnlyItem");
  // The field 42, an array of two (byte, variant): (1, <7 as u>), (2, <"ab">).
  Build::align(error.fields, 8);
  // Code 42, a signature of five characters, the signature and its NUL: eight bytes. The literal
  // is split after \x05, since the "a" would otherwise count as another hex digit of it.
  error.raw(std::string("\x2A\x05" "a(yv)\0", 8));
  // The first struct takes 4 + 4 = 8 bytes, the second 4 + 4 + 3 = 11, together 19. The padding
  // between this length and the first struct is not counted.
  error.u32(error.fields, 19);  // the elements' bytes, counted from the first
  Build::align(error.fields, 8);
  // The struct's byte 1, then the variant's signature: its length 1, "u" and a NUL. These four
  // bytes put the number that follows on a multiple of four, so u32() adds no padding.
  error.raw(std::string("\x01\x01u\0", 4));
  error.u32(error.fields, 7);
  Build::align(error.fields, 8);
  error.raw(std::string("\x02\x01s\0", 4));
  error.text(error.fields, "ab");
  // Comes after the unknown field on purpose: the signature, and with it the text, is found only
  // if that field was skipped by its exact length.
  error.field(8, "g", "s");
  error.text(error.body, "the item text9 is read by request only");
  const wire::ParsedMessage p = parse(error.bytes());
  ASSERT_EQ(p.error, "");
  EXPECT_EQ(p.message.errorName, "org.pelmora.dde.Error.ReadOnlyItem");
  EXPECT_EQ(wire::firstText(p.message), "the item text9 is read by request only");
}

TEST(WireMessage, RefusesMalformedHeaders) {
  struct Row {
    const char* what;
    std::string bytes;
  };
  // Changes one thing of a whole reply with its text. The change is made before bytes() works out
  // the lengths, so those still fit unless the row sets them itself.
  const auto with = [](auto change) {
    Build b = Build::reply("text");
    change(b);
    return b.bytes();
  };
  // Starts from a reply with neither signature nor body, so that a row can add a field, a
  // signature included, without repeating one.
  const auto withFields = [](auto add) {
    Build b;
    b.field(5, "u", "3").field(7, "s", ":1.7");
    add(b);
    return b.bytes();
  };
  const std::string sound = Build::reply("text").bytes();
  // Twelve of the sixteen bytes of the fixed header.
  std::string cut = sound.substr(0, 12);
  // Rows that patch bytes count from the end of the fields: the last one is the text's NUL, and
  // for "Poke" the ninth from the end is the low byte of its length, 4 + 4 + 1 bytes back, so 4
  // becomes 50. The two size rows go just past the limits: 2^26 + 8 for the fields, and a body of
  // 2^27 to which the header is still added.
  const std::vector<Row> rows = {
      {"byte order", with([](Build& b) { b.order = 'x'; })},
      {"protocol version", with([](Build& b) { b.version = 2; })},
      {"serial 0", with([](Build& b) { b.serial = 0; })},
      {"type 0", with([](Build& b) { b.type = 0; })},
      {"fields longer than an array may be", with([](Build& b) { b.fieldsLength = (1u << 26) + 8; })},
      {"longer than a message may be", with([](Build& b) { b.bodyLength = 1u << 27; })},
      {"fields overrun into the body", with([](Build& b) { b.fieldsLength = std::uint32_t(b.fields.size() + 3); })},
      {"body shorter than said", with([](Build& b) { b.bodyLength = std::uint32_t(b.body.size() + 8); })},
      {"padding after the fields not zero", with([](Build& b) { b.padding = 'x'; })},
      {"shorter than a fixed header", cut},
      {"field code 0", withFields([](Build& b) { b.field(0, "u", "1"); })},
      {"reply serial as a text", [] { Build b; b.field(7, "s", ":1.7").field(5, "s", "3"); return b.bytes(); }()},
      {"reply serial 0", with([](Build& b) { b.fields.clear(); b.field(5, "u", "0").field(8, "g", "s"); })},
      {"a field twice", withFields([](Build& b) { b.field(7, "s", ":1.8"); })},
      {"sender not a bus name", withFields([](Build& b) { b.field(6, "s", "not a name"); })},
      {"error name of one element", withFields([](Build& b) { b.type = wire::ErrorReply; b.field(4, "s", "Error"); })},
      {"path not an object path", withFields([](Build& b) { b.field(1, "o", "//x"); })},
      {"member starting with a digit", withFields([](Build& b) { b.field(3, "s", "1Poke"); })},
      {"interface with an empty element", withFields([](Build& b) { b.field(2, "s", "org..Topic"); })},
      {"a signature that is no type", withFields([](Build& b) { b.field(8, "g", "a"); })},
      {"a signature with an empty struct", withFields([](Build& b) { b.field(8, "g", "()"); })},
      {"a dict entry outside an array", withFields([](Build& b) { b.field(8, "g", "{ss}"); })},
      {"a text field without its NUL",
       withFields([](Build& b) { b.field(6, "s", ":1.9"); b.fields[b.fields.size() - 1] = 'x'; })},
      {"a text field longer than the fields",
       withFields([](Build& b) { b.field(3, "s", "Poke"); b.fields[b.fields.size() - 9] = 50; })},
      {"a text field that is not UTF-8", withFields([](Build& b) { b.field(9 + 90, "s", "\xC0\x80"); })},
      {"padding between fields not zero",
       withFields([](Build& b) { b.align(b.fields, 8, 'x'); b.field(3, "s", "Poke"); })},
      {"a body without a signature", withFields([](Build& b) { b.body = std::string(8, '\0'); })},
      {"a method return without a reply serial",
       [] { Build b; b.field(7, "s", ":1.7"); return b.bytes(); }()},
      {"an error without a name", withFields([](Build& b) { b.type = wire::ErrorReply; })},
      {"a signal without its member",
       [] { Build b; b.type = wire::Signal; b.field(1, "o", "/a").field(2, "s", "a.b"); return b.bytes(); }()},
      {"variants nested past the bus's depth",
       withFields([](Build& b) {
         b.align(b.fields, 8);
         b.raw(std::string("\x63\x01v\0", 4));
         // Each turn adds the signature of a variant that holds another variant; the innermost,
         // below, holds the byte 1. All of it is well formed except for the depth, which is over
         // the 64 levels the protocol allows.
         for (int i = 0; i < 70; ++i) b.raw(std::string("\x01v\0", 3));
         b.raw(std::string("\x01y\0\x01", 4));
       })},
      {"an array longer than the fields",
       withFields([](Build& b) {
         b.align(b.fields, 8);
         b.raw(std::string("\x63\x02" "ay\0", 5));
         // Says that 1000 bytes follow, where none do.
         b.u32(b.fields, 1000);
       })},
      {"a boolean of 2",
       withFields([](Build& b) {
         b.align(b.fields, 8);
         b.raw(std::string("\x63\x01" "b\0", 4));
         // A boolean is sent as a number of four bytes, of which only 0 and 1 are valid.
         b.u32(b.fields, 2);
       })},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Asks only that there is an error, not which one, so the wording may change freely.
    EXPECT_NE(parse(row.bytes).error, "");
  }
  EXPECT_EQ(parse(sound).error, "") << "the table's rows each break a sound message";
}

TEST(WireMessage, AnUnknownTypeIsSoundButIgnored) {
  Build b;
  // The protocol defines the types 1 to 4. There is no field here either, as none can be required
  // of a type that is not known. This differs from type 0 in the table above, which is an error.
  b.type = 9;
  const wire::ParsedMessage p = parse(b.bytes());
  EXPECT_EQ(p.error, "");
  EXPECT_TRUE(p.unknownType);
}

TEST(WireMessage, ReadsOnlyAWholeValidText) {
  struct Row {
    const char* what;
    std::string body;  // the body after a signature "s"
  };
  // Writes the length as given, little-endian like Build's default, and adds no NUL, so a row can
  // state a length that its bytes do not bear out.
  const auto text = [](std::uint32_t length, std::string_view bytes) {
    std::string s(4, '\0');
    for (int k = 0; k < 4; ++k) s[std::size_t(k)] = static_cast<char>(length >> (8 * k));
    return s + std::string(bytes);
  };
  // For "no NUL at its end" the length 3 puts the NUL where "d" is. For "bytes after the text" the
  // text ends after 4 + 1 + 1 = 6 bytes, but the body has 7.
  const std::vector<Row> rows = {
      {"length past the body", text(100, std::string("abc\0", 4))},
      {"no NUL at its end", text(3, "abcd")},
      {"a NUL inside", text(3, std::string("a\0c\0", 4))},
      {"an overlong form", text(2, std::string("\xC0\x80\0", 3))},
      {"a surrogate", text(3, std::string("\xED\xA0\x80\0", 4))},
      {"past U+10FFFF", text(4, std::string("\xF4\x90\x80\x80\0", 5))},
      {"a lone continuation byte", text(1, std::string("\x80\0", 2))},
      {"a sequence cut short", text(2, std::string("\xE2\x82\0", 3))},
      {"bytes after the text", text(1, std::string("a\0\0", 3))},
      {"shorter than a length", std::string("\x01\0", 2)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Build b;
    b.field(5, "u", "3").field(7, "s", ":1.7").field(8, "g", "s");
    b.body = row.body;
    const wire::ParsedMessage p = parse(b.bytes());
    ASSERT_EQ(p.error, "") << "the body is read only when asked";
    EXPECT_FALSE(wire::onlyText(p.message));
  }
  // The body is still that of a sound text, "x"; only the signature now says it is a number, so
  // the signature alone must make onlyText() refuse.
  Build notText = Build::reply("x");
  notText.fields.clear();
  notText.field(5, "u", "3").field(7, "s", ":1.7").field(8, "g", "u");
  EXPECT_FALSE(wire::onlyText(parse(notText.bytes()).message)) << "a number is not a text";
}

TEST(WireMessage, Utf8AsTheBusTakesIt) {
  // The rows stand at the edges of what is allowed. U+FFFF and U+10FFFF are the last valid
  // characters of three and four bytes; C1 BF, E0 9F BF and F0 8F BF BF are the last overlong
  // forms of two, three and four, and ED BF BF is the last surrogate. Two rows have their fault in
  // the ninth byte, which a check taking eight bytes at a time could miss. A NUL is valid UTF-8,
  // but the bus does not take it in a text.
  const struct {
    std::string text;
    bool valid;
  } rows[] = {
      {"", true},
      {"plain ASCII, more than eight bytes long", true},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBF\xBF\xF4\x8F\xBF\xBF", true},
      {std::string("eight...\0", 9), false},
      {std::string("\0", 1), false},
      {"\xC1\xBF", false},
      {"\xE0\x9F\xBF", false},
      {"\xF0\x8F\xBF\xBF", false},
      {"\xED\xBF\xBF", false},
      {"\xF8\x88\x80\x80\x80", false},
      {"abcdefgh\xFF", false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(wire::isValidUtf8(row.text), row.valid) << row.text;
  }
}

TEST(WireMessage, ACallReadsBackAsMade) {
  const std::optional<std::string> call =
      wire::encodeCall(12, {":1.42", "/Form2", "org.pelmora.dde.Topic", "Poke"}, {"text2", "?GetFileName"});
  ASSERT_TRUE(call);
  const wire::ParsedMessage p = parse(*call);
  ASSERT_EQ(p.error, "");
  EXPECT_EQ(p.message.type, wire::MethodCall);
  EXPECT_EQ(p.message.flags, 0) << "a reply is expected";
  EXPECT_EQ(p.message.serial, 12u);
  EXPECT_EQ(p.message.destination, ":1.42");
  EXPECT_EQ(p.message.path, "/Form2");
  EXPECT_EQ(p.message.interface, "org.pelmora.dde.Topic");
  EXPECT_EQ(p.message.member, "Poke");
  EXPECT_EQ(p.message.signature, "ss");
  EXPECT_EQ(wire::firstText(p.message), "text2");

  std::string again = *call;
  // Changes the serial within the encoded bytes, so a call need not be encoded again to get
  // another one; the result must still parse.
  wire::setSerial(again, 13);
  EXPECT_EQ(parse(again).message.serial, 13u);

  const wire::CallAddress topic{":1.42", "/Form2", "org.pelmora.dde.Topic", "Request"};
  EXPECT_FALSE(wire::encodeCall(1, topic, {"\xC0\x80"})) << "not UTF-8";
  // The destination has a space here, and the path in the next line lacks its leading slash.
  EXPECT_FALSE(wire::encodeCall(1, {"no name", "/Form2", "org.pelmora.dde.Topic", "Request"}, {}));
  EXPECT_FALSE(wire::encodeCall(1, {":1.42", "Form2", "org.pelmora.dde.Topic", "Request"}, {}));
  EXPECT_FALSE(wire::encodeCall(0, topic, {})) << "serial 0";
  // The text alone is as long as a whole message may be, so the header and the text's own length
  // bring it over.
  const std::string tooLong(wire::kMaxMessageBytes, 'a');
  EXPECT_FALSE(wire::encodeCall(1, topic, {tooLong})) << "over the bus's limit";
}

// A source that gives the stream in pieces of at most `piece` bytes, and
// then says it has nothing more for now.
struct Pieces {
  std::string stream;
  std::size_t piece;
  std::size_t at = 0;
  // Counts the read that finds nothing as well.
  int reads = 0;
  ssize_t operator()(char* into, std::size_t max) {
    ++reads;
    // Behaves as a non-blocking socket with no data for now. Returning 0 would mean the end of the
    // stream instead.
    if (at == stream.size()) {
      errno = EAGAIN;
      return -1;
    }
    // With pieces of 7, a stream of 10 bytes comes as 7 and then 3, or in smaller parts if the
    // reader asks for fewer.
    const std::size_t n = std::min({max, piece, stream.size() - at});
    std::memcpy(into, stream.data() + at, n);
    at += n;
    return static_cast<ssize_t>(n);
  }
};

TEST(MessageReader, CutsTheStreamWhateverPiecesItComesIn) {
  const std::string big(300000, 'x');
  // Small, large and empty texts, the large one in the other byte order: each message has to be
  // read in its own.
  const std::string stream = Build::reply("first").bytes() + Build::reply(big, 'B').bytes() + Build::reply("").bytes();
  // From single bytes, where even the fixed header comes in sixteen reads, up to the whole stream
  // at once.
  for (std::size_t piece : {std::size_t(1), std::size_t(7), std::size_t(4096), stream.size()}) {
    SCOPED_TRACE(piece);
    wire::MessageReader reader;
    Pieces source{stream, piece};
    // Passed by reference, so that the position and the count of reads stay in `source`.
    EXPECT_EQ(reader.readFrom(std::ref(source)), wire::MessageReader::State::Open);
    std::vector<std::string> texts;
    while (std::optional<wire::Message> m = reader.take()) texts.emplace_back(*wire::onlyText(*m));
    EXPECT_EQ(texts, (std::vector<std::string>{"first", big, ""}));
  }
}

TEST(MessageReader, ReadsALargeMessageStraightIntoItsBuffer) {
  const std::string big(8 << 20, 'x');
  // The piece is larger than the stream, so what the reader asks for is what bounds each read.
  Pieces source{Build::reply(big).bytes(), std::size_t(1) << 30};
  wire::MessageReader reader;
  reader.readFrom(std::ref(source));
  const std::optional<wire::Message> m = reader.take();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->length, source.stream.size());
  EXPECT_EQ(wire::onlyText(*m)->size(), big.size());
  // One read of the stage's size, one of the rest into the message's own
  // buffer, one that finds nothing more.
  EXPECT_EQ(source.reads, 3);
}

TEST(MessageReader, StopsAtAMalformedMessageAndKeepsThoseBefore) {
  Build bad = Build::reply("second");
  bad.version = 7;
  // Pieces of 5 bytes split the headers too, so the fault is met in the middle of the stream, with
  // a sound message on either side.
  Pieces source{Build::reply("first").bytes() + bad.bytes() + Build::reply("third").bytes(), 5};
  wire::MessageReader reader;
  EXPECT_EQ(reader.readFrom(std::ref(source)), wire::MessageReader::State::Broken);
  EXPECT_NE(reader.error(), "");
  std::optional<wire::Message> first = reader.take();
  ASSERT_TRUE(first);
  EXPECT_EQ(wire::onlyText(*first), "first");
  // Neither the malformed message nor the sound one after it is handed out: once the framing is
  // broken, where the next message starts cannot be relied on.
  EXPECT_FALSE(reader.take());
}

TEST(BusAddress, TheSocketsOfAnAddress) {
  using pel::dde::BusSocketAddress;
  ::setenv("XDG_RUNTIME_DIR", "/run/user/54321", 1);
  // The flag of an expected socket is true for an abstract name. Escapes are decoded, %20 to a
  // space and %2c to a comma; a broken escape, or a path together with an abstract name, gives no
  // socket. The tcp entry is passed over for the unix one after it, and several sockets keep their
  // order. The row "runtime=yes" depends on the variable set above.
  const struct {
    const char* address;
    std::vector<BusSocketAddress> sockets;
  } rows[] = {
      {"unix:path=/tmp/bus,guid=0123", {{false, "/tmp/bus"}}},
      {"unix:abstract=/tmp/dbus-AbCd,guid=0123", {{true, "/tmp/dbus-AbCd"}}},
      {"tcp:host=localhost,port=1;unix:path=/tmp/a%20b%2c", {{false, "/tmp/a b,"}}},
      {"unix:runtime=yes", {{false, "/run/user/54321/bus"}}},
      {"unix:path=/a;unix:abstract=b", {{false, "/a"}, {true, "b"}}},
      {"unix:path=/a%2", {}},
      {"unix:path=/a%zz", {}},
      {"unix:path=/a,abstract=b", {}},
      {"unix:guid=0123", {}},
      {"unix:path", {}},
      {"", {}},
      {"launchd:env=X", {}},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(pel::dde::socketsOfBusAddress(row.address), row.sockets) << row.address;
  }
  ::unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
