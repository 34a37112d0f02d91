// The editor host in-process: the dispatcher and its commands, the registry and
// its scan, the load sequence, the close request and its answers, the save
// progress and the close timer.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <csignal>
#include <optional>
#include <utility>

#include "os/clock.h"
#include "os/codepage.h"
#include "command_form.h"
#include "editor.h"
#include "gui_support.h"
#include "os/machine.h"
#include "app/boxes.h"
#include "dialogs/msgbox.h"
#include "ui/screen.h"
#include "temp_root.h"
#include "wait_for.h"

namespace {

using pel::app::Answer;
using pel::test::ModalScript;
using pel::test::TempRoot;
using pelhost::CommandForm;
using pelhost::DocumentWindow;
using pelhost::Editor;

class HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pel::test::guiApp();
    savedCodePage = pel::codepage::system();
    pel::test::g_ends = 0;
    pel::clock::setTimeOfDayForTesting(10 * 3600);
    // The editor's current directory is a folder of drive Z: inside the root.
    work = root.host("work");
    ASSERT_EQ(mkdir(work.c_str(), 0755), 0);
    ASSERT_EQ(chdir(work.c_str()), 0);
    pel::machine::resetForTesting();
  }
  void TearDown() override {
    form.reset();
    editor.reset();
    pel::clock::setTimeOfDayForTesting(std::nullopt);
    pel::codepage::setSystemForTesting(savedCodePage);
  }

  void startEditor(const std::string& commandLine = "") {
    form.reset();
    editor = std::make_unique<Editor>(commandLine);
    form = std::make_unique<CommandForm>(*editor);
    form->setCallerForTesting([this] { return caller; });
    caller.reset();
    // Start-up without the link: the tests poke the command box directly.
    form->form().show();
    editor->startUp();
  }
  void poke(const std::string& command) { form->commandBox().setText(command); }
  std::string reply() { return form->replyBox().text(); }
  DocumentWindow* slot(int i) { return editor->docs().at(i); }
  std::string dos(const std::string& hostPath) { return pel::machine::dosPath(hostPath).text(); }
  std::string file(const std::string& name, const std::string& bytes) {
    std::string path = work + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return dos(path);
  }
  std::string read(const std::string& hostPath) {
    std::ifstream in(hostPath, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // A stand-in save.exe in the current directory that does nothing but
  // stay as long as the test program runs (a save program that has ended is
  // a save that is over): the tests make its exchange themselves.
  void standInSave() {
    std::ofstream(work + "/save.exe") << "#!/bin/sh\nexec tail -f /dev/null --pid=$PPID\n";
    chmod((work + "/save.exe").c_str(), 0755);
  }
  // One second later on the clock.
  void later() { pel::clock::setTimeOfDayForTesting(++now); }
  // A click in a second later than every stamp so far.
  void click(int s) {
    now = std::max(now, editor->docs().newestStampExcept(nullptr));
    later();
    slot(s)->textBox().onClick();
  }
  void yes(int s) {
    modal.answer({Answer::Yes});
    EXPECT_FALSE(slot(s)->form().unload()) << "Yes keeps the window open";
  }
  // A fresh editor with two windows of files, A ("A") and B ("B", the more
  // recent), and Yes answered to A's "Document Changed": their DOS paths.
  std::pair<std::string, std::string> yesOnAWithB() {
    startEditor();
    const std::string a = file("a.txt", "A"), b = file("b.txt", "B");
    poke(a);
    later();
    poke(b);
    yes(1);
    return {a, b};
  }
  // Whether closing the window asks "Document Changed" (answered Cancel).
  bool asksWhenClosed(int s) {
    modal.answer({Answer::Cancel});
    const std::size_t before = modal.lines().size();
    const bool closed = slot(s)->form().unload();
    const std::vector<std::string> lines = modal.lines();
    return !closed && lines.size() == before + 1 &&
           lines.back().find("\"title\":\"Document Changed\"") != std::string::npos;
  }

  // The points of a save's run where a user's action can come.
  enum Point { BeforeFetch, BetweenFetches, BeforeReceipt, BeforeTick };
  struct Saved {
    std::string text;
    std::string caption;
  };
  // `save` as it runs: the nudge, content and name fetched; for a path the
  // write and its receipt (none when `written` is false: the write failed);
  // then the close timer's tick, when it is armed. `at` runs at each point.
  Saved saveRun(const std::function<void(Point)>& at = [](Point) {}, bool written = true) {
    Saved saved;
    at(BeforeFetch);
    poke("?");
    poke("?GetActiveFormContents");
    saved.text = reply();
    at(BetweenFetches);
    poke("?GetFileName");
    saved.caption = reply();
    at(BeforeReceipt);
    if (written && saved.caption != "--UNTITLED--") form->receiptBox().setText(saved.caption);
    at(BeforeTick);
    if (form->closeTimer().enabled()) form->closeTimer().onTick();
    return saved;
  }

  // A stand-in save.exe that also starts a stand-in pelstore, a child of its
  // own that stays as long as the test program runs, and writes its process
  // id to pelstore.pid.
  void standInSaveWithStore() {
    std::ofstream(work + "/save.exe") << "#!/bin/sh\ntail -f /dev/null --pid=$PPID &\necho $! > pelstore.pid\n"
                                         "exec tail -f /dev/null --pid=$PPID\n";
    chmod((work + "/save.exe").c_str(), 0755);
    unlink((work + "/pelstore.pid").c_str());
  }
  // The editor with an untitled window A holding "hello" and the window B of
  // b.txt ("B"), B the most recent; then A closed and Yes answered: its save
  // on close runs through the stand-in save.exe that starts a pelstore.
  void closeUntitledAWithYes() {
    standInSaveWithStore();
    startEditor();
    poke("?");
    poke("?IsFirstTime");
    slot(1)->textBox().setText("hello");
    later();
    poke(file("b.txt", "B"));
    yes(1);
  }
  // The process id of the stand-in pelstore, once its save has written it.
  int standInStore() {
    std::string pid;
    EXPECT_TRUE(pel::test::waitFor([&] { return (pid = read(work + "/pelstore.pid")).ends_with('\n'); }));
    return std::atoi(pid.c_str());
  }
  // Who pokes the command form's boxes (a process id), as the link tells it.
  std::optional<int> caller;

  TempRoot root;
  int now = 10 * 3600;
  std::string work;
  pel::codepage::CodePage savedCodePage{};
  ModalScript modal;
  std::unique_ptr<Editor> editor;
  std::unique_ptr<CommandForm> form;
};

TEST_F(HostTest, SplashIsASquareOfHalfTheScreenHeightCentred) {
  startEditor();
  pel::ui::Twips sw = pel::ui::screenWidth(), sh = pel::ui::screenHeight();
  pel::ui::Bounds b = form->form().bounds();
  EXPECT_EQ(b.width, sh / 2);
  EXPECT_EQ(b.height, sh / 2);
  EXPECT_EQ(b.top, sh / 4);
  EXPECT_EQ(b.left, (sw - sh / 2) / 2);
  EXPECT_EQ(form->picture().pictureWidth(), 330);
  EXPECT_EQ(form->picture().bounds().width, b.width);
  EXPECT_EQ(form->picture().bounds().height, b.height);
}

TEST_F(HostTest, SplashTickOpensOneUntitledWindowAndHidesTheSplash) {
  startEditor();
  form->splashTimer().onTick();
  EXPECT_FALSE(form->form().visible());
  ASSERT_NE(slot(1), nullptr);
  EXPECT_EQ(slot(1)->caption(), "--UNTITLED--");
  EXPECT_EQ(slot(2), nullptr);
  EXPECT_EQ(editor->windowCount(), 1);
  EXPECT_FALSE(editor->firstTime());
}

TEST_F(HostTest, APathPokedDuringTheSplashOpensTwice) {
  startEditor();
  std::string path = file("a.txt", "abc");
  poke(path);
  poke("?");
  poke(path);
  EXPECT_EQ(editor->windowCount(), 2);
  form->splashTimer().onTick();
  EXPECT_EQ(editor->windowCount(), 3);
  EXPECT_EQ(slot(3)->caption(), path);
}

TEST_F(HostTest, CommandsRunOnlyWhenTheCommandBoxChanges) {
  startEditor();
  std::string path = file("a.txt", "abc");
  poke(path);
  poke(path);
  EXPECT_EQ(editor->windowCount(), 1) << "the same text twice is dispatched once";
  poke("?GetFileName");
  EXPECT_EQ(reply(), path);
  standInSave();
  poke("?IsFirstTime");
  slot(2)->textBox().setText("typed");
  yes(2);
  ASSERT_EQ(editor->progress(), -1);
  poke("?");
  poke("?");
  EXPECT_EQ(editor->progress(), 1) << "a poke that changes nothing does not advance the progress";
}

TEST_F(HostTest, ContentAndNameCommandsAnswerFromTheMostRecentWindow) {
  startEditor();
  std::string a = file("a.txt", "first\r\ntext");
  std::string b = file("b.txt", "second");
  poke(a);
  pel::clock::setTimeOfDayForTesting(10 * 3600 + 5);
  poke(b);
  poke("?GetActiveFormContents");
  EXPECT_EQ(reply(), "second");
  poke("?GetFileName");
  EXPECT_EQ(reply(), b);
  // A click into the first window makes it the most recent.
  pel::clock::setTimeOfDayForTesting(10 * 3600 + 9);
  slot(1)->textBox().onClick();
  poke("?GetActiveFormContents");
  EXPECT_EQ(reply(), "first\r\ntext");
}

// The content command answers the window's text exactly as the window holds
// it (the reply box shares it), whatever it is; each fetch of a changed text
// changes the reply, and so arms the close timer, and a fetch of the same
// text again does not. A save's receipt then notes that very text as the
// file's: closing the window asks nothing.
TEST_F(HostTest, TheContentReplyIsTheWindowsTextAsItHoldsIt) {
  startEditor();
  const std::string a = file("a.txt", "A");
  poke(a);
  struct Row {
    const char* name;
    std::string text;
  } rows[] = {
      {"non-ASCII", "Gr\xc3\xbc\xc3\x9f""e \xe2\x82\xac \xe6\x97\xa5\xe6\x9c\xac"},
      {"empty", ""},
      {"the code page's NUL carrier", "a\xef\x9c\x80" "b"},
      {"CR LF, a lone LF and a lone CR", "one\r\ntwo\nthree\rfour"},
      {"a paste of a few MB", ""},
  };
  while (rows[4].text.size() < 3'000'000) rows[4].text += "a pasted line of text\r\n";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    slot(1)->textBox().setText(row.text);
    form->closeTimer().setEnabled(false);
    poke("?");
    poke("?GetActiveFormContents");
    EXPECT_TRUE(reply() == row.text);
    EXPECT_TRUE(form->closeTimer().enabled()) << "the reply changed";
    form->closeTimer().setEnabled(false);
    poke("?");
    poke("?GetActiveFormContents");
    EXPECT_FALSE(form->closeTimer().enabled()) << "the same text again changes nothing";
    poke("?GetFileName");
    EXPECT_EQ(reply(), a);
    form->receiptBox().setText(a);
    ASSERT_TRUE(slot(1)->savedText());
    EXPECT_TRUE(*slot(1)->savedText() == row.text) << "the receipt notes the text fetched";
  }
  slot(1)->clearChanged();
  EXPECT_FALSE(asksWhenClosed(1));
}

TEST_F(HostTest, ScanTiesGoToTheLowerSlotAndMidnightIsNeverChosen) {
  startEditor();
  poke(file("a.txt", "A"));
  poke(file("b.txt", "B"));
  poke("?GetActiveFormContents");
  EXPECT_EQ(reply(), "A") << "both stamped in the same second";

  pel::clock::setTimeOfDayForTesting(0);
  poke(file("c.txt", "C"));
  poke("?GetFileName");
  EXPECT_NE(reply(), slot(3)->caption()) << "a window stamped at midnight is never the most recent";
}

TEST_F(HostTest, NameCommandOfAnUntitledWindowAndOfNoWindow) {
  startEditor();
  poke("?GetFileName");
  EXPECT_EQ(reply(), "") << "no window has been created";
  poke("?IsFirstTime");
  poke("?GetFileName");
  EXPECT_EQ(reply(), "--UNTITLED--");
}

TEST_F(HostTest, CommandsDifferingInCaseAreTakenAsPaths) {
  startEditor();
  editor->loadEnded();  // as after the first window's load
  modal.answer({Answer::Ok});
  poke("?getfilename");
  EXPECT_EQ(editor->windowCount(), 1);
  EXPECT_EQ(slot(1)->caption(), "--UNTITLED--");
  ASSERT_EQ(modal.lines().size(), 1u);
  EXPECT_NE(modal.lines()[0].find("\"text\":\"file not found\""), std::string::npos);
}

TEST(SaveProgress, MovesOneStepPerCommand) {
  struct Row {
    std::optional<int> from;
    std::optional<int> to;
  } rows[] = {{-1, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 5}, {std::nullopt, std::nullopt}};
  for (const Row& r : rows) {
    pelhost::SaveProgress progress;
    if (r.from) progress.set(*r.from);
    progress.advance();
    EXPECT_EQ(progress.value(), r.to) << "one command from " << (r.from ? *r.from : 99);
    EXPECT_EQ(progress.complete(), r.to == 5);
  }
}

TEST_F(HostTest, LoadShowsTheWholeFirstRecordANulToo) {
  struct Row {
    const char* name;
    std::string bytes;
    std::string shown;
    bool warned;
  } rows[] = {
      {"plain", "hello", "hello", false},
      {"nul", std::string("before\0after", 12), "before\xEF\x9C\x80" "after", false},
      {"long", std::string(40000, 'x'), std::string(32767, 'x'), true},
      {"exact", std::string(32767, 'y'), std::string(32767, 'y'), false},
      {"breaks", "a\r\nb\nc\rd", "a\r\nb\nc\rd", false},
  };
  startEditor();
  int i = 0;
  for (const Row& r : rows) {
    std::size_t before = modal.lines().size();
    poke(file(std::string(r.name) + ".txt", r.bytes));
    DocumentWindow* w = slot(++i);
    ASSERT_NE(w, nullptr) << r.name;
    EXPECT_EQ(w->text(), r.shown) << r.name;
    EXPECT_TRUE(w->changed()) << r.name << ": a loaded text counts as a change";
    EXPECT_EQ(modal.lines().size() - before, r.warned ? 1u : 0u) << r.name;
  }
}

TEST_F(HostTest, LoadRoundTripsEveryByteInBothCodePages) {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  bytes += "\r\n\n\r\xC3\xA9\xE2\x82";
  bytes += std::string("\0\xEF\x9C\x80\0", 5);
  for (auto cp : {pel::codepage::CodePage::Windows1252, pel::codepage::CodePage::Utf8}) {
    pel::codepage::setSystemForTesting(cp);
    startEditor();
    poke(file("all.bin", bytes));
    EXPECT_EQ(pel::codepage::toBytes(slot(1)->text()), bytes) << static_cast<int>(cp);
  }
}

TEST_F(HostTest, MissingFileAtStartUpIsCreatedEmptyAndTitled) {
  std::string path = dos(work + "/new.txt");
  startEditor(path);
  form->splashTimer().onTick();
  ASSERT_NE(slot(1), nullptr);
  EXPECT_EQ(slot(1)->caption(), path);
  EXPECT_EQ(slot(1)->text(), "");
  EXPECT_FALSE(slot(1)->changed());
  struct stat st{};
  EXPECT_EQ(stat((work + "/new.txt").c_str(), &st), 0);
  EXPECT_TRUE(modal.lines().empty());
}

TEST_F(HostTest, WhatCannotBeReadLaterSaysFileNotFound) {
  ASSERT_EQ(mkdir((work + "/folder").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo((work + "/fifo").c_str(), 0644), 0);
  std::string rows[] = {dos(work + "/missing.txt"), dos(work + "/folder"), dos(work + "/fifo"),
                        std::string("C:\\no\\such\\folder\\x.txt"), std::string("bad|name")};
  startEditor();
  editor->loadEnded();  // as after the first window's load
  int i = 0;
  for (const std::string& path : rows) {
    modal.answer({Answer::Ok});
    std::size_t before = modal.lines().size();
    poke(path);
    DocumentWindow* w = slot(++i);
    ASSERT_NE(w, nullptr) << path;
    EXPECT_EQ(w->caption(), "--UNTITLED--") << path;
    ASSERT_EQ(modal.lines().size(), before + 1) << path;
    QJsonObject box = QJsonDocument::fromJson(QByteArray::fromStdString(modal.lines().back())).object();
    EXPECT_EQ(box["text"].toString(), "file not found") << path;
    EXPECT_EQ(box["title"].toString(), "Error") << path;
    EXPECT_EQ(box["buttons"].toInt(), 0) << path;
  }
  struct stat st{};
  EXPECT_NE(stat((work + "/missing.txt").c_str(), &st), 0) << "a later open creates nothing";
}

TEST_F(HostTest, EveryCloseRequestLeavesFile2TmpHoldingOneLineEnd) {
  startEditor();
  poke(file("a.txt", "abc"));
  modal.answer({Answer::Cancel});
  EXPECT_FALSE(slot(1)->form().unload()) << "Cancel keeps the window";
  EXPECT_EQ(read(work + "/file2.tmp"), "\r\n");
  EXPECT_EQ(editor->windowCount(), 1);
}

TEST_F(HostTest, DocumentChangedAsksExactlyAndNoCloses) {
  startEditor();
  poke(file("a.txt", "abc"));
  poke("?IsFirstTime");
  EXPECT_EQ(editor->windowCount(), 2);
  modal.answer({Answer::No});
  EXPECT_TRUE(slot(1)->form().unload());
  QJsonObject box = QJsonDocument::fromJson(QByteArray::fromStdString(modal.lines().back())).object();
  EXPECT_EQ(box["text"].toString(),
            "The document appears to have been changed. Do you\r\n want to save the current changes?");
  EXPECT_EQ(box["title"].toString(), "Document Changed");
  EXPECT_EQ(box["buttons"].toInt(), 51);
  EXPECT_EQ(editor->windowCount(), 1);
  EXPECT_EQ(pel::test::g_ends, 0);
  // The untitled window was never typed into: it closes without asking and the
  // editor ends.
  std::size_t before = modal.lines().size();
  EXPECT_TRUE(slot(2)->form().unload());
  EXPECT_EQ(modal.lines().size(), before);
  EXPECT_EQ(pel::test::g_ends, 1);
}

TEST_F(HostTest, YesKeepsTheWindowStartsSaveAndSetsTheProgress) {
  // A stand-in save.exe in the current directory records that it ran.
  std::string marker = work + "/save-ran";
  {
    std::ofstream s(work + "/save.exe");
    s << "#!/bin/sh\necho \"$PELMORA_SHOW\" > '" << marker << "'\n";
  }
  chmod((work + "/save.exe").c_str(), 0755);
  startEditor();
  poke(file("a.txt", "abc"));
  poke("?IsFirstTime");
  slot(2)->textBox().setText("typed");
  struct Row {
    int slot;
    int progress;
  } rows[] = {{1, 5}, {2, -1}};
  for (const Row& r : rows) {
    unlink(marker.c_str());
    modal.answer({Answer::Yes});
    EXPECT_FALSE(slot(r.slot)->form().unload()) << r.slot;
    EXPECT_TRUE(slot(r.slot)->isOpen());
    EXPECT_EQ(editor->progress(), r.progress) << r.slot;
    for (int i = 0; i < 200 && read(marker).empty(); ++i) QTest::qWait(10);
    EXPECT_EQ(read(marker), "1\n") << "save.exe started in a normal window";
  }
  EXPECT_EQ(editor->windowCount(), 2);
}

TEST_F(HostTest, YesMakesTheClosedWindowTheOneTheSaveActsOn) {
  standInSave();
  startEditor();
  poke(file("a.txt", "A"));
  pel::clock::setTimeOfDayForTesting(10 * 3600 + 30);
  poke(file("b.txt", "B"));
  modal.answer({Answer::Yes});
  slot(1)->form().unload();
  poke("?");
  poke("?GetActiveFormContents");
  EXPECT_EQ(reply(), "A");
}

// The save program the editor started ends before it fetched (killed,
// crashed, at any point before its name fetch): the save is over. The
// commands describe the most recent window again, and the window answered
// Yes stays open with its changes and asks again when closed.
TEST_F(HostTest, ASaveProgramThatEndedBeforeItsFetchesNoLongerSteersTheCommands) {
  enum Ended { BeforeAnyFetch, AfterTheContentFetch };
  for (Ended ended : {BeforeAnyFetch, AfterTheContentFetch}) {
    SCOPED_TRACE(ended == BeforeAnyFetch ? "before any fetch" : "after the content fetch");
    standInSave();
    const auto [a, b] = yesOnAWithB();
    const std::optional<int> program = editor->saveOnClose().program();
    ASSERT_TRUE(program) << "the save program was started";
    if (ended == AfterTheContentFetch) {
      poke("?");
      poke("?GetActiveFormContents");
      ASSERT_EQ(reply(), "A");
    }
    click(2);
    ASSERT_EQ(::kill(*program, SIGKILL), 0);
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(*program), &info, WEXITED | WNOWAIT), 0) << "it has ended";
    poke("?");
    poke("?GetActiveFormContents");
    EXPECT_EQ(reply(), "B") << "the window clicked into last";
    poke("?GetFileName");
    EXPECT_EQ(reply(), b);
    form->receiptBox().setText(b);
    if (form->closeTimer().enabled()) form->closeTimer().onTick();
    EXPECT_TRUE(slot(1)->isOpen() && slot(2)->isOpen()) << "no save on close under way closes anything";
    EXPECT_EQ(slot(1)->text(), "A");
    EXPECT_TRUE(asksWhenClosed(1)) << "A keeps its changes";
  }
}

// The cut box (item "text4") names the file of the window a content or name
// command described when its load cut that file at 32,767 bytes.
TEST_F(HostTest, TheCutBoxNamesTheFileOfACutWindowAfterEachFetch) {
  startEditor();
  const std::string longFile = file("long.txt", std::string(40000, 'x'));
  const std::string whole = file("whole.txt", std::string(DocumentWindow::LoadLength, 'y'));
  modal.answer({Answer::Ok});  // OK to the warning
  poke(longFile);
  later();
  poke(whole);
  struct Row {
    int clicked;
    const char* command;
    std::string cut;
  } rows[] = {
      {1, "?GetActiveFormContents", longFile},
      {2, "?GetActiveFormContents", ""},
      {1, "?GetFileName", longFile},
      {2, "?GetFileName", ""},
  };
  for (const Row& r : rows) {
    click(r.clicked);
    poke("?");
    poke(r.command);
    EXPECT_EQ(form->cutBox().text(), r.cut) << r.clicked << " " << r.command;
  }
}

TEST_F(HostTest, TheCloseTimerIsArmedByARepliesChangeAndByAReceiptThatCounts) {
  standInSave();
  startEditor();
  poke(file("a.txt", "A"));
  poke("?");
  poke("?GetActiveFormContents");
  EXPECT_TRUE(form->closeTimer().enabled()) << "the reply changed";
  form->closeTimer().onTick();
  EXPECT_FALSE(form->closeTimer().enabled());
  EXPECT_TRUE(slot(1)->isOpen());
  yes(1);
  poke("?");
  poke("?GetActiveFormContents");
  poke("?GetFileName");
  form->closeTimer().onTick();
  EXPECT_TRUE(slot(1)->isOpen()) << "no receipt: the save may have failed";
  form->receiptBox().setText(slot(1)->caption());
  EXPECT_EQ(form->receiptBox().text(), "") << "a receipt counts once";
  EXPECT_TRUE(form->closeTimer().enabled()) << "the receipt arms the close timer";
  form->closeTimer().onTick();
  EXPECT_FALSE(slot(1)->isOpen());
  EXPECT_EQ(editor->windowCount(), 0);
  EXPECT_EQ(read(work + "/file2.tmp"), "\r\n");
}

// Two windows with files, A and B, both changed; Yes on A; `save` fetches,
// writes and sends its receipt, and the close timer ticks, with one of the
// user's actions at one point of that: A is written and closed unless the
// user went on typing in it after its text was fetched; B never loses its
// text or its question.
TEST_F(HostTest, ASaveOnCloseClosesOnlyTheWindowAnsweredYes) {
  enum Act { ClickB, TypeB, CloseB, TypeA };
  struct Row {
    Act act;
    Point at;
    bool aCloses;
  } rows[] = {
      {ClickB, BeforeFetch, true},   {ClickB, BetweenFetches, true}, {ClickB, BeforeReceipt, true},
      {ClickB, BeforeTick, true},    {TypeB, BeforeFetch, true},     {TypeB, BetweenFetches, true},
      {TypeB, BeforeTick, true},     {CloseB, BeforeFetch, true},    {CloseB, BeforeReceipt, true},
      {CloseB, BeforeTick, true},    {TypeA, BeforeFetch, true},     {TypeA, BetweenFetches, false},
      {TypeA, BeforeReceipt, false}, {TypeA, BeforeTick, false},
  };
  const char* acts[] = {"click into B", "type into B", "close B (No)", "type into A"};
  standInSave();
  for (const Row& r : rows) {
    const std::string name = std::string(acts[r.act]) + " at point " + std::to_string(r.at);
    const auto [a, b] = yesOnAWithB();
    Saved saved = saveRun([&](Point p) {
      if (p != r.at) return;
      if (r.act == ClickB || r.act == TypeB) click(2);
      if (r.act == TypeB) slot(2)->textBox().setText("B typed");
      if (r.act == CloseB) {
        modal.answer({Answer::No});
        EXPECT_TRUE(slot(2)->form().unload()) << name;
      }
      if (r.act == TypeA) {
        click(1);
        slot(1)->textBox().setText("A typed");
      }
    });
    EXPECT_EQ(saved.caption, a) << name << ": save writes A's file";
    EXPECT_EQ(saved.text, r.act == TypeA && r.at == BeforeFetch ? "A typed" : "A") << name;
    EXPECT_EQ(slot(1)->isOpen(), !r.aCloses) << name;
    if (!r.aCloses) {
      EXPECT_TRUE(asksWhenClosed(1)) << name << ": A keeps what was typed after the fetch";
    }
    if (r.act == CloseB) continue;
    ASSERT_TRUE(slot(2)->isOpen()) << name;
    EXPECT_EQ(slot(2)->text(), r.act == TypeB ? "B typed" : "B") << name;
    EXPECT_TRUE(asksWhenClosed(2)) << name;
  }
}

// Receipts that come with no save on close awaiting them change nothing: the
// close timer is not armed and no window closes, also when the user clicks
// into another window right after.
TEST_F(HostTest, AReceiptWithNoSaveOnCloseAwaitingItChangesNothing) {
  // A Start-menu save of B, with a click into A between its receipt and the tick.
  auto startMenuSaveOfB = [this] {
    const Saved saved = saveRun([this](Point p) {
      if (p == BeforeReceipt) form->closeTimer().setEnabled(false);
      if (p != BeforeTick) return;
      EXPECT_FALSE(form->closeTimer().enabled()) << "the receipt armed the close timer";
      click(1);
    });
    EXPECT_EQ(saved.caption, slot(2)->caption());
  };
  struct Row {
    const char* name;
    std::function<void()> run;
  } rows[] = {
      {"no Yes at all", [&] { startMenuSaveOfB(); }},
      {"after a completed save on close of another window",
       [&] {
         yes(1);
         saveRun();
         ASSERT_FALSE(slot(1)->isOpen());
         startMenuSaveOfB();
       }},
      {"after a save on close of B that failed (no receipt)",
       [&] {
         yes(2);
         saveRun([](Point) {}, false);
         startMenuSaveOfB();
       }},
      {"an earlier save's receipt after the Yes on B",
       [this] {
         yes(2);
         form->closeTimer().setEnabled(false);
         form->receiptBox().setText(file("earlier.txt", ""));
         EXPECT_FALSE(form->closeTimer().enabled());
         form->closeTimer().onTick();
       }},
  };
  standInSave();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    startEditor();
    poke(file("a.txt", "A"));
    later();
    poke(file("b.txt", "B"));
    r.run();
    ASSERT_TRUE(slot(2)->isOpen());
    EXPECT_TRUE(asksWhenClosed(2));
  }
}

TEST_F(HostTest, AReceiptOfAnotherPathIsPassedOverAndTheSavedWindowsOwnStillCloses) {
  standInSave();
  startEditor();
  const std::string a = file("a.txt", "A");
  poke(a);
  later();
  poke(file("b.txt", "B"));
  yes(1);
  saveRun([this](Point p) {
    if (p == BeforeReceipt) form->receiptBox().setText(slot(2)->caption());
  });
  EXPECT_FALSE(slot(1)->isOpen()) << "A's own receipt came after the stray one";
  EXPECT_TRUE(slot(2)->isOpen());
}

// An untitled window A typed into and a window with a file, B: Yes on A;
// `save` fetches and hands the save over to the `pelstore` it started, whose
// Save dialog is up while the user may click into B and start other programs
// on B (their fetches describe B); then `pelstore` fetches, writes and sends
// its receipt, or its dialog is cancelled (it ends) and nothing comes.
TEST_F(HostTest, AnUntitledSaveOnCloseGoesThroughThePelstoreItWasHandedTo) {
  struct Row {
    const char* name;
    bool clickB;       // during the Save dialog
    bool otherFetch;   // another program fetches during the dialog (print)
    bool cancelled;    // the dialog
    bool aCloses;
  } rows[] = {
      {"saved", false, false, false, true},
      {"B clicked during the dialog", true, false, false, true},
      {"B clicked and printed during the dialog", true, true, false, true},
      {"cancelled", false, false, true, false},
      {"B clicked, then cancelled", true, false, true, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    closeUntitledAWithYes();
    using Stage = pelhost::SaveOnClose::Stage;
    const int aId = slot(1)->id();
    auto stage = [&] { return editor->saveOnClose().stageOf(aId); };
    EXPECT_EQ(stage(), Stage::Fetching);
    const int save = *editor->saveOnClose().program();
    const int store = standInStore();
    caller = save;
    EXPECT_EQ(saveRun().caption, "--UNTITLED--");
    EXPECT_EQ(editor->progress(), 3);
    EXPECT_EQ(stage(), Stage::Named);
    form->handOverBox().setText(std::to_string(store));
    EXPECT_EQ(form->handOverBox().text(), "") << "a hand-over counts once";
    EXPECT_EQ(stage(), Stage::HandedOver);
    if (r.clickB) click(2);
    if (r.otherFetch) {
      caller = ::getpid();  // a program of the user's, not the pelstore handed over to
      poke("?");
      poke("?GetActiveFormContents");
      EXPECT_EQ(reply(), "B") << "another program's fetch describes the window clicked last";
    }
    if (r.cancelled) {
      ASSERT_EQ(::kill(store, SIGKILL), 0);
      siginfo_t info{};
      ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(store), &info, WEXITED | WNOWAIT), -1)
          << "pelstore is save's child, not the test's";
      ASSERT_TRUE(pel::test::waitFor([&] { return read("/proc/" + std::to_string(store) + "/stat").find(") Z") != std::string::npos; }))
          << "pelstore has ended";
    }
    caller = r.cancelled ? ::getpid() : store;
    poke("?");
    poke("?GetActiveFormContents");
    EXPECT_EQ(reply(), r.cancelled && r.clickB ? "B" : "hello")
        << (r.cancelled ? "after the cancel the most recent window" : "pelstore writes A's text");
    EXPECT_EQ(stage(), r.cancelled ? std::nullopt : std::optional(Stage::AwaitingReceipt));
    form->receiptBox().setText(dos(work + "/chosen.txt"));
    EXPECT_EQ(stage(), r.cancelled ? std::nullopt : std::optional(Stage::Confirmed));
    if (form->closeTimer().enabled()) form->closeTimer().onTick();
    EXPECT_EQ(stage(), std::nullopt) << "the tick takes the confirmed save";
    EXPECT_EQ(slot(1)->isOpen(), !r.aCloses);
    if (!r.aCloses) {
      EXPECT_TRUE(asksWhenClosed(1)) << "A keeps its changes";
    }
    ASSERT_TRUE(slot(2)->isOpen());
    EXPECT_TRUE(asksWhenClosed(2));
  }
}

// Once the save is over (pelstore ended, or save ended without handing
// over), no later program's fetch describes the untitled window, and its
// receipt closes nothing: `store under` writes the window clicked last, a
// Start-menu save's pelstore too, and the untitled window stays open.
TEST_F(HostTest, AfterACancelledSaveDialogTheCommandsDescribeTheMostRecentWindowAgain) {
  enum Over { StoreEnded, SaveEndedWithoutHandOver };
  for (Over over : {StoreEnded, SaveEndedWithoutHandOver}) {
    SCOPED_TRACE(over == StoreEnded ? "pelstore ended" : "save ended without handing over");
    closeUntitledAWithYes();
    const int save = *editor->saveOnClose().program();
    const int store = standInStore();
    caller = save;
    saveRun();
    if (over == StoreEnded) {
      form->handOverBox().setText(std::to_string(store));
      ASSERT_EQ(::kill(store, SIGKILL), 0);
      ASSERT_TRUE(pel::test::waitFor([&] { return read("/proc/" + std::to_string(store) + "/stat").find(") Z") != std::string::npos; }));
    } else {
      ASSERT_EQ(::kill(save, SIGKILL), 0);
      siginfo_t info{};
      ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(save), &info, WEXITED | WNOWAIT), 0);
      form->handOverBox().setText(std::to_string(store));  // too late: it counts for nothing
    }
    click(2);
    caller = ::getpid();  // store under
    poke("?");
    poke("?GetActiveFormContents");
    EXPECT_EQ(reply(), "B");
    form->receiptBox().setText(dos(work + "/chosen.txt"));
    if (form->closeTimer().enabled()) form->closeTimer().onTick();
    EXPECT_TRUE(slot(1)->isOpen() && slot(2)->isOpen()) << "nothing closes";
    click(1);
    EXPECT_EQ(saveRun().caption, "--UNTITLED--") << "a Start-menu save of A";
    poke("?");
    poke("?GetActiveFormContents");
    EXPECT_EQ(reply(), "hello");
    form->receiptBox().setText(dos(work + "/chosen.txt"));
    if (form->closeTimer().enabled()) form->closeTimer().onTick();
    EXPECT_TRUE(slot(1)->isOpen()) << "a Start-menu save closes nothing";
    EXPECT_TRUE(asksWhenClosed(1));
    EXPECT_TRUE(asksWhenClosed(2));
  }
}

// A hand-over counts only from the save program that holds the save, after
// its name fetch, for a child of it.
TEST_F(HostTest, AHandOverCountsOnlyFromTheSaveProgramForItsOwnChild) {
  struct Row {
    const char* name;
    bool fromSave;
    bool ownChild;
    bool beforeNameFetch;
  } rows[] = {
      {"another program's hand-over", false, true, false},
      {"a process that is not save's child", true, false, false},
      {"before save fetched the name", true, true, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    closeUntitledAWithYes();
    const int save = *editor->saveOnClose().program();
    const int store = standInStore();
    caller = save;
    if (r.beforeNameFetch) form->handOverBox().setText(std::to_string(store));
    saveRun();
    caller = r.fromSave ? save : ::getpid();
    if (!r.beforeNameFetch) form->handOverBox().setText(std::to_string(r.ownChild ? store : ::getpid()));
    caller = store;
    poke("?");
    poke("?GetActiveFormContents");
    form->receiptBox().setText(dos(work + "/chosen.txt"));
    if (form->closeTimer().enabled()) form->closeTimer().onTick();
    EXPECT_TRUE(slot(1)->isOpen()) << "no pelstore was handed the save: nothing closes";
  }
}

// Two saves on close, of A and then of B: one after the other, the second
// within the second before the first's close, or both Yes answers before
// either program fetched (both then fetch B: B is written twice and closed, A
// stays with its changes and asks again).
TEST_F(HostTest, TwoSavesOnCloseEachCloseOnlyTheirOwnWindow) {
  struct Row {
    const char* name;
    bool bothYesFirst;
    bool secondBeforeTheFirstTick;
    bool aCloses;
  } rows[] = {
      {"one after the other", false, false, true},
      {"Yes on B before A's tick", false, true, true},
      {"Yes on B before A's save fetched", true, true, false},
  };
  standInSave();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    startEditor();
    poke(file("a.txt", "A"));
    later();
    poke(file("b.txt", "B"));
    later();
    poke(file("c.txt", "C"));  // so that the editor does not end
    yes(1);
    if (r.bothYesFirst) yes(2);
    Saved second;
    const Saved first = saveRun([&](Point p) {
      if (p != BeforeTick || !r.secondBeforeTheFirstTick) return;
      if (!r.bothYesFirst) yes(2);
      second = saveRun();
    });
    if (!r.secondBeforeTheFirstTick) {
      yes(2);
      second = saveRun();
    }
    EXPECT_EQ(first.caption, slot(r.aCloses ? 1 : 2)->caption());
    EXPECT_EQ(second.caption, slot(2)->caption());
    EXPECT_EQ(slot(1)->isOpen(), !r.aCloses);
    if (!r.aCloses) {
      EXPECT_TRUE(asksWhenClosed(1));
    }
    EXPECT_FALSE(slot(2)->isOpen());
    EXPECT_TRUE(slot(3)->isOpen());
  }
}

// "blank page" asks for a further window with "?IsFirstTime": on an editor
// started with a file it is untitled, also when it comes during the splash
// (its window is then the first and takes the command line).
TEST_F(HostTest, OnlyTheFirstWindowTakesTheCommandLine) {
  for (bool duringSplash : {false, true}) {
    SCOPED_TRACE(duringSplash ? "during the splash" : "after the splash");
    const std::string path = file("a.txt", "abc");
    startEditor(path);
    if (!duringSplash) form->splashTimer().onTick();
    poke("?");
    poke("?IsFirstTime");
    if (duringSplash) form->splashTimer().onTick();
    ASSERT_EQ(editor->windowCount(), 2);
    EXPECT_EQ(slot(1)->caption(), path);
    EXPECT_EQ(slot(1)->text(), "abc");
    EXPECT_EQ(slot(2)->caption(), "--UNTITLED--");
    EXPECT_EQ(slot(2)->text(), "");
    EXPECT_FALSE(slot(2)->changed());
  }
}

TEST_F(HostTest, NoOpenWindowDropsOutOfTheRegistry) {
  startEditor();
  poke(file("a.txt", "A"));
  poke(file("b.txt", "B"));
  poke(file("c.txt", "C"));
  modal.answer({Answer::No});
  ASSERT_TRUE(slot(1)->form().unload());  // No on the first window
  poke(file("d.txt", "D"));
  EXPECT_EQ(slot(1)->text(), "D") << "the closed slot is taken again";
  EXPECT_EQ(slot(3)->text(), "C") << "the window in the last slot stays listed";
  EXPECT_TRUE(slot(3)->isOpen());
}

TEST_F(HostTest, AnEleventhOpenWindowIsRefused) {
  startEditor();
  for (int i = 0; i < 10; ++i) {
    poke("?");
    poke("?IsFirstTime");
  }
  EXPECT_EQ(editor->windowCount(), 10);
  std::size_t before = modal.lines().size();
  poke("?");
  poke("?IsFirstTime");
  EXPECT_EQ(editor->windowCount(), 10);
  EXPECT_EQ(modal.lines().size(), before + 1);
  // Once one closes, a new window takes its slot.
  ASSERT_TRUE(slot(4)->form().unload());
  poke("?");
  poke("?IsFirstTime");
  EXPECT_EQ(editor->windowCount(), 10);
  EXPECT_TRUE(slot(4)->isOpen());
}

// The editor's own messages (beside "file not found" and "Document Changed")
// carry one title.
TEST_F(HostTest, TheEditorsOwnMessagesAreTitledPelmora) {
  struct Row {
    const char* name;
    std::function<void()> show;
  } rows[] = {
      {"ten documents",
       [this] {
         for (int i = 0; i <= 10; ++i) {
           poke("?");
           poke("?IsFirstTime");
         }
       }},
      {"a file cut at 32767 bytes", [this] { poke(file("long.txt", std::string(40000, 'x'))); }},
      {"save.exe cannot be started",
       [this] {
         poke(file("a.txt", "A"));
         modal.answer({Answer::Yes, Answer::Ok});
         slot(1)->form().unload();
       }},
      {"file2.tmp cannot be written",
       [this] {
         poke(file("a.txt", "A"));
         slot(1)->clearChanged();  // the message is the last box
         std::remove((work + "/file2.tmp").c_str());
         ASSERT_EQ(mkdir((work + "/file2.tmp").c_str(), 0755), 0);
         modal.answer({Answer::Ok});
         slot(1)->form().unload();
       }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    startEditor();
    const std::size_t before = modal.lines().size();
    r.show();
    ASSERT_GT(modal.lines().size(), before);  // the last box is the message
    QJsonObject box = QJsonDocument::fromJson(QByteArray::fromStdString(modal.lines().back())).object();
    EXPECT_EQ(box["title"].toString(), "Pelmora") << box["text"].toString().toStdString();
  }
}

TEST_F(HostTest, DocumentWindowLayoutInTwips) {
  startEditor();
  poke("?");
  poke("?IsFirstTime");
  pel::ui::Form& f = slot(1)->form();
  EXPECT_EQ(f.left(), 3240);
  EXPECT_EQ(f.top(), 1395);
  EXPECT_EQ(f.width(), 7365);
  EXPECT_EQ(f.height(), 5820);
  EXPECT_EQ(slot(1)->textBox().bounds().width, 7365 - 100);
  EXPECT_EQ(slot(1)->textBox().bounds().height, 5820 - 400);
  f.setWidth(3000);
  EXPECT_EQ(slot(1)->textBox().bounds().width, 2900);
  f.setHeight(300);
  EXPECT_EQ(slot(1)->textBox().bounds().height, 5820 - 400) << "too small: the box stays";
}

}  // namespace

namespace {

// A message box up in this process, as the user sees it: while it waits, the
// test's steps run as the events that come meanwhile would (link calls, timer
// ticks), and then the box is answered OK. Only the first box runs them.
class BoxUp : public pel::app::Boxes {
 public:
  explicit BoxUp(std::function<void()> meanwhile, pel::app::Answer answer = pel::app::Answer::Ok)
      : m_meanwhile(std::move(meanwhile)), m_answer(answer) {
    if (const char* script = getenv("PELMORA_UI_SCRIPT")) m_script = script;
    unsetenv("PELMORA_UI_SCRIPT");
    m_before = pel::app::installBoxes(this);
  }
  ~BoxUp() override {
    pel::app::installBoxes(m_before);
    if (m_script) setenv("PELMORA_UI_SCRIPT", m_script->c_str(), 1);
  }
  BoxUp(const BoxUp&) = delete;
  BoxUp& operator=(const BoxUp&) = delete;
  static int shownCount() { return s_shown; }

  pel::Result<pel::app::Answer> ask(const pel::app::Box&) override {
    ++s_shown;
    if (auto steps = std::exchange(m_meanwhile, nullptr)) steps();
    return m_answer;
  }

 private:
  std::function<void()> m_meanwhile;
  pel::app::Answer m_answer;
  pel::app::Boxes* m_before = nullptr;
  std::optional<std::string> m_script;  // the answers' script, back when the box is down
  static inline int s_shown = 0;
};

}  // namespace

// A load waits for its "file not found" box; meanwhile its window is closed
// (as the close timer does) and the next path takes its slot. The load comes
// back to the window it belongs to, which has not gone, and stops there; the
// window goes through the event loop afterwards.
TEST_F(HostTest, AWindowClosedAndReplacedWhileItsLoadWaitsGoesOnlyAfterTheLoad) {
  startEditor();
  form->splashTimer().onTick();  // an untitled window that stays open
  ASSERT_FALSE(editor->firstTime());
  const std::string other = file("other.txt", "other text");
  pel::clock::setTimeOfDayForTesting(10 * 3600 + 5);
  DocumentWindow* halfLoaded = nullptr;
  BoxUp box([&] {
    halfLoaded = slot(2);
    ASSERT_NE(halfLoaded, nullptr);
    halfLoaded->clearChanged();
    ASSERT_TRUE(halfLoaded->form().unload());
    poke(other);
    EXPECT_NE(slot(2), halfLoaded) << "the next path takes the closed window's slot";
    EXPECT_EQ(editor->docs().leaving(), 1) << "the window whose load waits has not gone";
  });
  const int shownBefore = BoxUp::shownCount();
  poke(dos(work + "/missing.txt"));

  EXPECT_EQ(BoxUp::shownCount(), shownBefore + 1) << "the one box, \"file not found\"";
  ASSERT_NE(halfLoaded, nullptr);
  EXPECT_EQ(slot(2)->caption(), other);
  EXPECT_EQ(slot(2)->text(), "other text");
  EXPECT_EQ(editor->windowCount(), 2);
  EXPECT_EQ(pel::test::g_ends, 0);
  poke("?GetFileName");
  EXPECT_EQ(reply(), other) << "the window that left is never chosen";
  EXPECT_EQ(editor->docs().leaving(), 1) << "never destroyed at once, not even after its handler";
  EXPECT_EQ(halfLoaded->caption(), "Pelmora") << "its load stopped at the box, the window left as it closed";
  EXPECT_TRUE(pel::test::waitFor([&] {
    QCoreApplication::processEvents();
    return editor->docs().leaving() == 0;
  })) << "the event loop destroys it";
}

// After Yes on A the user asks to close A once more; while that second
// "Document Changed" is up, A's save comes through and the close timer closes
// A. Whatever the answer then, the request is over: the window count drops
// once (B stays, and so does the editor), and no second save starts.
TEST_F(HostTest, AWindowClosedByItsSaveWhileItsSecondQuestionIsUpIsCountedOnce) {
  standInSave();
  for (const auto& [answer, said] : {std::pair{Answer::Yes, "Yes"}, {Answer::No, "No"}, {Answer::Cancel, "Cancel"}}) {
    const std::string name = std::string("answered ") + said;
    const auto [a, b] = yesOnAWithB();
    DocumentWindow* first = slot(1);
    saveRun([&](Point p) {
      if (p != BeforeTick) return;
      BoxUp box([&] { form->closeTimer().onTick(); }, answer);
      EXPECT_FALSE(first->form().unload()) << name << ": closed already, by its save";
    });
    EXPECT_FALSE(first->isOpen()) << name;
    EXPECT_EQ(editor->windowCount(), 1) << name;
    EXPECT_EQ(pel::test::g_ends, 0) << name << ": B is still open";
    EXPECT_FALSE(editor->saveOnClose().window().has_value()) << name << ": no save started for a window gone";
    ASSERT_TRUE(slot(2)->isOpen()) << name;
    EXPECT_TRUE(asksWhenClosed(2)) << name;
  }
}

// A path that does not name both its drive and its root names the file it
// names from the editor's current drive and folders when the window opens it,
// and the caption (which a save writes to) is that file's full DOS path, also
// after the current folder has changed. A full path keeps its caption as
// written.
TEST_F(HostTest, ARelativePathOpensFromTheCurrentFolderAndCaptionsTheFullPath) {
  const std::string notes = work + "/notes.txt";
  const std::string up = root.host("up.txt");
  const std::string onC = root.host("drive_c/x.txt");
  for (const auto& [path, bytes] : {std::pair{notes, "notes"}, {up, "up"}, {onC, "on C"}}) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  const std::string workOnZ = dos(work).substr(2);  // "\tmp\...\root\work"
  struct Row {
    const char* name;
    std::string poked;
    std::string caption;
    std::string text;
  } rows[] = {
      {"a name", "notes.txt", dos(notes), "notes"},
      {"this folder", ".\\notes.txt", dos(notes), "notes"},
      {"down and up again, / as a separator", "sub/../notes.txt", dos(notes), "notes"},
      {"the folder above", "..\\up.txt", dos(up), "up"},
      {"the current drive's root", workOnZ + "\\notes.txt", dos(notes), "notes"},
      {"another drive's own folder", "c:x.txt", "C:\\x.txt", "on C"},
      {"a full path, as written", "Z:" + notes, "Z:" + notes, "notes"},
  };
  for (const Row& r : rows) {
    ASSERT_EQ(chdir(work.c_str()), 0);
    pel::machine::resetForTesting();  // Z:'s folder is work, C:'s its root
    startEditor();
    editor->loadEnded();  // as after the first window's load
    poke(r.poked);
    ASSERT_NE(slot(1), nullptr) << r.name;
    EXPECT_EQ(slot(1)->caption(), r.caption) << r.name;
    EXPECT_EQ(slot(1)->text(), r.text) << r.name;
    ASSERT_TRUE(pel::machine::chDir("C:\\WINDOWS")) << r.name;
    ASSERT_TRUE(pel::machine::chDrive("C:")) << r.name;
    poke("?GetFileName");
    EXPECT_EQ(reply(), r.caption) << r.name << ": the name does not follow the current folder";
  }
}

// The same for the command line (a relative name given to ./run.sh): a
// missing file is created where it names, and captioned with its full path.
TEST_F(HostTest, ARelativeCommandLineOpensFromTheCurrentFolder) {
  startEditor("new.txt");
  form->splashTimer().onTick();
  ASSERT_NE(slot(1), nullptr);
  EXPECT_EQ(slot(1)->caption(), dos(work + "/new.txt"));
  EXPECT_TRUE(std::ifstream(work + "/new.txt").good()) << "created empty in the current folder";
}

// The splash timer ticks once, also when the first window's load keeps a box
// up (the warning of a file cut at 32,767 bytes) for several of its
// intervals: the box's wait handles the timer's events, and the tick that
// waits is not run again inside it. One window opens, captioned with its
// file, and the warning is the only box; the splash is hidden once the box
// is answered. The timer runs on the event loop with a short interval, and
// the box stays up until a probe of the same interval has ticked five times.
TEST_F(HostTest, TheSplashTicksOnceWhileTheFirstLoadsBoxIsUp) {
  const std::string big = file("big.txt", std::string(40000, 'x'));
  startEditor(big);
  constexpr int kIntervalMs = 20;
  int probeTicks = 0;
  bool splashShownDuringBox = false;
  BoxUp box([&] {
    splashShownDuringBox = form->form().visible();
    QEventLoop wait;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
      if (++probeTicks == 5) wait.quit();
    });
    probe.start(kIntervalMs);
    wait.exec();
  });
  const int shownBefore = BoxUp::shownCount();
  form->splashTimer().setInterval(kIntervalMs);
  form->splashTimer().setEnabled(true);
  ASSERT_TRUE(pel::test::waitFor([&] {
    QCoreApplication::processEvents();
    return !form->splashTimer().enabled();
  })) << "the splash tick has run to its end";

  EXPECT_EQ(probeTicks, 5) << "the box stayed up for five intervals";
  EXPECT_TRUE(splashShownDuringBox) << "the splash shows until the first window has loaded";
  EXPECT_EQ(BoxUp::shownCount(), shownBefore + 1) << "the warning, and no \"file not found\"";
  EXPECT_EQ(editor->windowCount(), 1);
  ASSERT_NE(slot(1), nullptr);
  EXPECT_EQ(slot(1)->caption(), big);
  EXPECT_EQ(slot(2), nullptr) << "no second window";
  EXPECT_FALSE(form->form().visible());
}
