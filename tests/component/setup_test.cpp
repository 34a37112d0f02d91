// setup in-process on the offscreen platform: the window as designed, start-up,
// the drive and directory lists feeding the text boxes (and a drive that cannot
// be read), the install sequence's hiding order and its progress texts painted
// while it runs, cancel, the close box, and the uninstall action's failure.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QWidget>
#include <cctype>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/application.h"
#include "gui_support.h"
#include "install.h"
#include "os/machine.h"
#include "setup_form.h"
#include "temp_root.h"

namespace {

namespace ui = pel::ui;
namespace dialogs = pel::dialogs;
using pel::app::Answer;
using pel::test::ModalScript;
using pel::test::TempRoot;
using setup::SetupForm;

// Builds the setup window in the test's own process, works its controls and checks what it shows,
// copies and asks. app() makes one application for the whole run, and its end handler counts in
// g_ends, so a test goes on after setup has asked to end. The fixture gives each test a temporary
// root with a filled medium folder and a ModalScript that answers and records the boxes; start()
// then builds the form. What the form reads while starting, such as the Windows directory, has to
// be in place before start().
int g_ends = 0;

// The application is made on the first call and kept in a static, so the call in each SetUp gets
// the same object.
dialogs::Application& app() {
  // Qt asks that argc and argv outlive the application object, so they are static too.
  static int argc = 1;
  static char name[] = "setup_test";
  static char* argv[] = {name, nullptr};
  static dialogs::Application* a = [] {
    // Has to come before the application is made, because Qt chooses its platform then; offscreen
    // needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    auto* made = new dialogs::Application(argc, argv, "setup", "Setup");
    dialogs::Application::setEndHandlerForTesting([](int) { ++g_ends; });
    return made;
  }();
  return *a;
}

// Watches widgets: which of them were hidden, in order, and what a label's
// caption was each time it was painted.
class Watch : public QObject {
 public:
  std::vector<std::string> hidden;
  std::vector<std::string> painted;
  const ui::Label* label = nullptr;

 protected:
  // An event filter runs before the watched widget handles the event, so a caption is noted just
  // as it is about to be painted. For hides the object name is kept, which is why the expected
  // lists hold names such as Label2.
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Hide) hidden.push_back(watched->objectName().toStdString());
    if (e->type() == QEvent::Paint && label && watched == label->widget()) {
      // Repaints of one caption in a row count once; a caption that came back after another would
      // be noted again.
      if (painted.empty() || painted.back() != label->caption()) painted.push_back(label->caption());
    }
    // False passes the event on, so the widget still paints and hides as usual.
    return false;
  }
};

const char* const RemoveQuestion =
    "This program will not install well if other versions are already installed. Do you want to click the remove "
    "button now?";
const char* const FinalMessage =
    "Thne preliminary files are now copied. Setup will now start the main procedure. You'll need to restart "
    "Windows to use this program.";
const char* const UninstallMessage =
    "Uninstall will fail if the directory where you want to install Pelmora does not have Pelmora already "
    "installed.";

class SetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app();
    g_ends = 0;
    modal.emplace();
    medium = root.host("medium");
    fillMedium();
    root.enter(medium);
  }
  // SetUp calls this once, and the install test again for each row, to put back a file that the
  // row before removed.
  void fillMedium() {
    for (const char* name : {"save.exe", "store under.exe", "open.exe", "print.exe", "blank page.exe"}) {
      root.writeFile(medium + "/" + name, std::string("stand-in for ") + name);
    }
  }
  void TearDown() override {
    // The form goes first, while the script that answers its boxes is still there.
    form.reset();
    modal.reset();
  }

  SetupForm& start() {
    // On a second call the new form is built before the former is destroyed, and references into
    // the former are dead from here on.
    form = std::make_unique<SetupForm>();
    form->show();
    // EXPECT and not ASSERT, because gtest's ASSERT returns without a value and this method has to
    // return a reference.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form->form().window()));
    return *form;
  }
  std::string startMenu(const std::string& name = "") {
    return root.host("drive_c/windows/Start Menu/Pelmora") + (name.empty() ? "" : "/" + name);
  }
  // The text of each modal box shown so far.
  std::vector<std::string> boxes() {
    std::vector<std::string> texts;
    for (const std::string& line : modal->lines()) {
      QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
      texts.push_back(o["text"].toString().toStdString());
    }
    return texts;
  }

  TempRoot root;
  std::optional<ModalScript> modal;
  std::string medium;
  std::unique_ptr<SetupForm> form;
};

TEST_F(SetupTest, WindowIsLaidOutInTwipsAsDesigned) {
  SetupForm& f = start();
  EXPECT_EQ(f.form().caption(), "Pelmora 1.0 setup");
  EXPECT_EQ(f.form().left(), 1890);
  EXPECT_EQ(f.form().top(), 330);
  EXPECT_EQ(f.form().scaleWidth(), 6495);
  EXPECT_EQ(f.form().scaleHeight(), 6690);
  EXPECT_EQ(f.form().window()->minimumSize(), f.form().window()->maximumSize()) << "fixed border";
  EXPECT_FALSE(f.form().window()->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(f.form().window()->windowFlags() & Qt::WindowCloseButtonHint);

  struct Row {
    ui::Control& control;
    ui::Bounds bounds;
  };
  // Bounds are left, top, width and height in twips. Shape1 is 6735 wide on a client width of
  // 6495, so it reaches past the right edge.
  for (const Row& r : std::initializer_list<Row>{
           {f.label1(), {120, 120, 6255, 1335}},    {f.label2(), {120, 1560, 3735, 615}},
           {f.text1(), {3960, 1560, 2535, 285}},    {f.drive1(), {3960, 1920, 2535, 315}},
           {f.dir1(), {120, 2280, 6255, 1155}},     {f.command1(), {120, 3480, 3135, 495}},
           {f.command2(), {3240, 3480, 3135, 495}}, {f.shape1(), {0, 3960, 6735, 135}},
           {f.label4(), {120, 4080, 6255, 855}},    {f.drive2(), {120, 4920, 2895, 315}},
           {f.text2(), {3120, 4920, 3255, 285}},    {f.dir2(), {120, 5280, 6255, 930}},
           {f.command3(), {120, 6240, 6255, 375}}}) {
    const ui::Bounds b = r.control.bounds();
    EXPECT_EQ((std::vector<int>{b.left, b.top, b.width, b.height}),
              (std::vector<int>{r.bounds.left, r.bounds.top, r.bounds.width, r.bounds.height}))
        << r.control.name();
    const QRect px = r.control.widget()->geometry();
    // An inch is 1440 twips, so at 96 dpi a pixel is 15 of them. Text1's 3960, 1560, 2535 and 285
    // become 264, 104, 169 and 19; the numbers in the table divide by 15 without a remainder.
    EXPECT_EQ(px, QRect(r.bounds.left / 15, r.bounds.top / 15, r.bounds.width / 15, r.bounds.height / 15))
        << r.control.name() << " in pixels at 96 dpi";
  }
  for (ui::Label* l : {&f.label1(), &f.label2(), &f.label4()}) {
    EXPECT_EQ(l->font().name, "MS Sans Serif") << l->name();
    EXPECT_EQ(l->font().points, 9.75) << l->name();
    EXPECT_FALSE(l->font().bold) << l->name();
    EXPECT_EQ(l->borderStyle(), ui::Label::Border::FixedSingle) << l->name();
    EXPECT_EQ(l->widget()->palette().color(QPalette::Window), QColor(Qt::white)) << l->name();
  }
  EXPECT_EQ(f.shape1().widget()->palette().color(QPalette::Window), QColor(Qt::black));
  EXPECT_TRUE(f.command1().isDefault());
  EXPECT_TRUE(f.command2().isCancel());
  EXPECT_FALSE(f.command3().isDefault() || f.command3().isCancel());
}

TEST_F(SetupTest, FocusOpensInText1AndTabFollowsTheDesignedOrder) {
  SetupForm& f = start();
  QWidget* window = f.form().window();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  ASSERT_EQ(QApplication::focusWidget(), f.text1().widget());
  std::vector<std::string> order;
  // Text1 is the starting point, so eight presses visit the other eight controls expected below.
  for (int i = 0; i < 8; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    order.push_back(QApplication::focusWidget()->objectName().toStdString());
  }
  EXPECT_EQ(order, (std::vector<std::string>{"Dir1", "Drive1", "Drive2", "Dir2", "Text2", "Command1", "Command2",
                                             "Command3"}));
}

TEST_F(SetupTest, StartUpTakesTheWindowsDirectoryUpToItsNul) {
  struct Row {
    const char* name;
    std::string windowsDir;  // "" for the default
    std::string text1;
  };
  // The drive prefix of 3 characters and 251 letters make 254; with the NUL that is 255, the
  // length of the blank buffer the last row expects back.
  const std::string longest = "C:\\" + std::string(251, 'W');  // 254 characters and the NUL: fits
  for (const Row& r : std::initializer_list<Row>{
           {"default", "", "C:\\WINDOWS"},
           {"other drive, lower case", "d:\\win95", "d:\\win95"},
           {"trailing backslash kept", "C:\\WINDOWS\\", "C:\\WINDOWS\\"},
           {"254 characters", longest, longest},
           // The call writes nothing into a buffer too small: the 255 blanks stay.
           {"255 characters", longest + "X", std::string(255, ' ')}}) {
    // Set before start(), since the form takes the directory while starting.
    if (r.windowsDir.empty()) {
      unsetenv("PELMORA_WINDOWS_DIR");
    } else {
      setenv("PELMORA_WINDOWS_DIR", r.windowsDir.c_str(), 1);
    }
    SetupForm& f = start();
    EXPECT_EQ(f.text1().text(), r.text1) << r.name;
    EXPECT_EQ(f.text2().text(), "c:\\Program Files\\Pelmora") << r.name;
    EXPECT_EQ(f.dir1().path(), pel::machine::curDir()) << r.name;
    EXPECT_EQ(f.dir2().path(), pel::machine::curDir()) << r.name;
  }
}

TEST_F(SetupTest, DrivesMoveTheirDirectoryListsAndTheListsFillTheTextBoxes) {
  root.makeFolder(root.host("disk_d/docs/old"));
  root.addDrive('D', root.host("disk_d"));
  SetupForm& f = start();
  // Gives D: a current directory other than its root, so the test can tell that setDrive opens the
  // list there and not at the top of the drive.
  ASSERT_TRUE(pel::machine::chDir("D:\\docs"));
  struct Row {
    const char* name;
    ui::DriveList& drive;
    ui::DirList& dir;
    ui::TextBox& text;
  };
  // setDrive has to pass through two links: the drive list moves its directory list, and that
  // list's change fills the text box. Each of the two sets of controls is checked by itself.
  for (const Row& r : {Row{"Drive1", f.drive1(), f.dir1(), f.text1()}, Row{"Drive2", f.drive2(), f.dir2(), f.text2()}}) {
    ASSERT_TRUE(r.drive.setDrive("d:"));
    EXPECT_EQ(r.dir.path(), "D:\\docs") << r.name << ": the drive's current directory";
    EXPECT_EQ(r.text.text(), "D:\\docs") << r.name;
    ASSERT_TRUE(r.dir.setPath("old"));
    EXPECT_EQ(r.text.text(), "D:\\docs\\old") << r.name << ": a folder opened in the list";
  }
  EXPECT_TRUE(boxes().empty());
}

TEST_F(SetupTest, ADriveWithoutAMediumPutsTheDriveListBack) {
  // No folder is made for E:, unlike for D: below, so reading the drive fails.
  root.addDrive('E', root.host("no_medium"));
  root.makeFolder(root.host("disk_d"));
  root.addDrive('D', root.host("disk_d"));
  SetupForm& f = start();
  const std::string here = pel::machine::curDir();
  // The typed words are no paths, so a text box overwritten by its directory list would show.
  f.text1().setText("typed 1");
  f.text2().setText("typed 2");
  struct Row {
    const char* name;
    ui::DriveList& drive;
    ui::DirList& dir;
    ui::TextBox& text;
    std::string typed;
  };
  for (const Row& r : {Row{"Drive1", f.drive1(), f.dir1(), f.text1(), "typed 1"},
                       Row{"Drive2", f.drive2(), f.dir2(), f.text2(), "typed 2"}}) {
    // Picked in the drop-down, as the user does.
    auto* box = static_cast<QComboBox*>(r.drive.widget());
    box->setCurrentIndex(box->findText("e:"));
    // The drive list may give its letter in lower case while curDir starts with a capital, so the
    // letter is raised before comparing.
    EXPECT_EQ(std::toupper(r.drive.drive().front()), here.front()) << r.name << ": back on the list's drive";
    EXPECT_EQ(box->currentText().toStdString(), r.drive.drive()) << r.name << ": the drop-down shows it too";
    EXPECT_EQ(r.dir.path(), here) << r.name << ": the directory list stays";
    EXPECT_EQ(r.text.text(), r.typed) << r.name << ": the text box keeps what it held";
    // Another drive still works afterwards.
    ASSERT_TRUE(r.drive.setDrive("d:"));
    // Nothing has changed directory on D: in this test, so the list opens at the root.
    EXPECT_EQ(r.dir.path(), "D:\\") << r.name;
  }
  const std::string told = "Setup cannot read drive e: (Device unavailable). Please choose another drive.";
  EXPECT_EQ(boxes(), (std::vector<std::string>{told, told}));
  for (const std::string& line : modal->lines()) EXPECT_NE(line.find("\"title\":\"Setup\""), std::string::npos) << line;
  EXPECT_EQ(g_ends, 0);
}

TEST_F(SetupTest, InstallHidesInOrderAndPaintsEveryProgressTextWhileItRuns) {
  struct Row {
    const char* name;
    const char* missingSource;  // removed from the medium first, or null
    const char* text1;          // typed into Text1, or null
    bool folderFilled;
  };
  for (const Row& r : std::initializer_list<Row>{{"complete medium", nullptr, nullptr, true},
                                                 {"print.exe missing", "print.exe", nullptr, true},
                                                 {"Text1 names a missing folder", nullptr, "C:\\NOWHERE", false}}) {
    // Clears what the row before copied, so the file checks below speak for this row.
    std::filesystem::remove_all(startMenu());
    fillMedium();
    if (r.missingSource) std::filesystem::remove(medium + "/" + r.missingSource);
    // A fresh script starts with no recorded boxes. No answers the remove question, and Ok the
    // final message.
    modal.emplace();
    modal->answer({Answer::No, Answer::Ok});
    g_ends = 0;
    SetupForm& f = start();
    if (r.text1) f.text1().setText(r.text1);
    QTest::qWait(20);  // the first paint of the window is behind us
    Watch watch;
    watch.label = &f.label1();
    for (ui::Control* c : f.form().controls()) c->widget()->installEventFilter(&watch);

    f.command1().click();  // runs to its end; the scripted boxes open no event loop

    // No event loop runs during the click, so a caption gets into this list only if setup has the
    // label repainted at once after setting it.
    EXPECT_EQ(watch.painted, (std::vector<std::string>{"copying shortcut files...", "copying file 1",
                                                       "copying file 2", "copying file 3", "copying file 4"}))
        << r.name;
    // Label1 has to go last, since a hidden label gets no paint events and could not show the
    // progress.
    EXPECT_EQ(watch.hidden, (std::vector<std::string>{"Label2", "Dir1", "Dir2", "Drive1", "Drive2", "Text1", "Text2",
                                                      "Command1", "Label1"}))
        << r.name;
    for (ui::Control* c : std::initializer_list<ui::Control*>{&f.shape1(), &f.label4(), &f.command2(), &f.command3()}) {
      EXPECT_TRUE(c->widget()->isVisible()) << r.name << ": " << c->name();
    }
    EXPECT_EQ(f.command2().caption(), "&Cancel") << r.name;
    EXPECT_EQ(boxes(), (std::vector<std::string>{RemoveQuestion, FinalMessage})) << r.name << ": no failure is told";
    EXPECT_EQ(g_ends, 1) << r.name;
    EXPECT_EQ(std::filesystem::is_regular_file(startMenu("save.exe")), r.folderFilled) << r.name;
    // The missing file leaves no copy, yet a later one arrives: a failed copy does not stop the
    // sequence.
    if (r.missingSource) {
      EXPECT_FALSE(std::filesystem::is_regular_file(startMenu(r.missingSource))) << r.name;
      EXPECT_TRUE(std::filesystem::is_regular_file(startMenu("blank page.exe"))) << r.name << ": the copies after it";
    }
    // Destroyed within the row, so the next start() does not build its form beside this one. Hides
    // caused by this come after the checks on the watch.
    form.reset();
  }
}

TEST_F(SetupTest, CancelTellsAndEnds) {
  SetupForm& f = start();
  f.command2().click();
  EXPECT_EQ(boxes(), (std::vector<std::string>{"You've hurt me! You cancelled Install! Please continue later."}));
  EXPECT_NE(modal->lines().front().find("\"title\":\"Setup\""), std::string::npos) << modal->lines().front();
  EXPECT_EQ(g_ends, 1);
}

TEST_F(SetupTest, TheCloseBoxEndsWithoutAWordAndCopiesNothing) {
  SetupForm& f = start();
  EXPECT_TRUE(f.form().unload());
  EXPECT_EQ(g_ends, 1);
  EXPECT_TRUE(modal->lines().empty());
  EXPECT_FALSE(std::filesystem::is_directory(startMenu()));
  EXPECT_FALSE(std::filesystem::is_regular_file(medium + "/FirstTime.ini"));
}

TEST_F(SetupTest, AnUninstallerThatCannotStartIsToldOnlyWhenClickedAlone) {
  SetupForm& f = start();
  // The text ends in a backslash and the pieces are joined as they stand, so the path told below
  // has two in a row.
  f.text1().setText("C:\\WINDOWS\\");
  f.text2().setText("E:\\old");
  f.command3().click();
  EXPECT_EQ(boxes(), (std::vector<std::string>{UninstallMessage,
                                               "Setup could not start the uninstaller (File not found). It was "
                                               "looked for as: C:\\WINDOWS\\\\ST4UNST.EXE -n \"E:\\old\\ST4UNST.LOG\""}));
  EXPECT_EQ(g_ends, 0);
  for (ui::Control* c : f.form().controls()) EXPECT_TRUE(c->widget()->isVisible()) << c->name();

  // Inside the install sequence the same failure goes without a word.
  modal.emplace();
  // Yes to the remove question runs the uninstall step, whose own message takes the first Ok; the
  // second is for the final message. A box telling the failure would make a fourth, and the list
  // below has three.
  modal->answer({Answer::Yes, Answer::Ok, Answer::Ok});
  f.command1().click();
  EXPECT_EQ(boxes(), (std::vector<std::string>{RemoveQuestion, UninstallMessage, FinalMessage}));
}

TEST(UninstallCommandLine, JoinsThePiecesPlainly) {
  struct Row {
    const char* windowsDir;
    const char* previousDir;
    const char* commandLine;
  };
  // The command is the Windows directory, the program name with its switch, and the log's path in
  // quotes. Nothing is trimmed or escaped: empty pieces leave bare backslashes, and the last row
  // keeps its blanks and its inner quote.
  for (const Row& r : std::initializer_list<Row>{
           {"C:\\WINDOWS", "c:\\Program Files\\Pelmora", "C:\\WINDOWS\\ST4UNST.EXE -n \"c:\\Program Files\\Pelmora\\ST4UNST.LOG\""},
           {"C:\\WINDOWS\\", "D:\\old\\", "C:\\WINDOWS\\\\ST4UNST.EXE -n \"D:\\old\\\\ST4UNST.LOG\""},
           {"", "", "\\ST4UNST.EXE -n \"\\ST4UNST.LOG\""},
           {" C:\\A B ", "x\"y", " C:\\A B \\ST4UNST.EXE -n \"x\"y\\ST4UNST.LOG\""}}) {
    EXPECT_EQ(setup::uninstallCommandLine(r.windowsDir, r.previousDir), r.commandLine)
        << "[" << r.windowsDir << "] [" << r.previousDir << "]";
  }
}

}  // namespace
