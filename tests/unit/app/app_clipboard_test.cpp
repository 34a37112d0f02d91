// The clipboard of a program without widgets, read and cleared through the
// helper program on a virtual display. This process owns the display's
// clipboard (a QGuiApplication on xcb, but no forms layer, so the clipboard
// is not reached in-process) and answers the helper while it waits, in Qt's
// event loop.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/clipboard.h"
#include "programs.h"
#include "ui/qt_event_loop.h"

namespace {

class AppClipboard : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    x = std::make_unique<pel::test::XServer>();
    if (!x->ok()) return;
    setenv("DISPLAY", x->display().toStdString().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    // The build's own helper: a test program is no program of a medium.
    setenv("PELMORA_MODAL", PEL_MEDIUM_DIR "/pelmodal", 1);
    static int argc = 1;
    static char name[] = "app_clipboard_test";
    static char* argv[] = {name, nullptr};
    owner = new QGuiApplication(argc, argv);
    static pel::ui::QtEventLoop loop;
    pel::EventLoop::install(&loop);
  }
  void SetUp() override {
    if (!x->ok()) GTEST_SKIP() << "Xvfb is not installed: the helper's clipboard is not tried";
  }
  static void own(const std::string& text) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
    ASSERT_EQ(QGuiApplication::clipboard()->text().toStdString(), text);
  }

  static inline std::unique_ptr<pel::test::XServer> x;
  static inline QGuiApplication* owner = nullptr;
};

TEST_F(AppClipboard, TheHelperReadsTheTextAsItIs) {
  struct Row {
    const char* name;
    std::string text;
  };
  const Row rows[] = {
      {"plain", "plain text"},
      {"lines with CR LF, LF and CR", "one\r\ntwo\nthree\rfour"},
      {"beyond ASCII", "caf\xc3\xa9 \xe2\x82\xac \xe4\xb8\xad"},
      {"a blank", " "},
      {"long", std::string(200000, 'x')},
  };
  for (const Row& r : rows) {
    own(r.text);
    EXPECT_EQ(pel::app::clipboardText(), r.text) << r.name;
  }
}

TEST_F(AppClipboard, TheHelperClearsIt) {
  own("to be cleared");
  pel::app::clearClipboard();
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "") << "this process no longer owns it";
  EXPECT_EQ(pel::app::clipboardText(), "");
}

TEST_F(AppClipboard, WithoutADisplayItReadsNothingAndClearsNothing) {
  own("kept");
  const std::string display = std::getenv("DISPLAY");
  unsetenv("DISPLAY");
  unsetenv("QT_QPA_PLATFORM");
  const std::string read = pel::app::clipboardText();
  pel::app::clearClipboard();
  setenv("DISPLAY", display.c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  EXPECT_EQ(read, "");
  EXPECT_EQ(pel::app::clipboardText(), "kept");
}

}  // namespace
