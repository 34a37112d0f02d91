#pragma once
// What the component tests share: one application on Qt's offscreen platform,
// ends of the process recorded instead of taken, and the modal-answer seam
// pointed at files of the test.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/box_codes.h"
#include "dialogs/application.h"

namespace pel::test {

inline int g_ends = 0;

inline pel::dialogs::Application& guiApp() {
  static int argc = 1;
  static char name[] = "component_test";
  static char* argv[] = {name, nullptr};
  static pel::dialogs::Application* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    auto* a = new pel::dialogs::Application(argc, argv, "pelhost", "Pelhost");
    pel::dialogs::Application::setEndHandlerForTesting([](int) { ++g_ends; });
    return a;
  }();
  return *app;
}

// Answers for the modal boxes of one test, and the log of what they showed.
class ModalScript {
 public:
  ModalScript() {
    m_script = m_dir.filePath("answers").toStdString();
    m_log = m_dir.filePath("log").toStdString();
    setenv("PELMORA_UI_SCRIPT", m_script.c_str(), 1);
    setenv("PELMORA_UI_LOG", m_log.c_str(), 1);
    answer({});
  }
  ~ModalScript() {
    unsetenv("PELMORA_UI_SCRIPT");
    unsetenv("PELMORA_UI_LOG");
  }
  // The answers the next boxes take, in order.
  void answer(const std::vector<pel::app::Answer>& answers) {
    QFile f(QString::fromStdString(m_script));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    for (pel::app::Answer a : answers) f.write(QByteArray::number(pel::app::numberOf(a)) + "\n");
  }
  // Answers given as lines of text (the text an input box takes, "" to cancel).
  void answerLines(const std::vector<std::string>& lines) {
    QFile f(QString::fromStdString(m_script));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    for (const std::string& l : lines) f.write(QByteArray::fromStdString(l) + "\n");
  }
  // The log lines written so far.
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    QFile f(QString::fromStdString(m_log));
    if (!f.open(QIODevice::ReadOnly)) return out;
    for (const QByteArray& l : f.readAll().split('\n')) {
      if (!l.isEmpty()) out.push_back(l.toStdString());
    }
    return out;
  }

 private:
  QTemporaryDir m_dir;
  std::string m_script;
  std::string m_log;
};

}  // namespace pel::test
