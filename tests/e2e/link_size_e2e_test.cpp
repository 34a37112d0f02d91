// Large pokes into the real editor: each gets its own answer (a poke of
// 66,100,000 bytes once stopped the editor reading the bus for good, and every
// later call went unanswered), one over the link's limit is refused with a
// clear error, one over the bus's own limit costs only its sender the
// connection; afterwards the command programs' exchanges work as before.

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <string>

#include "core_app.h"
#include "editor_link.h"
#include "private_bus.h"
#include "program_env.h"
#include "programs.h"
#include "temp_root.h"
#include "test_process.h"

namespace {

// A generous guard for the answer to a large poke; no result depends on it.
constexpr int kGuardMs = 60000;

TEST(LinkSize, LargePokesGetTheirAnswersAndTheLinkGoesOn) {
  pel::test::coreApp();
  pel::test::TempRoot root;
  pel::test::PrivateBus bus;
  ASSERT_TRUE(bus.ok()) << bus.error();
  const std::string work = root.host("work");
  root.makeFolder(work);
  const QProcessEnvironment env = pel::test::ProgramEnv(root)
                                      .bus(bus.address())
                                      .offscreen()
                                      .uiScript(work + "/answers")
                                      .uiLog(work + "/ui.log")
                                      .without({"PELMORA_LINK_TIMEOUT_MS"});
  pel::test::TestProcess editor;
  ASSERT_TRUE(editor.start(pel::test::medium("pelhost.exe"), {}, work, env));
  pel::test::EditorLink link(bus.address());
  ASSERT_EQ(link.waitForFirstWindow(), "--UNTITLED--");

  struct Row {
    const char* name;
    qsizetype bytes;
    const char* error;
  } rows[] = {
      // An item the editor does not have: the whole poke is read, then refused.
      {"66,100,000 bytes", 66'100'000, "org.pelmora.dde.Error.UnknownItem"},
      {"one byte over the link's limit", 64 * 1024 * 1024 + 1, "org.pelmora.dde.Error.TextTooLarge"},
      {"over the bus's limit", 130 * 1024 * 1024, "org.freedesktop.DBus.Error.Disconnected"},
  };
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const QString name = QStringLiteral("link_size_%1").arg(++n);
    {
      QDBusConnection raw = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), name);
      QDBusMessage m =
          QDBusMessage::createMethodCall("org.pelmora.dde.Pelhost", "/Form2", "org.pelmora.dde.Topic", "Poke");
      m << QStringLiteral("nosuchitem") << QString(row.bytes, u'x');
      const QDBusMessage answer = raw.call(m, QDBus::Block, kGuardMs);
      EXPECT_EQ(answer.errorName().toStdString(), row.error) << answer.errorMessage().toStdString();
    }
    QDBusConnection::disconnectFromBus(name);
    EXPECT_EQ(link.command("?GetFileName"), "--UNTITLED--") << "the link goes on";
  }
  EXPECT_TRUE(editor.running());
}

}  // namespace
