// The windows as a screen reader and a window manager find them: under Xvfb,
// with an accessibility bus of the test's own (at-spi-bus-launcher on the
// test's private session bus), each program's tree as AT-SPI gives it
// (tests/e2e/atspi_dump.py): frames and dialogs named by their captions,
// lists, drop-downs and text boxes named, the editor's command form absent,
// each application by the name people know the program by; each box
// transient for the window it belongs to (WM_TRANSIENT_FOR); and in a German
// session the boxes' standard buttons in German (Qt's translations), the
// suite's own texts as they are.

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <csignal>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <string>
#include <vector>

#include "core_app.h"
#include "editor_link.h"
#include "private_bus.h"
#include "program_env.h"
#include "programs.h"
#include "temp_root.h"
#include "test_process.h"
#include "wait_for.h"
#include "xdo.h"

namespace {

constexpr int kGuardMs = 15000;

struct Node {
  int depth;
  std::string role;
  std::string name;
};

class Desks : public ::testing::Test {
 protected:
  void SetUp() override {
    pel::test::coreApp();
    if (!x.ok()) GTEST_SKIP() << "Xvfb is not installed";
    if (QStandardPaths::findExecutable("xdotool").isEmpty()) GTEST_SKIP() << "xdotool is not installed";
    if (!QFile::exists("/usr/libexec/at-spi-bus-launcher")) GTEST_SKIP() << "at-spi2-core is not installed";
    if (pel::test::run("/usr/bin/python3", {"-c", "import pyatspi"}, QProcessEnvironment::systemEnvironment(), 10000,
                       &code) != "" ||
        code != 0) {
      GTEST_SKIP() << "python3-pyatspi is not installed";
    }
    ASSERT_TRUE(bus.ok()) << bus.error();
    root.writeFile(root.host("drive_c/DOCS/A.TXT"), "text\r\n");
    work = root.host("work");
    root.makeFolder(work);
    env = pel::test::ProgramEnv(root).bus(bus.address()).display(x.display());
    // The accessibility bus's socket in a folder of the test's own (it is
    // named after the display, in $XDG_RUNTIME_DIR/at-spi/).
    const std::string runtime = root.host("runtime");
    root.makeFolder(runtime);
    ::chmod(runtime.c_str(), 0700);
    QProcessEnvironment launcherEnv = env;
    launcherEnv.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime));
    ASSERT_TRUE(launcher.start("/usr/libexec/at-spi-bus-launcher", {"--launch-immediately"}, work, launcherEnv));
    {
      QDBusConnection c = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), "desks");
      ASSERT_TRUE(pel::test::waitFor([&] { return c.interface()->isServiceRegistered("org.a11y.Bus").value(); }))
          << "the accessibility bus is announced";
    }
    QDBusConnection::disconnectFromBus("desks");
    QProcessEnvironment a11y = env;
    a11y.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    env = a11y;
  }

  // The launcher ends the accessibility bus it started when it is asked to end.
  void TearDown() override {
    if (launcher.running()) {
      ::kill(static_cast<pid_t>(launcher.pid()), SIGTERM);
      EXPECT_TRUE(launcher.ended()) << "at-spi-bus-launcher ends";
    }
  }

  // The tree of the application `app` as AT-SPI gives it now.
  std::vector<Node> tree(const std::string& app) {
    std::vector<Node> out;
    const std::string dump = pel::test::run(
        "/usr/bin/python3", {QString(PEL_SOURCE_DIR) + "/tests/e2e/atspi_dump.py", QString::fromStdString(app)}, env);
    for (const QByteArray& line : QByteArray::fromStdString(dump).split('\n')) {
      if (line.isEmpty()) continue;
      const QJsonObject o = QJsonDocument::fromJson(line).object();
      out.push_back({o["depth"].toInt(), o["role"].toString().toStdString(), o["name"].toString().toStdString()});
    }
    return out;
  }
  static bool has(const std::vector<Node>& t, int depth, const std::string& role, const std::string& name) {
    for (const Node& n : t) {
      if (n.depth == depth && n.role == role && n.name == name) return true;
    }
    return false;
  }
  static std::string shown(const std::vector<Node>& t) {
    std::string s;
    for (const Node& n : t) {
      if (n.role != "list item") s += std::string(n.depth * 2, ' ') + n.role + " \"" + n.name + "\"\n";
    }
    return s;
  }
  // Waits until the tree of `app` holds a window of this role and name.
  std::vector<Node> treeWith(const std::string& app, const std::string& role, const std::string& name) {
    std::vector<Node> t;
    pel::test::waitFor([&] { return has(t = tree(app), 1, role, name); }, kGuardMs);
    return t;
  }
  // The window WM_TRANSIENT_FOR of `window` names ("" when none).
  std::string transientFor(const std::string& window) {
    const std::string prop = pel::test::run("xprop", {"-id", QString::fromStdString(window), "WM_TRANSIENT_FOR"}, env);
    const std::size_t hash = prop.find("# 0x");
    if (hash == std::string::npos) return "";
    return std::to_string(std::stoul(prop.substr(hash + 2), nullptr, 16));
  }

  int code = 0;
  pel::test::XServer x;
  pel::test::TempRoot root;
  pel::test::Xdo xdo{x.display()};
  pel::test::PrivateBus bus;
  pel::test::TestProcess launcher;
  std::string work;
  QProcessEnvironment env;
};

TEST_F(Desks, TheOpenWindowIsADialogWithNamedLists) {
  pel::test::TestProcess pick;
  ASSERT_TRUE(pick.start(pel::test::medium("pelpick.exe"), {}, root.host("drive_c/DOCS"), env));
  const std::vector<Node> t = treeWith("Pelmora Open", "dialog", "Open");
  for (const auto& [role, name] : std::vector<std::pair<std::string, std::string>>{
           {"list", "Files"}, {"list", "Folders"}, {"combo box", "Drive"}, {"push button", "Ok"},
           {"push button", "Cancel"}}) {
    EXPECT_TRUE(has(t, 2, role, name)) << role << " " << name << " in\n" << shown(t);
  }
  for (const Node& n : t) {
    EXPECT_NE(n.role, "filler") << "the window and its controls say what they are:\n" << shown(t);
    EXPECT_NE(n.name, "Text1") << "the hidden link box is not in the tree";
  }
}

TEST_F(Desks, SetupIsAFrameWithItsTextBoxesNamedByTheirLabels) {
  const std::string medium = root.host("medium");
  root.makeFolder(medium);
  pel::test::TestProcess setup;
  ASSERT_TRUE(setup.start(pel::test::medium("setup.exe"), {}, medium, env));
  const std::vector<Node> t = treeWith("Pelmora Setup", "frame", "Pelmora 1.0 setup");
  // The two halves' lists and drop-downs each by a name of their own.
  for (const auto& [role, name] : std::vector<std::pair<std::string, std::string>>{
           {"text", "Windows directory"}, {"text", "Previous install directory"},
           {"list", "Windows directory folders"}, {"list", "Previous install folders"},
           {"combo box", "Windows directory drive"}, {"combo box", "Previous install drive"}, {"separator", ""}}) {
    EXPECT_TRUE(has(t, 2, role, name)) << role << " " << name << " in\n" << shown(t);
  }
  std::set<std::string> names;
  for (const Node& n : t) {
    if (n.depth == 2 && n.role != "label" && n.role != "push button" && n.role != "separator") {
      EXPECT_TRUE(names.insert(n.name).second) << "two controls named " << n.name << ":\n" << shown(t);
    }
  }
}

TEST_F(Desks, TheSaveDialogIsADialogWithItsFieldsNamedByTheirLabels) {
  pel::test::TestProcess store;
  ASSERT_TRUE(store.start(pel::test::medium("pelstore.exe"), {}, root.host("drive_c/DOCS"), env));
  const std::vector<Node> t = treeWith("Pelmora Store Under", "dialog", "Store Under");
  for (const auto& [role, name] : std::vector<std::pair<std::string, std::string>>{
           {"text", "File name:"}, {"combo box", "Save as type:"}, {"combo box", "Drive"}, {"list", "Folders"},
           {"list", "Files"}, {"push button", "Save"}, {"push button", "Cancel"}}) {
    EXPECT_TRUE(has(t, 2, role, name)) << role << " " << name << " in\n" << shown(t);
  }
  EXPECT_EQ(std::count_if(t.begin(), t.end(), [](const Node& n) { return n.depth == 1; }), 1)
      << "pelstore's own window is never shown, nor in the tree:\n" << shown(t);
}

TEST_F(Desks, TheEditorShowsItsDocumentsAndItsBoxOverTheWindowItBelongsTo) {
  pel::test::Program editor("pelhost.exe", QStringList{}, work, env);
  pel::test::EditorLink link(bus.address());
  ASSERT_TRUE(link.connected());
  ASSERT_EQ(link.waitForFirstWindow([&] { return !xdo.visibleWindow("^--UNTITLED--$").empty(); }), "--UNTITLED--");
  std::vector<Node> t = treeWith("Pelmora", "frame", "--UNTITLED--");
  EXPECT_TRUE(has(t, 2, "text", "--UNTITLED--")) << "the text area is named by the document:\n" << shown(t);
  EXPECT_FALSE(has(t, 1, "frame", "Form2")) << "the hidden command form is not in the tree:\n" << shown(t);
  EXPECT_EQ(t.front().role, "application");
  int windows = 0;
  for (const Node& n : t) windows += n.depth == 1;
  EXPECT_EQ(windows, 1) << shown(t);

  // A missing file through the link: "file not found" over the new window.
  const std::string first = xdo.visibleWindow("^--UNTITLED--$");
  // The poke waits for the box to be answered: it goes from a process of its own.
  pel::test::TestProcess poke;
  ASSERT_TRUE(poke.start("/usr/bin/gdbus",
                         {"call", "--session", "--dest", "org.pelmora.dde.Pelhost", "--object-path", "/Form2", "--method",
                          "org.pelmora.dde.Topic.Poke", "text2", "C:\\NOTHERE.TXT"},
                         work, env));
  const std::string box = xdo.windowNamed("^Error$", kGuardMs / 100);
  ASSERT_FALSE(box.empty()) << "the box shows";
  const std::string owner = transientFor(box);
  EXPECT_FALSE(owner.empty()) << "the box has a parent";
  EXPECT_NE(owner, first) << "it belongs to the new window, not the one before";
  EXPECT_EQ(pel::test::run("xdotool", {"getwindowname", QString::fromStdString(owner)}, env), "Pelmora\n")
      << "the window being opened, shown under its box";
  t = treeWith("Pelmora", "dialog", "Error");
  EXPECT_TRUE(has(t, 2, "label", "file not found")) << shown(t);
  EXPECT_TRUE(has(t, 1, "frame", "--UNTITLED--")) << "a minimized window keeps its caption as its name:\n" << shown(t);
  xdo.run({"windowfocus", "--sync", QString::fromStdString(box)});
  xdo.run({"key", "Return"});
  EXPECT_TRUE(poke.ended(kGuardMs)) << "the poke is answered once the box is";
}

}  // namespace

namespace {

// At 192 dpi (the desktop's Xft.dpi, as a high-DPI desktop sets it) on the
// 1280 x 1024 screen, the editor's window (3240, 1395 twips: 432, 186 pixels,
// 982 wide) would run 134 pixels past the right edge: it moves left just
// enough to end at the edge. The Open window fits and stays at its place.
TEST_F(Desks, At192DpiAWindowThatWouldRunPastTheScreenMovesJustEnough) {
  const std::string dpi = root.host("work/dpi");
  root.writeFile(dpi, "Xft.dpi: 192\n");
  int merged = -1;
  pel::test::run("xrdb", {"-merge", QString::fromStdString(dpi)}, env, 10000, &merged);
  ASSERT_EQ(merged, 0) << "xrdb sets Xft.dpi";

  pel::test::Program editor("pelhost.exe", QStringList{}, work, env);
  pel::test::TestProcess pick;
  ASSERT_TRUE(pick.start(pel::test::medium("pelpick.exe"), {}, root.host("drive_c/DOCS"), env));
  struct Row {
    const char* window;
    const char* place;
  };
  const Row rows[] = {
      {"^--UNTITLED--$", "Position: 298,186 (screen: 0)\n  Geometry: 982x776"},
      {"^Open$", "Position: 138,68 (screen: 0)\n  Geometry: 386x746"},
  };
  for (const Row& r : rows) {
    const std::string window = xdo.windowNamed(r.window, kGuardMs / 100);
    ASSERT_FALSE(window.empty()) << r.window;
    EXPECT_NE(xdo.run({"getwindowgeometry", QString::fromStdString(window)}).find(r.place), std::string::npos)
        << r.window << ": " << xdo.run({"getwindowgeometry", QString::fromStdString(window)});
  }
}

}  // namespace

namespace {

// pelmodal's Yes/No/Cancel box titled "Warning", its answer on its output.
void startBox(QProcess& box, const QProcessEnvironment& env) {
  box.setProcessEnvironment(env);
  box.setProcessChannelMode(QProcess::SeparateChannels);
  box.start(QString::fromStdString(pel::test::medium("pelmodal")), {"msgbox", "3", "Warning", "Save the changes?"});
  ASSERT_TRUE(box.waitForStarted());
}

// A German session: the locale de_DE.UTF-8 made for the test (localedef
// into a folder of its own, LOCPATH), LANG and LANGUAGE as a German desktop
// sets them. The boxes' standard buttons read as Qt's German dialogs do and
// answer by their German letters; the suite's own texts stay as they are.
class GermanSession : public Desks {
 protected:
  void SetUp() override {
    Desks::SetUp();
    if (IsSkipped()) return;
    const std::string locales = root.host("locales");
    root.makeFolder(locales);
    int made = -1;
    const std::string out = pel::test::run(
        "localedef", {"-i", "de_DE", "-f", "UTF-8", QString::fromStdString(locales + "/de_DE.UTF-8")},
        QProcessEnvironment::systemEnvironment(), 60000, &made);
    ASSERT_EQ(made, 0) << "localedef (Debian: locales): " << out;
    ASSERT_TRUE(QFile::exists("/usr/share/qt6/translations/qtbase_de.qm"))
        << "Qt's translations are missing: run scripts/deps.sh (qt6-translations-l10n)";
    german = env;
    german.insert("LOCPATH", QString::fromStdString(locales));
    german.insert("LANG", "de_DE.UTF-8");
    german.insert("LANGUAGE", "de_DE:de");
    german.remove("LC_ALL");
    german.remove("LC_MESSAGES");
  }
  QProcessEnvironment german;
};

// A box of pelmodal, as every program without windows of its own shows
// them: Yes/No/Cancel reads "Ja", "Nein", "Abbrechen"; its title and text are
// the program's own; N answers Nein (7), as Alt+N does in the desktop's own
// boxes. The application is named after the program that asked.
TEST_F(GermanSession, TheBoxesStandardButtonsReadAsTheDesktopsAndAnswerByTheirLetters) {
  struct Row {
    const char* key;
    const char* answer;
  };
  for (const Row& r : {Row{"n", "7\n"}, Row{"alt+j", "6\n"}}) {
    QProcess box;
    startBox(box, german);
    const std::vector<Node> t = treeWith("Pelmora", "dialog", "Warning");
    for (const auto& [role, name] : std::vector<std::pair<std::string, std::string>>{
             {"push button", "Ja"}, {"push button", "Nein"}, {"push button", "Abbrechen"},
             {"label", "Save the changes?"}}) {
      EXPECT_TRUE(has(t, 2, role, name)) << role << " " << name << " in\n" << shown(t);
    }
    const std::string window = xdo.windowNamed("^Warning$", kGuardMs / 100);
    ASSERT_FALSE(window.empty());
    xdo.run({"windowfocus", "--sync", QString::fromStdString(window)});
    xdo.run({"key", r.key});
    ASSERT_TRUE(box.waitForFinished(kGuardMs)) << r.key;
    EXPECT_EQ(box.readAllStandardOutput().toStdString(), r.answer) << r.key;
  }
}

// A box that pelmodal shows for a program without windows of its own is
// announced as that program's: open with no Start-menu folder says so in a
// box, in the application "Pelmora Open".
TEST_F(Desks, ABoxOfTheHelperIsNamedAfterTheProgramThatAsked) {
  pel::test::TestProcess open;
  ASSERT_TRUE(open.start(pel::test::medium("open.exe"), {}, root.host("drive_c"), env));
  const std::vector<Node> t = treeWith("Pelmora Open", "dialog", "open");
  EXPECT_TRUE(has(t, 1, "dialog", "open")) << shown(t);
  const std::string box = xdo.windowNamed("^open$", kGuardMs / 100);
  ASSERT_FALSE(box.empty());
  xdo.run({"windowfocus", "--sync", QString::fromStdString(box)});
  xdo.run({"key", "Return"});
  EXPECT_TRUE(open.ended(kGuardMs));
}

// The same box in an English session keeps the suite's own captions.
TEST_F(Desks, TheBoxesButtonsInAnEnglishSessionAreTheSuitesOwn) {
  QProcessEnvironment english = env;
  english.insert("LANG", "C.UTF-8");
  english.insert("LANGUAGE", "en");
  QProcess box;
  startBox(box, english);
  const std::vector<Node> t = treeWith("Pelmora", "dialog", "Warning");
  for (const char* name : {"Yes", "No", "Cancel"}) {
    EXPECT_TRUE(has(t, 2, "push button", name)) << name << " in\n" << shown(t);
  }
  const std::string window = xdo.windowNamed("^Warning$", kGuardMs / 100);
  ASSERT_FALSE(window.empty());
  xdo.run({"windowfocus", "--sync", QString::fromStdString(window)});
  xdo.run({"key", "Escape"});
  ASSERT_TRUE(box.waitForFinished(kGuardMs));
  EXPECT_EQ(box.readAllStandardOutput().toStdString(), "2\n") << "Cancel";
}

// Setup in a German session: its window, labels and buttons are the suite's
// own texts and stay; its remove question's Yes and No read "Ja" and "Nein".
TEST_F(GermanSession, SetupsOwnTextsStayAndItsQuestionReadsJaNein) {
  const std::string medium = root.host("medium");
  root.makeFolder(medium);
  pel::test::TestProcess setup;
  ASSERT_TRUE(setup.start(pel::test::medium("setup.exe"), {}, medium, german));
  std::vector<Node> t = treeWith("Pelmora Setup", "frame", "Pelmora 1.0 setup");
  EXPECT_TRUE(has(t, 2, "push button", "Yes! I'm ready to install this great program!")) << shown(t);
  EXPECT_TRUE(has(t, 2, "list", "Windows directory folders")) << shown(t);
  const std::string window = xdo.windowNamed("^Pelmora 1.0 setup$", kGuardMs / 100);
  ASSERT_FALSE(window.empty());
  xdo.run({"windowfocus", "--sync", QString::fromStdString(window)});
  xdo.run({"key", "Return"});
  t = treeWith("Pelmora Setup", "dialog", "Warning");
  EXPECT_TRUE(has(t, 2, "push button", "Ja")) << shown(t);
  EXPECT_TRUE(has(t, 2, "push button", "Nein")) << shown(t);
  EXPECT_TRUE(has(t, 2, "label",
                  "This program will not install well if other versions are already installed. Do you want to click "
                  "the remove button now?"))
      << shown(t);
  ::kill(static_cast<pid_t>(setup.pid()), SIGTERM);
  EXPECT_TRUE(setup.ended(kGuardMs));
}

}  // namespace
