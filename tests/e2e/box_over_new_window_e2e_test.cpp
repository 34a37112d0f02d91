// A box that waits for an answer while a new window opens, as on a desktop:
// the real editor under a real window manager (openbox) on Xvfb, its own
// "Document Changed" box, `pelmora` opening a further file, and the user's
// key through xdotool. The editor minimizes its older windows as a new one
// opens, but not the window whose box waits: the box stays in sight and takes
// the keyboard.

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <algorithm>
#include <memory>

#include "desk.h"
#include "file_bytes.h"
#include "programs.h"
#include "wait_for.h"
#include "xdo.h"

namespace {

using pel::test::Program;
using pel::test::readFile;
using pel::test::waitFor;

class BoxOverNewWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!desk.ready()) return;
    env = desk.env().without({"PELMORA_UI_SCRIPT", "PELMORA_MODAL", "PELMORA_LINK_TIMEOUT_MS", "PELMORA_DDE_Pelhost"});
  }
  void TearDown() override { editor.reset(); }

  // The DOS path of a host path, as pelmora gives it.
  static std::string dos(std::string hostPath) {
    std::replace(hostPath.begin(), hostPath.end(), '/', '\\');
    return "Z:" + hostPath;
  }
  std::string window(const std::string& caption) {
    return xdo.windowNamed("^" + QRegularExpression::escape(QString::fromStdString(caption)) + "$");
  }
  std::string visible(const std::string& caption) {
    return xdo.visibleWindow("^" + QRegularExpression::escape(QString::fromStdString(caption)) + "$");
  }

  pel::test::Desk desk{{.windowManager = true}};
  pel::test::TempRoot& root = desk.root();
  const std::string work = desk.work();
  pel::test::Xdo xdo{desk.display()};
  std::unique_ptr<Program> editor;
  QProcessEnvironment env;
};

// "Document Changed" is up for a.txt (its text counts as changed once
// loaded) when `pelmora other.txt` opens a further window: the box stays
// visible, above the new window, and the next key the user presses (Escape,
// Cancel) answers it. a.txt stays open, and so does other.txt.
TEST_F(BoxOverNewWindow, TheBoxThatWaitsStaysInSightAndTakesTheKeys) {
  root.writeFile(work + "/a.txt", "hello");
  root.writeFile(work + "/other.txt", "other");
  editor = std::make_unique<Program>("pelhost.exe", QStringList{QString::fromStdString(dos(work + "/a.txt"))}, work,
                                     env);
  const std::string a = window(dos(work + "/a.txt"));
  ASSERT_FALSE(a.empty()) << "a.txt shows";
  ASSERT_TRUE(xdo.closeRequest(QString::fromStdString(a)));
  const std::string box = xdo.windowNamed("^Document Changed$");
  ASSERT_FALSE(box.empty()) << "the editor asks";

  const std::string pelmora = std::string(PEL_MEDIUM_DIR) + "/../bin/pelmora";
  int status = -1;
  pel::test::run(QString::fromStdString(pelmora), {QString::fromStdString(work + "/other.txt")}, env, 60000, &status);
  EXPECT_EQ(status, 0) << "pelmora opened the file";
  const std::string other = window(dos(work + "/other.txt"));
  ASSERT_FALSE(other.empty()) << "pelmora opens other.txt";

  EXPECT_EQ(visible("Document Changed"), box) << "the box is still in sight";
  EXPECT_EQ(visible(dos(work + "/a.txt")), a) << "the window whose box waits is not minimized";

  // The user presses Escape, wherever the keyboard is: the box takes it.
  xdo.run({"key", "Escape"});
  EXPECT_TRUE(waitFor([&] { return visible("Document Changed").empty(); })) << "the box is answered";
  EXPECT_NE(readFile(work + "/ui.log").find("\"answer\":2"), std::string::npos) << readFile(work + "/ui.log");
  EXPECT_FALSE(visible(dos(work + "/a.txt")).empty()) << "Cancel keeps a.txt open";
  EXPECT_FALSE(visible(dos(work + "/other.txt")).empty());
}

}  // namespace
