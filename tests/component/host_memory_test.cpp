// The editor's memory over a long session: windows of 32 KB documents
// opened through the command box, typed into, and closed through "Document
// Changed" answered No, one after the other, as a user works. What the
// process keeps is counted in bytes the allocator holds for it (allocated
// and still in use), not in time, so that a loaded machine changes nothing:
// after a first round that fills what is made once (fonts, the style's
// pictures, the text layout's caches), 300 further windows may leave less
// than 2 KiB each behind. And a big paste fetched by the content command is
// held once more, not once for each of the editor's parts that keep it.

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
#include "sanitized.h"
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

// The content command on a window of a 20 MB paste (non-ASCII in it, and the
// code page's NUL carrier), then the name command after it and the receipt,
// as save sends them: what the editor holds for the answer is one buffer of
// the text's UTF-8 (shared by the command after it, the save under way, the
// receipt and the window's note of what its file holds), and the reply box
// shares the window's own text. Before, each kept a copy of its own: four
// times the text.
TEST_F(HostMemory, AContentReplyOfABigPasteHoldsTheTextOnce) {
  if (pel::test::kAddressSanitized) GTEST_SKIP() << "the sanitizer's allocator keeps freed memory";
  std::string line = "Gr\xc3\xbc\xc3\x9f""e \xe2\x82\xac \xef\x9c\x80 the quick brown fox jumps over the lazy dog\r\n";
  std::string paste;
  paste.reserve(20'000'000 + line.size());
  while (paste.size() < 20'000'000) paste += line;
  const long long text = static_cast<long long>(paste.size());
  DocumentWindow* w = editor->docs().at(1);
  ASSERT_TRUE(w && w->isOpen());
  const std::string path = w->caption();
  w->textBox().setText(paste);
  paste = std::string();
  // The window's own text, as the box gives it, is made once by the window.
  ASSERT_EQ(static_cast<long long>(w->text().size()), text);
  settle();

  const long long before = bytesInUse();
  form->commandBox().setText("?GetActiveFormContents");
  const long long content = bytesInUse() - before;
  form->commandBox().setText("?GetFileName");
  ASSERT_EQ(form->replyBox().text(), path);
  const long long named = bytesInUse() - before;
  form->receiptBox().setText(path);
  ASSERT_TRUE(w->savedText() && static_cast<long long>(w->savedText()->size()) == text) << "the receipt noted the text";
  const long long received = bytesInUse() - before;
  std::printf("held: %lld bytes after the content command (%.2fx the text), %lld after the name command (%.2fx), "
              "%lld after the receipt (%.2fx)\n",
              content, double(content) / double(text), named, double(named) / double(text), received,
              double(received) / double(text));
  EXPECT_LT(content, text + text / 4) << "the content command's answer is held once";
  EXPECT_LT(named, text + text / 4) << "the answer the receipt looks at is the same buffer";
  EXPECT_LT(received, text + text / 4) << "the window notes the same buffer as its file's text";

  form->commandBox().setText("?GetActiveFormContents");
  EXPECT_TRUE(form->replyBox().text() == w->text()) << "the reply is the window's text";
}

}  // namespace
