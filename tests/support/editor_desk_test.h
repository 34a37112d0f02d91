#pragma once
// The fixture of a test in which a person drives the real editor on a desk of
// its own: the desk (root, bus, display, work folder), the test's link to the
// editor, xdotool, and the environment the editor starts with: the real boxes
// and dialogs (no answer seam, no stand-in box helper) and the link's own
// time-outs.
//
//   class SaveOnDisplay : public pel::test::EditorDeskTest {};
//   editor = std::make_unique<Program>("pelhost.exe", QStringList{}, work, env);

#include <gtest/gtest.h>

#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>
#include <memory>
#include <string>

#include "desk.h"
#include "editor_link.h"
#include "programs.h"
#include "xdo.h"

namespace pel::test {

class EditorDeskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!desk.ready()) return;
    link = std::make_unique<EditorLink>(desk.bus().address());
    ASSERT_TRUE(link->connected());
    env = desk.env().without({"PELMORA_UI_SCRIPT", "PELMORA_MODAL", "PELMORA_LINK_TIMEOUT_MS"});
  }
  void TearDown() override {
    editor.reset();
    link.reset();
  }

  // The window-name pattern that matches `name` and nothing else.
  static QString exactly(const std::string& name) {
    return "^" + QRegularExpression::escape(QString::fromStdString(name)) + "$";
  }

  Desk desk;
  TempRoot& root = desk.root();
  const std::string work = desk.work();
  Xdo xdo{desk.display()};
  std::unique_ptr<EditorLink> link;
  std::unique_ptr<Program> editor;
  QProcessEnvironment env;
};

}  // namespace pel::test
