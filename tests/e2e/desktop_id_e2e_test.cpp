// Every window of the suite carries the desktop file ID of its menu entry,
// org.pelmora.Pelmora, so that a dock or task bar groups it under the entry:
// on X11 as both parts of WM_CLASS (read back with xprop), on Wayland as the
// app_id of its toplevel (read in the protocol log of a headless weston).

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStandardPaths>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "core_app.h"
#include "private_bus.h"
#include "program_env.h"
#include "programs.h"
#include "temp_root.h"
#include "test_process.h"
#include "wait_for.h"
#include "xdo.h"

namespace {

// Starts the real programs on a display server of the test's own and compares what their windows
// announce with this one string. The fixture gives both tests a temporary root and a private bus;
// each test adds its display, builds an environment from them, and waits for a window before it
// reads the ID. On X11 each window is found by title and asked directly, while on Wayland the IDs
// of all windows are picked out of one log.
constexpr const char* DesktopFileId = "org.pelmora.Pelmora";

// A file that cannot be opened gives an empty string, so a wait can poll a log that does not exist
// yet.
std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class DesktopId : public ::testing::Test {
 protected:
  void SetUp() override {
    pel::test::coreApp();
    // A fatal failure here keeps the test body from running without a bus.
    ASSERT_TRUE(bus.ok()) << bus.error();
  }
  pel::test::TempRoot root;
  pel::test::PrivateBus bus;
};

TEST_F(DesktopId, EveryWindowOnX11HasItAsItsClass) {
  pel::test::XServer x;
  if (!x.ok()) GTEST_SKIP() << "Xvfb is not installed";
  if (QStandardPaths::findExecutable("xprop").isEmpty()) GTEST_SKIP() << "xprop is not installed (x11-utils)";
  const pel::test::Xdo xdo(x.display());
  const QProcessEnvironment env =
      pel::test::ProgramEnv(root).bus(bus.address()).display(x.display()).without({"PELMORA_UI_SCRIPT", "PELMORA_MODAL"});
  struct Row {
    const char* name;
    const char* program;
    QStringList args;
    const char* title;
  };
  const Row rows[] = {
      {"the editor's splash", "pelhost.exe", {}, "^Form2$"},
      {"a document window", "pelhost.exe", {}, "^--UNTITLED--$"},
      {"the Open window of pelpick", "pelpick.exe", {}, "^Open$"},
      {"the setup window", "setup.exe", {}, "^Pelmora 1.0 setup$"},
      {"a box of the helper pelmodal", "pelmodal", {"msgbox", "0", "a box", "text"}, "^a box$"},
  };
  // xprop prints both parts on one line, so the ID is expected twice, and the final newline counts
  // in the comparison.
  const std::string expected = "WM_CLASS(STRING) = \"" + std::string(DesktopFileId) + "\", \"" + DesktopFileId + "\"\n";
  for (const Row& r : rows) {
    pel::test::TestProcess program;
    ASSERT_TRUE(program.start(pel::test::medium(r.program), r.args, root.folder(), env)) << r.name;
    const std::string window = xdo.windowNamed(r.title);
    // Without a window there is nothing to query, so this ends the test, later rows included; a
    // wrong class fails only its own row.
    ASSERT_FALSE(window.empty()) << r.name << " shows";
    EXPECT_EQ(pel::test::run("xprop", {"-id", QString::fromStdString(window), "WM_CLASS"}, env), expected) << r.name;
  }
}

// weston's "proto" log scope writes each request of its clients, among them
// xdg_toplevel.set_app_id and set_title.
TEST_F(DesktopId, EveryWindowOnWaylandHasItAsItsAppId) {
  if (QStandardPaths::findExecutable("weston").isEmpty()) GTEST_SKIP() << "weston is not installed: run scripts/deps.sh";
  const std::string runtime = root.folder() + "/runtime";
  ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
  const std::string log = root.folder() + "/weston.log";
  QProcessEnvironment compositorEnv = pel::test::ProgramEnv(root).without({"DISPLAY", "WAYLAND_DISPLAY"});
  compositorEnv.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime));
  pel::test::TestProcess weston;
  ASSERT_TRUE(weston.start("weston",
                           {"--backend=headless-backend.so", "--socket=pelmora", "--idle-time=0",
                            QString::fromStdString("--log=" + log), "--logger-scopes=log,proto"},
                           root.folder(), compositorEnv));
  ASSERT_TRUE(pel::test::waitFor([&] { return fileText(log).find("Compositor capabilities") != std::string::npos; }))
      << "weston started:\n" << fileText(log);

  // Built on the compositor's environment, so the editor looks for the socket in the same runtime
  // folder.
  QProcessEnvironment env = pel::test::ProgramEnv(compositorEnv).bus(bus.address()).without({"PELMORA_UI_SCRIPT"});
  env.insert("QT_QPA_PLATFORM", "wayland");
  env.insert("WAYLAND_DISPLAY", "pelmora");
  pel::test::TestProcess editor;
  ASSERT_TRUE(editor.start(pel::test::medium("pelhost.exe"), {}, root.folder(), env));
  ASSERT_TRUE(pel::test::waitFor([&] { return fileText(log).find("set_title(\"--UNTITLED--\")") != std::string::npos; }))
      << "the document window shows:\n" << fileText(log);

  const QString text = QString::fromStdString(fileText(log));
  QStringList appIds;
  // The star also matches an empty ID, which is then collected and fails the comparison below.
  for (const QRegularExpressionMatch& m : QRegularExpression(R"re(set_app_id\("([^"]*)"\))re").globalMatch(text)) {
    appIds << m.captured(1);
  }
  // Titles stand in for the number of windows: two windows titled once each give 2, and one
  // without an ID leaves 1 against 2. A window that set its title twice would upset the count.
  const qsizetype titles = text.count(QRegularExpression(R"(xdg_toplevel@\d+\.set_title\()"));
  // With no matches at all, the equality below could hold as 0 and 0 and the loop would check
  // nothing.
  EXPECT_GE(appIds.size(), 2) << "the splash and the document window";
  EXPECT_EQ(appIds.size(), titles) << "one app_id for each window";
  for (const QString& id : appIds) EXPECT_EQ(id.toStdString(), DesktopFileId);
}

}  // namespace
