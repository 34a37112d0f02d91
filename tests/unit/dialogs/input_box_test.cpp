// The input box: shown on Qt's offscreen platform and played with keys, and
// answered through the modal-answer seam.

#include "dialogs/input_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "dialogs/application.h"

namespace pel::dialogs {
namespace {

// Qt wants the one application object to exist before the first widget, so the first call builds
// it and later calls return the same one. It is never deleted, and argc and argv are static
// because Qt keeps referring to them while the application lives.
Application& app() {
  static int argc = 1;
  static char name[] = "input_box_test";
  static char* argv[] = {name, nullptr};
  static Application* a = new Application(argc, argv, "uitest", "UI Test");
  return *a;
}

// Visibility is part of the match, so a closed box whose widget still exists is not taken for a
// showing one. Gives null when none shows.
QWidget* shownBox() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->objectName() == QLatin1String("InputBox") && w->isVisible()) return w;
  }
  return nullptr;
}

// Plays the person at the box once it shows; what `act` leaves showing is
// closed with Escape, and the test fails.
void whenShown(std::function<void(QWidget*)> act) {
  // A zero timer fires once an event loop runs, here the box's own while inputBox blocks, so
  // whenShown has to be called before inputBox. The function is captured by copy because whenShown
  // has returned by then.
  QTimer::singleShot(0, [act] {
    QWidget* box = shownBox();
    if (!box) {
      ADD_FAILURE() << "no input box is showing";
      return;
    }
    if (!QTest::qWaitForWindowActive(box)) ADD_FAILURE() << "the box is not the active window";
    act(box);
    // Looked up afresh, since `act` may have destroyed the box it was given. Without the Escape,
    // inputBox would not return and the test would hang.
    if (QWidget* still = shownBox()) {
      ADD_FAILURE() << "the box is still showing";
      QTest::keyClick(still->findChild<QLineEdit*>(), Qt::Key_Escape);
    }
  });
}

TEST(InputBox, ShownItTakesTheTextTypedAndOkOrCancel) {
  app();
  struct Row {
    const char* name;
    const char* offered;
    std::function<void(QWidget*)> play;
    const char* answer;
  };
  auto type = [](const char* text, Qt::Key end) {
    return [text, end](QWidget* box) {
      QLineEdit* edit = box->findChild<QLineEdit*>();
      // A failed ASSERT leaves this lambda only; whenShown then finds the box still up and closes
      // it.
      ASSERT_EQ(QApplication::focusWidget(), edit) << "the focus starts in the text box";
      QTest::keyClicks(edit, text);
      QTest::keyClick(edit, end);
    };
  };
  // With "old" offered, typing "new" must answer "new" and not "oldnew", so the offered text has
  // to start selected. Escape after typing "x" gives neither "x" nor "old" but an empty answer.
  const std::vector<Row> rows = {
      {"typed, Enter", "", type("abc", Qt::Key_Return), "abc"},
      {"the text offered, Enter", "old", type("", Qt::Key_Return), "old"},
      {"typed over the text offered", "old", type("new", Qt::Key_Return), "new"},
      {"Escape", "old", type("x", Qt::Key_Escape), ""},
      {"the close box", "old", [](QWidget* box) { box->close(); }, ""},
  };
  for (const Row& row : rows) {
    whenShown(row.play);
    EXPECT_EQ(inputBox("Find what:", "Find", row.offered), row.answer) << row.name;
  }
}

TEST(InputBox, ShowsThePromptAndTheTitle) {
  app();
  whenShown([](QWidget* box) {
    EXPECT_EQ(box->windowTitle(), "Find");
    bool prompt = false;
    for (QLabel* l : box->findChildren<QLabel*>()) prompt = prompt || l->text() == "Find what:";
    EXPECT_TRUE(prompt);
    box->close();
  });
  (void)inputBox("Find what:", "Find");
}

TEST(InputBox, ScriptedItTakesTheNextLineAndLogsEveryBox) {
  app();
  QTemporaryDir dir;
  const std::string script = dir.filePath("answers").toStdString();
  const std::string log = dir.filePath("log").toStdString();
  // The stream is a temporary, closed at the end of this statement, so both lines are on disk
  // before the first box reads them. The second line is empty on purpose.
  std::ofstream(script) << "two words\n\n";
  ::setenv("PELMORA_UI_SCRIPT", script.c_str(), 1);
  ::setenv("PELMORA_UI_LOG", log.c_str(), 1);
  EXPECT_EQ(inputBox("Find what:", "Find", "x"), "two words");
  EXPECT_EQ(inputBox("Find what:", "Find"), "") << "an empty line is Cancel";
  EXPECT_EQ(inputBox("Find what:", "Find"), "") << "none left is Cancel";
  ::unsetenv("PELMORA_UI_SCRIPT");
  ::unsetenv("PELMORA_UI_LOG");
  std::ifstream in(log);
  std::stringstream lines;
  lines << in.rdbuf();
  // Three calls give three log lines, in order. The last two are identical: a cancel by an empty
  // line and a cancel for want of a line are logged alike, and an omitted default is logged as an
  // empty one.
  EXPECT_EQ(lines.str(),
            R"({"kind":"inputbox","program":"uitest","title":"Find","prompt":"Find what:","default":"x","answer":"two words"})"
            "\n"
            R"({"kind":"inputbox","program":"uitest","title":"Find","prompt":"Find what:","default":"","answer":""})"
            "\n"
            R"({"kind":"inputbox","program":"uitest","title":"Find","prompt":"Find what:","default":"","answer":""})"
            "\n");
}

}  // namespace
}  // namespace pel::dialogs
