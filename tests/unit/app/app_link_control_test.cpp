// The link control of a program whose form is never shown: link mode, poke
// and request against a server on a private bus (in a thread of its own, as
// another program would run it), the error numbers, and its link time-out.

#include <gtest/gtest.h>

#include <QThread>
#include <memory>
#include <mutex>
#include <string>

#include "app/link_control.h"
#include "core_app.h"
#include "dde/server.h"
#include "link.h"
#include "private_bus.h"
#include "standin_editor.h"

namespace {

using pel::LinkMode;
using pel::app::LinkControl;
namespace err = pel::err;

// Items as a table; the item "slow" answers a request only after a while.
class Items : public pel::dde::ItemSource {
 public:
  Items() {
    table.set("Text1", "");
    table.set("Text2", "");
  }
  std::optional<QString> requestItem(const QString& item) override {
    if (item == "slow") {
      // Sleeps before the lock is taken, so the test's thread can still use the table meanwhile.
      QThread::msleep(1500);
      return QString("late");
    }
    std::lock_guard lock(mutex);
    return table.requestItem(item);
  }
  bool pokeItem(const QString& item, const QString& data) override {
    std::lock_guard lock(mutex);
    return table.pokeItem(item, data);
  }
  // For the test's own thread, while the two overrides above are called on the server's thread;
  // both sides therefore take the same lock.
  std::optional<QString> get(const QString& item) {
    std::lock_guard lock(mutex);
    return table.get(item);
  }
  void set(const QString& item, const QString& text) {
    std::lock_guard lock(mutex);
    table.set(item, text);
  }

 private:
  // Guards `table`; every use after the constructor holds it.
  std::mutex mutex;
  pel::dde::ItemTable table;
};

// Each test gets a private bus, a fresh table and a server thread between them. The server keeps a
// reference to `items`, so it has to end first: TearDown resets it, which also waits for a request
// still sleeping in "slow".
class LinkControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pel::test::coreApp();
    ASSERT_TRUE(bus.ok()) << bus.error();
    server = std::make_unique<pel::test::StandInEditorThread>(bus.address(), items);
    ASSERT_TRUE(server->ok());
  }
  void TearDown() override { server.reset(); }
  std::unique_ptr<LinkControl> control() { return std::make_unique<LinkControl>(bus.address()); }

  pel::test::PrivateBus bus;
  Items items;
  std::unique_ptr<pel::test::StandInEditorThread> server;
};

// Each row makes a round trip with one control: poke the text into one item and look at it in the
// server's table, then link to the other item and request a reply. Item names are written in
// another case than in the table, which shows that case does not matter.
TEST_F(LinkControlTest, PokeSendsItsTextAndRequestReplacesIt) {
  struct Row {
    const char* name;
    std::string text;
  };
  const Row rows[] = {
      {"a command", "?GetActiveFormContents"},
      {"lines", "one\r\ntwo\nthree\r"},
      {"beyond ASCII", "caf\xc3\xa9 \xe2\x82\xac"},
      {"a byte the code page carries as U+F7FF", "\xef\x9f\xbf"},
      {"nothing", ""},
      {"a whole document", std::string(40000, 'd')},
  };
  for (const Row& r : rows) {
    auto text1 = control();
    text1->setLinkTopic(pel::link::Topic);
    text1->setLinkItem("text2");
    ASSERT_TRUE(text1->setLinkMode(LinkMode::Manual).ok()) << r.name;
    EXPECT_EQ(text1->linkMode(), LinkMode::Manual);
    text1->setText(r.text);
    ASSERT_TRUE(text1->linkPoke().ok()) << r.name;
    // "?" stands for a missing item, so that the row with the empty text cannot pass without a
    // poke.
    EXPECT_EQ(items.get("text2").value_or("?").toStdString(), r.text) << r.name;

    items.set("Text1", QString::fromStdString("reply to " + r.text));
    // Put in so that the comparison below can hold only if the request really replaced the text.
    text1->setText("overwritten");
    // The link is closed and opened again around the change of item.
    ASSERT_TRUE(text1->setLinkMode(LinkMode::None).ok());
    text1->setLinkItem("TEXT1");
    ASSERT_TRUE(text1->setLinkMode(LinkMode::Manual).ok());
    ASSERT_TRUE(text1->linkRequest().ok()) << r.name;
    EXPECT_EQ(text1->text(), "reply to " + r.text) << r.name;
  }
}

// A reply is kept in the message it came in, and taken out of the control
// as it is; a text the program set is its own copy.
TEST_F(LinkControlTest, TakesTheReplyAsItCame) {
  auto text1 = control();
  text1->setLinkTopic(pel::link::Topic);
  text1->setLinkItem("text1");
  ASSERT_TRUE(text1->setLinkMode(LinkMode::Manual).ok());
  const std::string document = "caf\xc3\xa9\r\n" + std::string(100000, 'd');
  items.set("Text1", QString::fromStdString(document));
  ASSERT_TRUE(text1->linkRequest().ok());
  EXPECT_EQ(text1->textView(), document);
  // inMessage tells the two sources of a text apart: true for the reply taken here, false for the
  // text set by the program further down.
  pel::dde::HeldText taken = text1->takeText();
  EXPECT_TRUE(taken.inMessage());
  EXPECT_EQ(taken.view(), document);
  EXPECT_EQ(text1->text(), "") << "the control's text is taken out";

  text1->setText("mine");
  taken = text1->takeText();
  EXPECT_FALSE(taken.inMessage());
  EXPECT_EQ(taken.view(), "mine");
}

// Two kinds of failure are told apart. When no application answers to the topic, opening fails and
// the channel stays closed, so poke and request give NoChannelOpen. When the application is there
// but does not serve the topic, opening succeeds and each use is refused.
TEST_F(LinkControlTest, ErrorsOfTheLink) {
  struct Row {
    const char* name;
    std::string topic;
    bool open;  // set link mode 2 first
    // Looked at only when `open` is set; 0 means that opening gave no error.
    int mode2;
    int poke;
    int request;
  };
  const Row rows[] = {
      {"never opened", pel::link::Topic, false, 0, err::NoChannelOpen, err::NoChannelOpen},
      {"nobody serves it", "Nobody|Form2", true, err::NoForeignApplication, err::NoChannelOpen, err::NoChannelOpen},
      {"not a link topic", "Pelhost", true, err::NoForeignApplication, err::NoChannelOpen, err::NoChannelOpen},
      {"a topic the editor does not serve", "Pelhost|Form9", true, 0, err::ForeignApplicationRefused,
       err::ForeignApplicationRefused},
  };
  for (const Row& r : rows) {
    auto c = control();
    c->setLinkTopic(r.topic);
    c->setLinkItem("text2");
    if (r.open) {
      EXPECT_EQ(c->setLinkMode(LinkMode::Manual).number(), r.mode2) << r.name;
    }
    EXPECT_EQ(c->linkPoke().number(), r.poke) << r.name;
    EXPECT_EQ(c->linkRequest().number(), r.request) << r.name;
  }
  // The same control is opened, closed and opened again: closing brings back NoChannelOpen, and an
  // unknown item then fails at the request, not at the opening.
  auto closed = control();
  closed->setLinkTopic(pel::link::Topic);
  closed->setLinkItem("text2");
  ASSERT_TRUE(closed->setLinkMode(LinkMode::Manual).ok());
  ASSERT_TRUE(closed->setLinkMode(LinkMode::None).ok());
  EXPECT_EQ(closed->linkPoke().number(), err::NoChannelOpen) << "closed by link mode 0";
  closed->setLinkItem("nosuchitem");
  ASSERT_TRUE(closed->setLinkMode(LinkMode::Manual).ok()) << "an item is found only when it is used";
  EXPECT_EQ(closed->linkRequest().number(), err::ForeignApplicationRefused);
}

TEST_F(LinkControlTest, ItsLinkTimeoutCountsInTenths) {
  auto c = control();
  c->setLinkTopic(pel::link::Topic);
  c->setLinkItem("slow");
  // 3 tenths are 300 ms, well below the 1500 ms that "slow" takes. Counted in seconds, the limit
  // would let the reply "late" arrive and the test would fail.
  c->setLinkTimeout(3);
  ASSERT_TRUE(c->setLinkMode(LinkMode::Manual).ok());
  c->setText("kept");
  EXPECT_EQ(c->linkRequest().number(), err::LinkTimeout);
  EXPECT_EQ(c->text(), "kept") << "a failed request leaves the text";
}

}  // namespace
