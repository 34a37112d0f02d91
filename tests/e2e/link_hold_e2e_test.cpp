// The editor under a flood of link calls while one of its boxes is up (under
// Xvfb, real windows and a real box): with ten windows open, a poke of a
// further path shows the "ten documents" box; thousands of pokes that come
// meanwhile are held, not handled inside the box's wait; the editor stays up
// with the text typed into a window, and once the box is answered every held
// call is answered.

#include <gtest/gtest.h>

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QFile>
#include <QThread>
#include <string>
#include <vector>

#include "desk.h"
#include "dde/client.h"
#include "editor_link.h"
#include "programs.h"
#include "test_process.h"
#include "ui_log.h"
#include "wait_for.h"
#include "xdo.h"

namespace {

using pel::test::dos;

// A generous guard for the held calls' answers; no result depends on it.
constexpr int kHeldGuardMs = 120000;

QDBusMessage pokeOf(const std::string& text) {
  QDBusMessage m = QDBusMessage::createMethodCall("org.pelmora.dde.Pelhost", "/Form2", "org.pelmora.dde.Topic", "Poke");
  m << QStringLiteral("text2") << QString::fromStdString(text);
  return m;
}

TEST(LinkHold, PokesWhileTheTenDocumentsBoxIsUpAreHeldAndAnsweredAfterIt) {
  pel::test::Desk desk;
  if (!desk.ready()) return;
  pel::test::TempRoot& root = desk.root();
  const pel::test::PrivateBus& bus = desk.bus();
  const std::string work = desk.work();
  std::vector<std::string> docs;
  for (int i = 0; i <= 10; ++i) {
    docs.push_back(work + "/doc" + std::to_string(i) + ".txt");
    root.writeFile(docs.back(), "");
  }
  const std::string log = work + "/ui.log";
  const QProcessEnvironment env = desk.env().without({"PELMORA_UI_SCRIPT", "PELMORA_LINK_TIMEOUT_MS"});
  pel::test::TestProcess editor;
  ASSERT_TRUE(editor.start(pel::test::medium("pelhost.exe"), {QString::fromStdString(dos(docs[0]))}, work, env));
  pel::test::EditorLink link(bus.address());
  ASSERT_EQ(link.waitForFirstWindow(), dos(docs[0]));

  // Ten windows.
  pel::dde::Client opener(link.connection());
  ASSERT_TRUE(opener.open("Pelhost|Form2", "text2").ok());
  for (int i = 1; i <= 9; ++i) ASSERT_TRUE(opener.poke(QString::fromStdString(dos(docs[i]))).ok()) << i;

  // Text typed into the last window, clicked a second after the last load so
  // that it is the most recent one.
  pel::test::Xdo xdo(desk.display());
  const std::string window = xdo.windowNamed("doc9\\.txt$");
  ASSERT_FALSE(window.empty()) << "the tenth window shows";
  QThread::msleep(1100);  // the windows' stamps are times of day in seconds
  xdo.run({"windowfocus", "--sync", QString::fromStdString(window)});
  xdo.run({"mousemove", "--window", QString::fromStdString(window), "60", "60", "click", "1"});
  xdo.run({"type", "typed by hand"});
  // The keys reach the editor over the display, the command over the bus.
  ASSERT_TRUE(pel::test::waitFor([&] { return link.command("?GetActiveFormContents") == "typed by hand"; }));

  // An eleventh path: the box shows, and its poke waits for it.
  QDBusConnection& c = link.connection();
  QDBusPendingCall eleventh = c.asyncCall(pokeOf(dos(docs[10])), kHeldGuardMs);
  const std::string box = xdo.windowNamed("^Pelmora$");
  ASSERT_FALSE(box.empty()) << "the ten documents box shows";

  std::vector<QDBusPendingCall> pokes;
  for (int i = 0; i < 3000; ++i) pokes.push_back(c.asyncCall(pokeOf(dos(docs[10])), kHeldGuardMs));
  QDBusPendingCall request = c.asyncCall(
      QDBusMessage::createMethodCall("org.pelmora.dde.Pelhost", "/Form2", "org.pelmora.dde.Topic", "Request")
      << QStringLiteral("text1"),
      kHeldGuardMs);
  EXPECT_FALSE(xdo.visibleWindow("^Pelmora$").empty()) << "the box is still up";
  EXPECT_TRUE(editor.running());
  EXPECT_FALSE(eleventh.isFinished());
  int answeredEarly = 0;
  for (QDBusPendingCall& p : pokes) answeredEarly += p.isFinished();
  EXPECT_EQ(answeredEarly, 0) << "no call is handled inside the box's wait";

  xdo.run({"windowfocus", "--sync", QString::fromStdString(box)});
  xdo.run({"key", "Return"});
  eleventh.waitForFinished();
  EXPECT_EQ(eleventh.reply().type(), QDBusMessage::ReplyMessage) << eleventh.reply().errorMessage().toStdString();
  int answered = 0;
  for (QDBusPendingCall& p : pokes) {
    p.waitForFinished();
    answered += p.reply().type() == QDBusMessage::ReplyMessage;
  }
  EXPECT_EQ(answered, 3000);
  request.waitForFinished();
  EXPECT_EQ(request.reply().arguments().value(0).toString(), "typed by hand");

  ASSERT_TRUE(editor.running()) << "the editor is still there";
  EXPECT_EQ(link.command("?GetActiveFormContents"), "typed by hand");
  EXPECT_EQ(link.command("?GetFileName"), dos(docs[9]));
  // One box: the held pokes of the same path changed nothing.
  EXPECT_TRUE(xdo.visibleWindow("^Pelmora$").empty());
  const std::vector<pel::test::LoggedBox> boxes = pel::test::loggedBoxes(log);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("ten documents"), std::string::npos) << boxes[0];
}

}  // namespace
