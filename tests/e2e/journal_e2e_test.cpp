// Nothing typed is lost: the real editor, on a virtual display, keeps the
// text of every changed window in its journal (the test's own state folder),
// and an editor started after one that ended without saving (killed, or
// ended by SIGTERM or SIGHUP) opens those windows again, marked changed, with
// one box that says so; the files on disk stay as they were. Entries of
// another machine root wait for an editor of that root; an unreadable entry
// is set aside and named; entries beyond the ten windows wait for a later
// start.

#include <gtest/gtest.h>

#include <QDir>
#include <algorithm>
#include <csignal>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "desk.h"
#include "editor_link.h"
#include "file_bytes.h"
#include "programs.h"
#include "test_process.h"
#include "ui_log.h"
#include "wait_for.h"
#include "xdo.h"

namespace {

using pel::test::dos;
using pel::test::LoggedBox;
using pel::test::readFile;
using pel::test::waitFor;
using pel::test::writeFile;

// An entry as the test reads it back: its caption and its text.
struct Kept {
  std::string caption;
  std::string text;
  bool operator<(const Kept& o) const { return caption + text < o.caption + o.text; }
  bool operator==(const Kept&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Kept& k) { return os << "{" << k.caption << ", " << k.text << "}"; }

// A field "<name> <length>\n<bytes>\n" of an entry.
std::string fieldOf(const std::string& entry, const std::string& name) {
  const std::size_t at = entry.find("\n" + name + " ");
  if (at == std::string::npos) return "<none>";
  const std::size_t lengthAt = at + name.size() + 2;
  const std::size_t eol = entry.find('\n', lengthAt);
  const std::size_t length = std::stoul(entry.substr(lengthAt, eol - lengthAt));
  return entry.substr(eol + 1, length);
}

// The bytes of an entry of the journal, in its documented form.
std::string entryOf(const std::string& root, const std::string& caption, const std::string& text) {
  auto field = [](const std::string& name, const std::string& bytes) {
    return name + " " + std::to_string(bytes.size()) + "\n" + bytes + "\n";
  };
  return "Pelmora journal entry 1\n" + field("root", root) + field("caption", caption) + field("identity", "") +
         "cut 0\n" + field("text", text);
}

LoggedBox pelmoraBox(const std::string& text) { return {"Pelmora", text, 64}; }

class Journal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!desk.ready()) return;
    log = work + "/ui.log";
    writeFile(log, "");
    writeFile(answers(), "");
    env = desk.env().uiScript(answers()).journal().without({"PELMORA_JOURNAL_WAIT_MS"});
  }

  std::string answers() const { return work + "/answers"; }
  std::string folder() const { return root.stateHome() + "/pelmora"; }

  // The entries of the journal now: file name -> bytes.
  std::map<std::string, std::string> entryFiles() const {
    std::map<std::string, std::string> found;
    for (const QString& name : QDir(QString::fromStdString(folder())).entryList({"*.entry"}, QDir::Files)) {
      found[name.toStdString()] = readFile(folder() + "/" + name.toStdString());
    }
    return found;
  }
  std::vector<Kept> kept() const {
    std::vector<Kept> all;
    for (const auto& [name, bytes] : entryFiles()) all.push_back({fieldOf(bytes, "caption"), fieldOf(bytes, "text")});
    std::sort(all.begin(), all.end());
    return all;
  }

  // Starts an editor and waits for its first window.
  void startEditor(pel::test::TestProcess& editor, pel::test::EditorLink& link, const QStringList& args,
                   const QProcessEnvironment& with, const QString& firstWindow) {
    ASSERT_TRUE(editor.start(pel::test::medium("pelhost.exe"), args, work, with));
    if (firstWindow.isEmpty()) {
      // Windows opened again minimize the first one as they open.
      ASSERT_NE(link.waitForFirstWindow(), "");
      return;
    }
    const std::string window = xdo.windowNamed(firstWindow);
    ASSERT_FALSE(window.empty()) << "the first window shows";
    ASSERT_NE(link.waitForFirstWindow([&] { return !window.empty(); }), "");
  }
  // Clicks into the window (a second after every stamp before it, so that it
  // is the most recent) and types.
  void typeInto(const std::string& window, const std::string& text) {
    pel::test::waitForNextSecond();
    xdo.run({"windowfocus", "--sync", QString::fromStdString(window)});
    xdo.run({"mousemove", "--window", QString::fromStdString(window), "60", "60", "click", "1"});
    xdo.run({"type", QString::fromStdString(text)});
  }
  // Asks every window of that name, shown or minimized, to close.
  void closeAll(const QString& name) {
    const QString ids = QString::fromStdString(xdo.search({"--name", name}));
    for (const QString& id : ids.split('\n', Qt::SkipEmptyParts)) ASSERT_TRUE(xdo.closeRequest(id));
  }
  std::size_t questions() const {
    std::size_t n = 0;
    for (const LoggedBox& b : pel::test::loggedBoxes(log)) n += b.title == "Document Changed";
    return n;
  }

  pel::test::Desk desk;
  pel::test::TempRoot& root = desk.root();
  const pel::test::PrivateBus& bus = desk.bus();
  const std::string work = desk.work();
  pel::test::Xdo xdo{desk.display()};
  std::string log;
  QProcessEnvironment env;
};

const std::string kNotesText = "first line";

// An editor with a file window and an untitled window, both typed into, ends
// without saving; the next editor opens both again.
TEST_F(Journal, AnEditorThatEndsWithoutSavingGivesItsWindowsBackAndTheFileStaysAsItWas) {
  struct Row {
    const char* name;
    int signal;
    bool waitForTheJournal;  // SIGKILL: the entries must be on disk before it
  } rows[] = {
      {"killed with SIGKILL mid-typing", SIGKILL, true},
      {"ended by SIGTERM before the journal's second came", SIGTERM, false},
      {"ended by SIGHUP before the journal's second came", SIGHUP, false},
  };
  const std::string notes = work + "/notes.txt";
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    writeFile(notes, kNotesText);
    writeFile(log, "");
    QDir(QString::fromStdString(folder())).removeRecursively();
    QProcessEnvironment first = env;
    // Without the wait, only the end can have written the journal.
    if (!r.waitForTheJournal) first.insert("PELMORA_JOURNAL_WAIT_MS", "600000");
    {
      pel::test::TestProcess editor;
      pel::test::EditorLink link(bus.address());
      ASSERT_NO_FATAL_FAILURE(startEditor(editor, link, {QString::fromStdString(dos(notes))}, first, "notes.txt$"));
      // The file's window first: the untitled one then opens over it.
      const std::string notesWindow = xdo.windowNamed("notes.txt$");
      ASSERT_FALSE(notesWindow.empty());
      typeInto(notesWindow, " more words");
      ASSERT_TRUE(waitFor([&] { return link.command("?GetActiveFormContents") == kNotesText + " more words"; }));
      link.command("?IsFirstTime");  // a further, untitled window
      const std::string untitled = xdo.windowNamed("^--UNTITLED--$");
      ASSERT_FALSE(untitled.empty());
      typeInto(untitled, "untitled words");
      ASSERT_TRUE(waitFor([&] { return link.command("?GetActiveFormContents") == "untitled words"; }));
      const std::vector<Kept> wanted = {{"--UNTITLED--", "untitled words"}, {dos(notes), kNotesText + " more words"}};
      if (r.waitForTheJournal) {
        ASSERT_TRUE(waitFor([&] { return kept() == wanted; })) << "the journal holds both windows";
      } else {
        EXPECT_EQ(kept(), std::vector<Kept>{}) << "nothing written before the end";
      }
      ASSERT_EQ(::kill(static_cast<pid_t>(editor.pid()), r.signal), 0);
      ASSERT_TRUE(editor.ended());
      EXPECT_TRUE(editor.crashed()) << "ended by the signal";
      EXPECT_EQ(kept(), wanted) << "the words are in the journal";
      struct stat st {};
      ASSERT_EQ(::stat(folder().c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0700u);
      for (const auto& [name, bytes] : entryFiles()) {
        ASSERT_EQ(::stat((folder() + "/" + name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
        EXPECT_EQ(fieldOf(bytes, "root"), root.root()) << name;
      }
    }
    EXPECT_EQ(readFile(notes), kNotesText) << "the file is untouched";

    pel::test::TestProcess editor;
    pel::test::EditorLink link(bus.address());
    writeFile(answers(), "1\n7\n");  // OK to the box; No to "Document Changed" of the notes window
    ASSERT_NO_FATAL_FAILURE(startEditor(editor, link, {}, env, ""));
    ASSERT_TRUE(waitFor([&] { return pel::test::loggedBoxes(log).size() == 1; })) << "one box";
    EXPECT_EQ(pel::test::loggedBoxes(log)[0],
              pelmoraBox("Pelmora kept 2 documents that were not saved when it last ended; they are open again."));
    EXPECT_EQ(link.box("text5"), "7") << "the first window and the two kept ones are open";
    EXPECT_EQ(kept(), (std::vector<Kept>{{"--UNTITLED--", "untitled words"}, {dos(notes), kNotesText + " more words"}}))
        << "the windows hold what was kept, and keep it in the journal of this editor";
    EXPECT_EQ(readFile(notes), kNotesText) << "still untouched";

    closeAll("notes.txt$");
    ASSERT_TRUE(waitFor([&] { return questions() == 1; })) << "the window back asks \"Document Changed\"";
    ASSERT_TRUE(waitFor([&] { return link.box("text5") == "8"; })) << "answered No, it closes";
    EXPECT_EQ(kept(), (std::vector<Kept>{{"--UNTITLED--", "untitled words"}})) << "and takes its entry with it";
    EXPECT_EQ(readFile(notes), kNotesText) << "No writes nothing";
    writeFile(answers(), "7\n");
    closeAll("^--UNTITLED--$");
    ASSERT_TRUE(editor.ended()) << "the last window closed";
    EXPECT_EQ(questions(), 2u) << "the untitled window back asks, the empty first one does not";
    EXPECT_EQ(kept(), std::vector<Kept>{}) << "nothing is left in the journal";
  }
}

// Two machine roots share one state folder and never open each other's
// entries: each waits for an editor of its own root.
TEST_F(Journal, EntriesOfAnotherMachineRootWaitForAnEditorOfThatRoot) {
  const std::string otherRoot = root.folder() + "/other-root";
  auto typeAndKill = [&](const QProcessEnvironment& with, const std::string& words) {
    pel::test::TestProcess editor;
    pel::test::EditorLink link(bus.address());
    ASSERT_NO_FATAL_FAILURE(startEditor(editor, link, {}, with, "^--UNTITLED--$"));
    typeInto(xdo.windowNamed("^--UNTITLED--$"), words);
    const std::size_t before = entryFiles().size();
    ASSERT_TRUE(waitFor([&] { return entryFiles().size() == before + 1; })) << "kept: " << words;
    ::kill(static_cast<pid_t>(editor.pid()), SIGKILL);
    ASSERT_TRUE(editor.ended());
  };
  QProcessEnvironment other = env;
  other.insert("PELMORA_ROOT", QString::fromStdString(otherRoot));
  ASSERT_NO_FATAL_FAILURE(typeAndKill(env, "words of this root"));
  ASSERT_NO_FATAL_FAILURE(typeAndKill(other, "words of the other root"));
  ASSERT_EQ(entryFiles().size(), 2u);

  for (const auto& [with, words] : {std::pair{other, "words of the other root"}, std::pair{env, "words of this root"}}) {
    SCOPED_TRACE(words);
    writeFile(log, "");
    pel::test::TestProcess editor;
    pel::test::EditorLink link(bus.address());
    ASSERT_NO_FATAL_FAILURE(startEditor(editor, link, {}, with, ""));
    ASSERT_TRUE(waitFor([&] { return link.box("text5") == "8"; })) << "one window back";
    EXPECT_EQ(pel::test::loggedBoxes(log),
              std::vector<LoggedBox>{pelmoraBox(
                  "Pelmora kept 1 document that was not saved when it last ended; it is open again.")});
    std::vector<std::string> texts;
    for (const Kept& k : kept()) texts.push_back(k.text);
    EXPECT_NE(std::find(texts.begin(), texts.end(), words), texts.end()) << "its own entry, now this editor's";
    ::kill(static_cast<pid_t>(editor.pid()), SIGKILL);
    ASSERT_TRUE(editor.ended());
  }
}

// Eleven entries left behind and one that cannot be read: the first window
// and nine kept ones open (ten in all), two stay for a later start, the
// unreadable one is set aside under a name of its own, and the box says all
// of it.
TEST_F(Journal, MoreEntriesThanWindowsWaitAndAnUnreadableOneIsSetAside) {
  ::mkdir(root.stateHome().c_str(), 0700);
  ::mkdir(folder().c_str(), 0700);
  // An editor that is no longer running: no process holds its lock.
  writeFile(folder() + "/4242-gone.lock", "");
  for (int i = 1; i <= 11; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "/4242-gone.w%04d.entry", i);
    writeFile(folder() + name, entryOf(root.root(), "--UNTITLED--", "kept text " + std::to_string(i)));
  }
  const std::string corrupt = "Pelmora journal entry 1\nroot 99999\ncut";
  writeFile(folder() + "/4242-gone.w0099.entry", corrupt);
  for (const auto& [name, bytes] : entryFiles()) ::chmod((folder() + "/" + name).c_str(), 0600);

  pel::test::TestProcess editor;
  pel::test::EditorLink link(bus.address());
  ASSERT_NO_FATAL_FAILURE(startEditor(editor, link, {}, env, ""));
  ASSERT_TRUE(waitFor([&] { return pel::test::loggedBoxes(log).size() == 1; }));
  const std::string aside = folder() + "/4242-gone.w0099.entry.unreadable";
  EXPECT_EQ(pel::test::loggedBoxes(log)[0],
            pelmoraBox("Pelmora kept 9 documents that were not saved when it last ended; they are open again. "
                       "Pelmora shows ten documents at once: 2 more are kept and will open the next time Pelmora "
                       "starts. Pelmora could not read a document it kept; it is set aside, untouched: " +
                       aside + "."));
  EXPECT_EQ(link.box("text5"), "0") << "ten windows open";
  EXPECT_EQ(readFile(aside), corrupt) << "set aside as it was";
  std::vector<std::string> waiting;
  for (const auto& [name, bytes] : entryFiles()) {
    if (name.starts_with("4242-gone.")) waiting.push_back(fieldOf(bytes, "text"));
  }
  EXPECT_EQ(waiting, (std::vector<std::string>{"kept text 10", "kept text 11"})) << "left for the next start";
  EXPECT_EQ(kept().size(), 11u) << "nine now this editor's, two waiting";
}

}  // namespace
