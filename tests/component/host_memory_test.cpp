// The editor's memory over a long session: windows of 32 KB documents
// opened through the command box, typed into, and closed through "Document
// Changed" answered No, one after the other, as a user works. What the
// process keeps is counted in bytes the allocator holds for it (allocated
// and still in use), not in time, so that a loaded machine changes nothing:
// after a first round that fills what is made once (fonts, the style's
// pictures, the text layout's caches), 300 further windows may leave less
// than 2 KiB each behind.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <cstdio>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <string>
#include <unistd.h>

#include "command_form.h"
#include "editor.h"
#include "gui_support.h"
#include "os/machine.h"
#include "temp_root.h"
#include "ui/control.h"

namespace {

using pel::app::Answer;
using pel::test::ModalScript;
using pel::test::TempRoot;
using pelhost::CommandForm;
using pelhost::DocumentWindow;
using pelhost::Editor;

// Bytes the allocator has handed out and not had back, large blocks too.
long long bytesInUse() {
  const struct mallinfo2 m = ::mallinfo2();
  return static_cast<long long>(m.uordblks) + static_cast<long long>(m.hblkhd);
}

// Every event that is due: painting, the windows' closing, their deletion.
void settle() {
  for (int i = 0; i < 3; ++i) {
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

class HostMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    pel::test::guiApp();
    work = root.host("work");
    ASSERT_EQ(::mkdir(work.c_str(), 0755), 0);
    ASSERT_EQ(::chdir(work.c_str()), 0);
    pel::machine::resetForTesting();
    // Ten documents of 32 KB: lines of text, as much as a window loads.
    for (int d = 0; d < Documents; ++d) {
      std::string text;
      while (text.size() + 40 <= 32767) text += "line " + std::to_string(text.size()) + " of document " + std::to_string(d) + "\r\n";
      std::ofstream(work + "/doc" + std::to_string(d) + ".txt", std::ios::binary) << text;
    }
    editor = std::make_unique<Editor>("");
    form = std::make_unique<CommandForm>(*editor);
    form->form().show();
    editor->startUp();
    // The first window stays open, as the splash's does, so that the editor lives on.
    open(0);
    ASSERT_EQ(editor->windowCount(), 1);
    settle();
  }
  void TearDown() override {
    form.reset();
    editor.reset();
  }

  // One window of document `d`: opened, shown, a key typed, closed with No.
  // Document `d` poked as its path; "?" first, so that the same path twice
  // running changes the command box all the same.
  std::string open(int d) {
    const std::string path = pel::machine::dosPath(work + "/doc" + std::to_string(d) + ".txt").text();
    form->commandBox().setText("?");
    form->commandBox().setText(path);
    return path;
  }

  void oneWindow(int d) {
    const std::string path = open(d);
    DocumentWindow* w = editor->docs().at(2);
    ASSERT_TRUE(w && w->isOpen()) << "document " << d << " opened in the second slot";
    ASSERT_EQ(w->caption(), path);
    ASSERT_GT(w->text().size(), 32000u) << "its text loaded";
    settle();
    QWidget* box = w->textBox().widget();
    ASSERT_TRUE(box);
    QTest::keyClick(box, Qt::Key_X);
    settle();
    modal.answer({Answer::No});
    ASSERT_TRUE(w->form().unload()) << "No closes the window";
    settle();
  }

  static constexpr int Documents = 10;
  TempRoot root;
  ModalScript modal;
  std::string work;
  std::unique_ptr<Editor> editor;
  std::unique_ptr<CommandForm> form;
};

TEST_F(HostMemory, WindowsOfTypedDocumentsLeaveNothingBehind) {
  // The first round makes what is made once.
  for (int i = 0; i < 50; ++i) ASSERT_NO_FATAL_FAILURE(oneWindow(i % Documents));
  const long long before = bytesInUse();
  constexpr int Windows = 300;
  for (int i = 0; i < Windows; ++i) ASSERT_NO_FATAL_FAILURE(oneWindow(i % Documents));
  const long long grown = bytesInUse() - before;
  std::printf("%lld bytes kept over %d windows\n", grown, Windows);
  EXPECT_LT(grown, Windows * 2048LL) << grown / Windows << " bytes kept a window (" << grown / 1024 << " KiB over "
                                     << Windows << " windows)";
}

}  // namespace
