// The client sequences of the command link, on a carrier that records what it
// is asked to do and fails where a test says.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link.h"

namespace {

// Replays no real link: operations append a line to ops, and the tests compare that list. setText
// leaves no line of its own, so a text shows up only when linkPoke sends it, as in "poke ?". Topic
// and item setters return nothing and therefore cannot be made to fail.
class Recorder : public pel::LinkCarrier {
 public:
  std::vector<std::string> ops;
  std::string failOn;  // the operation that fails with 282
  std::string reply = "the reply";

  std::string text() const override { return m_text; }
  void setText(std::string_view t) override { m_text = t; }
  void setLinkTopic(std::string t) override { ops.push_back("topic " + t); }
  void setLinkItem(std::string i) override { ops.push_back("item " + i); }
  pel::Status setLinkMode(pel::LinkMode m) override {
    // The mode is written as its enum number, which is why the expected lists read "mode 0" and
    // "mode 2".
    return record("mode " + std::to_string(static_cast<int>(m)));
  }
  pel::Status linkPoke() override { return record("poke " + m_text); }
  pel::Status linkRequest() override {
    pel::Status s = record("request");
    // The text is replaced only when the request succeeds; after a failed one the carrier still
    // holds what was last set.
    if (s) m_text = reply;
    return s;
  }

 private:
  pel::Status record(std::string op) {
    // Recorded before the comparison, so a failing operation is itself the last entry of ops.
    ops.push_back(op);
    if (op == failOn) return pel::Error{pel::err::NoForeignApplication, "test"};
    return {};
  }
  std::string m_text;
};

TEST(LinkSequences, EachSendsExactlyItsStepsInOrder) {
  struct Row {
    const char* name;
    // A plain function pointer: the lambdas below capture nothing and convert to it, which lets
    // the calls that also take a path share the table.
    pel::Status (*run)(pel::LinkCarrier&);
    std::vector<std::string> ops;
  } rows[] = {
      {"fetch text", pel::link::fetchText,
       {"topic Pelhost|Form2", "item text2", "mode 2", "poke ?", "poke ?GetActiveFormContents", "mode 0",
        "item text1", "mode 2", "request"}},
      {"fetch name", pel::link::fetchName,
       {"mode 0", "item text2", "mode 2", "poke ?GetFileName", "mode 0", "item text1", "mode 2", "request"}},
      {"new window", pel::link::newWindow,
       {"topic Pelhost|Form2", "item text2", "mode 2", "poke ?", "poke ?IsFirstTime"}},
      {"open a file", [](pel::LinkCarrier& c) { return pel::link::openFile(c, "C:\\A.TXT"); },
       {"topic Pelhost|Form2", "item text2", "mode 2", "poke C:\\A.TXT"}},
      {"receipt", [](pel::LinkCarrier& c) { return pel::link::confirmSaved(c, "C:\\A.TXT"); },
       {"mode 0", "item text3", "mode 2", "poke C:\\A.TXT"}},
  };
  for (const Row& r : rows) {
    Recorder c;
    EXPECT_TRUE(r.run(c).ok()) << r.name;
    EXPECT_EQ(c.ops, r.ops) << r.name;
  }
}

TEST(LinkSequences, TheReplyIsTheCarriersTextAfterwards) {
  Recorder c;
  c.reply = "line one\r\nline two";
  ASSERT_TRUE(pel::link::fetchText(c).ok());
  EXPECT_EQ(c.text(), "line one\r\nline two");
}

TEST(LinkSequences, AFailingStepStopsTheSequenceAndCarriesItsNumber) {
  Recorder c;
  // fetchText sets mode 2 twice. The first one fails here, so the list ends after three entries
  // and no poke follows.
  c.failOn = "mode 2";
  pel::Status s = pel::link::fetchText(c);
  EXPECT_EQ(s.number(), 282);
  EXPECT_EQ(c.ops, (std::vector<std::string>{"topic Pelhost|Form2", "item text2", "mode 2"}))
      << "nothing is sent after the open failed";
}

TEST(LinkSequences, EditorMissingIsTheTwoLinkNumbersOnly) {
  EXPECT_TRUE(pel::link::editorMissing(282));
  EXPECT_TRUE(pel::link::editorMissing(286));
  // 285 lies between the two accepted numbers, so a range test from 282 to 286 would fail here.
  EXPECT_FALSE(pel::link::editorMissing(285));
  EXPECT_FALSE(pel::link::editorMissing(53));
}

}  // namespace
