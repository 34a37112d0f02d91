// Where the real Save dialog and Open window open when a document window
// starts them, under Xvfb with real keys: an untitled window of an editor
// that `pelmora` started from the user's folder offers that folder (Ctrl+S,
// Ctrl+Shift+S through the Start-menu folder's entries, and a save on close
// through the real "Document Changed" box), never the Start-menu folder or
// the editor's hand-off folder; a window of a document offers the document's
// folder, where the Open window shows names as the disk spells them and
// opens the file chosen; a file with a NUL byte keeps every byte through
// Ctrl+S and store under.

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <memory>
#include <set>
#include <string>

#include "adopted.h"
#include "desk.h"
#include "editor_link.h"
#include "programs.h"
#include "wait_for.h"
#include "xdo.h"

namespace {

using pel::test::Program;
using pel::test::waitFor;

constexpr int kGuardMs = 20000;

std::string pelmora() { return std::string(PEL_MEDIUM_DIR) + "/../bin/pelmora"; }

std::string dos(std::string hostPath) {
  for (char& c : hostPath) {
    if (c == '/') c = '\\';
  }
  return "Z:" + hostPath;
}

class DialogFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!desk.ready()) return;
    ASSERT_TRUE(pel::test::adoptOrphans());
    baseline = pel::test::children();
    link = std::make_unique<pel::test::EditorLink>(desk.bus().address());
    ASSERT_TRUE(link->connected());
    home = root.host("home");
    user = home + "/ann";
    docs = work + "/docs";
    for (const std::string& f : {home, user, docs}) root.makeFolder(f);
    // The Start-menu folder as setup leaves it: save and store under there,
    // start.ini naming the install medium.
    startMenu = root.host("drive_c/windows/Start Menu/Pelmora");
    root.makeFolder(startMenu);
    for (const char* program : {"save.exe", "store under.exe", "open.exe"}) {
      ASSERT_TRUE(QFile::copy(QString::fromStdString(pel::test::medium(program)),
                              QString::fromStdString(startMenu + "/" + program)));
    }
    root.writeFile(startMenu + "/start.ini", dos(std::string(PEL_MEDIUM_DIR)));
    QProcessEnvironment e = desk.env().without({"PELMORA_UI_SCRIPT", "PELMORA_UI_LOG", "PELMORA_MODAL",
                                                "PELMORA_LINK_TIMEOUT_MS", "PELMORA_DIALOG_FOLDER"});
    e.insert("HOME", QString::fromStdString(home));
    env = e;
  }
  void TearDown() override {
    editor.reset();
    link.reset();
    pel::test::killAdopted(baseline);
    (void)pel::test::waitForAdopted(baseline, kGuardMs);
  }

  // The editor as `pelmora` starts it, run from `folder` with no file: its
  // untitled window, focused.
  std::string pelmoraIn(const std::string& folder) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(QString::fromStdString(folder));
    // Into a file, not a pipe: the editor pelmora starts writes there too,
    // and outlives this QProcess.
    const QString said = QString::fromStdString(work + "/pelmora.err");
    p.setStandardOutputFile(said);
    p.setStandardErrorFile(said);
    p.start(QString::fromStdString(pelmora()), {});
    if (!p.waitForFinished(kGuardMs) || p.exitCode() != 0) {
      ADD_FAILURE() << "pelmora: " << root.readFile(work + "/pelmora.err");
      return "";
    }
    const std::string window = xdo.windowNamed("^--UNTITLED--$");
    if (!window.empty()) focus(window);
    return window;
  }
  // The editor begun in the work folder (its hand-off folder) on a document.
  std::string editorOn(const std::string& hostPath) {
    editor = std::make_unique<Program>("pelhost.exe", QStringList{QString::fromStdString(dos(hostPath))}, work, env);
    const std::string window =
        xdo.windowNamed("^" + QRegularExpression::escape(QString::fromStdString(dos(hostPath))) + "$");
    if (!window.empty()) focus(window);
    return window;
  }
  void focus(const std::string& window) { xdo.run({"windowfocus", "--sync", QString::fromStdString(window)}); }
  // Types a bare name into the real Save dialog, which must be showing, and
  // presses Enter.
  bool saveAs(const std::string& name) {
    const std::string dialog = xdo.windowNamed("^Store Under$");
    if (dialog.empty()) return false;
    focus(dialog);
    xdo.run({"type", QString::fromStdString(name)});
    xdo.run({"key", "Return"});
    return true;
  }
  bool holds(const std::string& hostPath, const std::string& bytes) {
    return waitFor([&] { return QFile::exists(QString::fromStdString(hostPath)) && root.readFile(hostPath) == bytes; });
  }
  bool exists(const std::string& hostPath) { return QFile::exists(QString::fromStdString(hostPath)); }

  pel::test::Desk desk;
  pel::test::TempRoot& root = desk.root();
  const std::string work = desk.work();
  pel::test::Xdo xdo{desk.display()};
  std::set<pid_t> baseline;
  std::unique_ptr<pel::test::EditorLink> link;
  std::string home, user, docs, startMenu;
  QProcessEnvironment env;
  std::unique_ptr<Program> editor;
};

TEST_F(DialogFolder, AnUntitledWindowOfPelmorasEditorOffersTheFolderPelmoraRanIn) {
  const std::string window = pelmoraIn(user);
  ASSERT_FALSE(window.empty()) << "pelmora's editor shows its untitled window";
  xdo.run({"type", "first"});
  xdo.run({"key", "ctrl+s"});
  ASSERT_TRUE(saveAs("one.txt")) << "Ctrl+S on an untitled window shows the Save dialog";
  EXPECT_TRUE(holds(user + "/one.txt", "first")) << "saved in the folder pelmora ran in";

  focus(window);
  xdo.run({"key", "ctrl+shift+s"});
  ASSERT_TRUE(saveAs("two.txt")) << "Ctrl+Shift+S shows the Save dialog";
  EXPECT_TRUE(holds(user + "/two.txt", "first"));

  // A save on close: the real "Document Changed" box, Yes by the keyboard.
  focus(window);
  xdo.run({"type", " more"});
  ASSERT_TRUE(xdo.closeRequest(QString::fromStdString(window)));
  const std::string box = xdo.windowNamed("^Document Changed$");
  ASSERT_FALSE(box.empty()) << "the close asks";
  focus(box);
  xdo.run({"key", "Return"});  // Yes, the default
  ASSERT_TRUE(saveAs("three.txt")) << "the save on close shows the Save dialog";
  EXPECT_TRUE(holds(user + "/three.txt", "first more"));
  EXPECT_TRUE(waitFor([&] { return xdo.visibleWindow("^--UNTITLED--$").empty(); })) << "the saved window closes";

  for (const char* name : {"one.txt", "two.txt", "three.txt"}) {
    EXPECT_FALSE(exists(startMenu + "/" + name)) << name << " in the Start-menu folder";
    EXPECT_FALSE(exists(root.host("drive_c/windows/TEMP/") + name)) << name << " among the hand-off files";
  }
}

TEST_F(DialogFolder, AnUntitledWindowOfAnEditorNotStartedByPelmoraOffersTheHome) {
  const std::string other = root.host("other");
  root.makeFolder(other);
  editor = std::make_unique<Program>("pelhost.exe", QStringList{}, other, env);
  const std::string window = xdo.windowNamed("^--UNTITLED--$");
  ASSERT_FALSE(window.empty());
  focus(window);
  xdo.run({"type", "at home"});
  xdo.run({"key", "ctrl+s"});
  ASSERT_TRUE(saveAs("home.txt"));
  EXPECT_TRUE(holds(home + "/home.txt", "at home")) << "the editor's own folder holds its hand-off files";
  EXPECT_FALSE(exists(other + "/home.txt"));
}

TEST_F(DialogFolder, ADocumentsWindowOffersItsFolderAndTheOpenWindowShowsNamesAsOnDisk) {
  const std::string quote = docs + "/a\"b.txt";
  const std::string realPua = docs + "/a\xEF\x9C\xA2" "b.txt";  // U+F722 in the name itself
  root.writeFile(quote, "quote");
  root.writeFile(realPua, "private use");
  root.writeFile(docs + "/letter.txt", "letter");
  const std::string window = editorOn(docs + "/letter.txt");
  ASSERT_FALSE(window.empty());

  xdo.run({"key", "ctrl+shift+s"});
  ASSERT_TRUE(saveAs("copy.txt"));
  EXPECT_TRUE(holds(docs + "/copy.txt", "letter")) << "store under offers the document's folder";
  EXPECT_FALSE(exists(work + "/copy.txt"));

  // Ctrl+O, last: the window it opens minimizes this one.
  focus(window);
  xdo.run({"key", "ctrl+o"});
  const std::string open = xdo.windowNamed("^Open$");
  ASSERT_FALSE(open.empty()) << "Ctrl+O shows the Open window";
  focus(open);
  // The files of the document's folder: a"b.txt, a<U+F722>b.txt, copy.txt,
  // letter.txt.
  xdo.run({"key", "Home"});
  xdo.run({"key", "Down"});
  pel::test::waitForNextSecond();  // the window it opens is stamped the most recent one
  xdo.run({"key", "Return"});
  ASSERT_FALSE(xdo.windowNamed("b\\.txt$").empty()) << "a file of the document's folder opens";
  EXPECT_EQ(link->command("?GetFileName"), dos(docs) + "\\a\xEF\x9F\xAF\xEF\x9E\x9C\xEF\x9E\xA2" "b.txt")
      << "the second file of the document's folder, the one whose name holds U+F722";
  EXPECT_EQ(link->command("?GetActiveFormContents"), "private use");
}

TEST_F(DialogFolder, ANulByteIsKeptThroughCtrlSAndStoreUnder) {
  const std::string bytes("before\0after NUL\n", 17);
  root.writeFile(docs + "/nul.txt", bytes);
  const std::string window = editorOn(docs + "/nul.txt");
  ASSERT_FALSE(window.empty());
  EXPECT_EQ(link->command("?GetActiveFormContents"), "before\xEF\x9C\x80" "after NUL\n")
      << "the window holds the NUL, carried as U+F700, and what follows it";

  xdo.run({"key", "ctrl+shift+s"});
  ASSERT_TRUE(saveAs("copy.txt"));
  EXPECT_TRUE(holds(docs + "/copy.txt", bytes)) << "store under writes every byte, the NUL too";

  focus(window);
  xdo.run({"key", "ctrl+s"});
  EXPECT_TRUE(holds(docs + "/nul.txt", bytes + "\r\n")) << "save writes every byte and its line end";
}

}  // namespace
