// Message boxes shown in this process on Qt's offscreen platform: as wide as
// their title, the icon column only with an icon, the keys that answer them,
// and the answer when the window they stand over goes.

#include "dialogs/msgbox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <functional>
#include <utility>
#include <vector>

#include "dialogs/application.h"

namespace pel::dialogs {
namespace {

Application& app() {
  static int argc = 1;
  static char name[] = "msgbox_test";
  static char* argv[] = {name, nullptr};
  static Application* a = new Application(argc, argv, "uitest", "UI Test");
  return *a;
}

// Shows a box in this process and lets `look` see it before `keys` answer it.
Answer withBox(const pel::app::Box& request, const std::function<void(QWidget*)>& look,
               const std::vector<std::pair<Qt::Key, QString>>& keys) {
  QTimer::singleShot(0, [&] {
    QWidget* box = QApplication::activeModalWidget();
    if (!box || box->objectName() != QLatin1String("pelmoraMessageBox")) {
      ADD_FAILURE() << "no box is showing";
      return;
    }
    if (!QTest::qWaitForWindowActive(box)) ADD_FAILURE() << "the box is not active";
    look(box);
    for (const auto& [k, text] : keys) {
      if (!text.isEmpty()) {
        QTest::keyClicks(QApplication::focusWidget(), text);
      } else {
        QTest::keyClick(QApplication::focusWidget(), k);
      }
    }
  });
  return showBox(request);
}

class BoxesTest : public ::testing::Test {
 protected:
  void SetUp() override { app(); }
};

// A box is as wide as its title needs: the title in bold with room for the
// bar's icon and close button; a long text makes it wider still.
TEST_F(BoxesTest, WideEnoughForTheTitle) {
  struct Row {
    const char* title;
    const char* text;
  };
  const Row rows[] = {
      {"Error", "file not found"},
      {"Cannot Save (Beta 4)", "x"},
      {"Store Under", "C:\\My Documents\\a long file name.txt already exists.\nDo you want to replace it?"},
  };
  for (const Row& r : rows) {
    int width = 0, textRight = 0;
    QFont bold;
    withBox(pel::app::boxOf(r.text, Buttons::Ok, r.title),
            [&](QWidget* box) {
              width = box->width();
              bold = box->font();
              textRight = box->findChild<QLabel*>("text")->geometry().right();
            },
            {{Qt::Key_Return, {}}});
    bold.setBold(true);
    const QFontMetrics fm(bold);
    EXPECT_GE(width, fm.horizontalAdvance(r.title) + 2 * fm.height()) << r.title;
    EXPECT_LT(textRight, width) << r.title << ": the text shows whole";
  }
}

// Without an icon the text starts where the icon would: no empty column.
TEST_F(BoxesTest, NoIconNoIconColumn) {
  int plainText = -1, iconLeft = -1, iconText = -1;
  bool plainHasIcon = true;
  withBox(pel::app::boxOf("file not found", Buttons::Ok, "Error"),
          [&](QWidget* box) {
            plainText = box->findChild<QLabel*>("text")->geometry().left();
            plainHasIcon = box->findChild<QLabel*>("icon") != nullptr;
          },
          {{Qt::Key_Return, {}}});
  withBox(pel::app::boxOf("file not found", Buttons::Ok | Icon::Exclamation, "Error"),
          [&](QWidget* box) {
            const QRect icon = box->findChild<QLabel*>("icon")->geometry();
            iconLeft = icon.left();
            iconText = box->findChild<QLabel*>("text")->geometry().left();
            EXPECT_GT(iconText, icon.right());
          },
          {{Qt::Key_Return, {}}});
  EXPECT_FALSE(plainHasIcon);
  EXPECT_EQ(plainText, iconLeft);
  EXPECT_GT(iconText, plainText);
}

TEST_F(BoxesTest, KeysAnswer) {
  struct Row {
    const char* name;
    pel::app::BoxStyle buttons;
    std::vector<std::pair<Qt::Key, QString>> keys;
    Answer answer;
  };
  const Row rows[] = {
      {"Enter takes the default button", Buttons::YesNoCancel | DefaultButton::Second, {{Qt::Key_Return, {}}}, Answer::No},
      {"Escape takes Cancel", Buttons::YesNoCancel, {{Qt::Key_Escape, {}}}, Answer::Cancel},
      {"Escape takes OK in an OK-only box", Buttons::Ok, {{Qt::Key_Escape, {}}}, Answer::Ok},
      {"Escape does nothing in a Yes/No box", Buttons::YesNo, {{Qt::Key_Escape, {}}, {Qt::Key_Return, {}}}, Answer::Yes},
      {"the underlined letter", Buttons::YesNo, {{Qt::Key_unknown, "n"}}, Answer::No},
      {"the underlined letter of Ignore", Buttons::AbortRetryIgnore, {{Qt::Key_unknown, "i"}}, Answer::Ignore},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(withBox(pel::app::boxOf("Go on?", r.buttons, "Question"), [](QWidget*) {}, r.keys), r.answer) << r.name;
  }
}

// A dialog's own Yes/No question (the Save dialog's replace question) closes
// with Escape, answering what it was given; so does a Yes/No question whose
// default is No (the uninstaller's, pelstore's before a cut file); setup's
// remove question, whose default is Yes, does not.
TEST_F(BoxesTest, AYesNoQuestionGivenAnEscapeAnswerClosesWithEscape) {
  pel::app::Box replace = pel::app::boxOf("Replace it?", Buttons::YesNo | Icon::Exclamation, "Save As");
  replace.escape = Answer::No;
  EXPECT_EQ(withBox(replace, [](QWidget*) {}, {{Qt::Key_Escape, {}}}), Answer::No);
  const pel::app::Box noByDefault = pel::app::boxOf("Remove it all?", Buttons::YesNo | DefaultButton::Second, "Uninstall");
  EXPECT_EQ(noByDefault.escape, Answer::No);
  EXPECT_EQ(withBox(noByDefault, [](QWidget*) {}, {{Qt::Key_Escape, {}}}), Answer::No);
  EXPECT_EQ(pel::app::boxOf("Remove?", Buttons::YesNo, "Warning").escape, std::nullopt) << "Yes the default: no Escape";
}

// A box stands over the active window; when that window goes while the box
// is up (a timer closes it), the box goes with it and answers its default.
TEST_F(BoxesTest, ABoxWhoseWindowGoesAnswersItsDefault) {
  auto* window = new QWidget;
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  QWidget* over = nullptr;
  const Answer answer = withBox(pel::app::boxOf("Go on?", Buttons::YesNo | DefaultButton::Second, "Question"),
                                [&](QWidget* box) {
                                  over = box->parentWidget();
                                  delete window;
                                },
                                {});
  EXPECT_EQ(over, window);
  EXPECT_EQ(answer, Answer::No);
}

}  // namespace
}  // namespace pel::dialogs
