// Shared folders and another user's hand: that user (nobody, through setpriv)
// plants a symbolic link in a sticky folder everyone may write, or puts a
// file2.tmp of their own where the user's save runs. The user's save (from
// the caption, and on close from the real editor) and pelstore never write
// through a link the kernel's protected_symlinks rule would refuse, with that
// setting at 1 (the test sets it and puts it back) and at 0 alike; the user's
// own links are still written through. Another user's file2.tmp gives save's
// tick routine nothing to do. Run as root only: the test runs commands as a
// second user and changes a kernel setting.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QSemaphore>
#include <QStandardPaths>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core_app.h"
#include "dde/server.h"
#include "desk.h"
#include "file_bytes.h"
#include "kernel_setting.h"
#include "private_bus.h"
#include "program_env.h"
#include "programs.h"
#include "standin_editor.h"
#include "temp_root.h"
#include "test_process.h"
#include "ui_log.h"
#include "wait_for.h"
#include "xdo.h"

namespace {

using pel::test::dos;
using pel::test::LoggedBox;
using pel::test::readFile;
using pel::test::writeFile;

// A guard against a hung program; no result depends on it.
constexpr int kGuardMs = 20000;
constexpr uid_t kNobody = 65534;

const char* const kNotes = "the user's own notes";
const LoggedBox kUnknown70{"save", "Unknown Error #70. Please report this in the bug report. Quitting.", 0};
const LoggedBox kCannotSave{"Cannot Save (Beta 4)",
                            "Either no file is selected, the name is invalid, or the StoreUnder application was "
                            "launched from command line. type in a valid file and try again.",
                            48};

bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}
bool isLink(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Whether the kernel refuses this process to follow the link at `path` (its
// protected_symlinks rule, when that setting is 1).
bool kernelRefuses(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) ::close(fd);
  return fd < 0 && errno == EACCES;
}

// The editor's command topic with one window, whose nudge can be held until
// the test lets it go (so that a program is still waiting in the link).
class StandIn : public pel::dde::ItemSource {
 public:
  void setWindow(const std::string& text, const std::string& caption) {
    std::lock_guard lock(m_mutex);
    m_text = text;
    m_caption = caption;
    m_calls.clear();
  }
  void holdNudge() { m_hold = true; }
  // Waits until a held nudge has come.
  bool nudgeHeld() { return m_arrived.tryAcquire(1, kGuardMs); }
  void release() { m_release.release(); }
  std::vector<std::string> calls() const {
    std::lock_guard lock(m_mutex);
    return m_calls;
  }

  std::optional<QString> requestItem(const QString& item) override {
    std::lock_guard lock(m_mutex);
    m_calls.push_back("request " + item.toStdString());
    // Only the reply box: the editor's other items (its notices) are not
    // the story here, and are as an editor that has none answers them.
    if (item.compare("text1", Qt::CaseInsensitive) != 0) return std::nullopt;
    return QString::fromStdString(m_reply);
  }
  bool pokeItem(const QString& item, const QString& data) override {
    const std::string text = data.toStdString();
    {
      std::lock_guard lock(m_mutex);
      m_calls.push_back("poke " + item.toStdString() + " " + text);
      if (text == "?GetActiveFormContents") m_reply = m_text;
      if (text == "?GetFileName") m_reply = m_caption;
    }
    if (text == "?" && m_hold.exchange(false)) {
      m_arrived.release();
      m_release.tryAcquire(1, kGuardMs);
    }
    return true;
  }

 private:
  mutable std::mutex m_mutex;
  std::vector<std::string> m_calls;
  std::string m_text, m_caption, m_reply;
  std::atomic<bool> m_hold{false};
  QSemaphore m_arrived, m_release;
};

// Public: the rows of the tests below make their links through it.
class SharedFolder : public ::testing::Test {
 public:
  void SetUp() override {
    pel::test::coreApp();
    if (::geteuid() != 0) {
      GTEST_SKIP() << "skipped: needs root, to run commands as a second user and to set fs.protected_symlinks";
    }
    setpriv = QStandardPaths::findExecutable("setpriv");
    if (setpriv.isEmpty()) GTEST_SKIP() << "skipped: setpriv is not installed";
    ASSERT_TRUE(links.saved()) << "fs.protected_symlinks cannot be read";
    ASSERT_TRUE(bus.ok()) << bus.error();
    // /tmp as it is: root's, sticky, everyone may write.
    sticky = folder("sticky", 01777, 0, 0);
    // A sticky folder of the other user's own.
    theirs = folder("theirs", 01777, kNobody, kNobody);
    // A group folder the other user may write through the group.
    group = folder("group", 02775, 0, kNobody);
    privateFolder = folder("private", 0700, 0, 0);
    work = folder("work", 0755, 0, 0);
    programs = folder("programs", 0755, 0, 0);
    ASSERT_TRUE(QFile::copy(QString::fromStdString(pel::test::medium("save.exe")),
                            QString::fromStdString(programs + "/save.exe")));
    // A stand-in pelstore.exe beside save (searched first) tells where it ran.
    writeFile(programs + "/pelstore.exe", "#!/bin/sh\necho started > \"$PWD/pelstore-started.txt\"\n");
    ::chmod((programs + "/pelstore.exe").c_str(), 0755);
    notes = privateFolder + "/notes.txt";
    made = privateFolder + "/made.txt";
    resetNotes();
    logPath = work + "/ui.log";
    writeFile(work + "/answers", "");
    env = pel::test::ProgramEnv(root)
              .bus(bus.address())
              .offscreen()
              .uiLog(logPath)
              .uiScript(work + "/answers")
              .without({"PELMORA_LINK_TIMEOUT_MS", "PELMORA_MODAL", "PELMORA_WINDOWS_DIR"});
  }

  std::string folder(const char* name, mode_t mode, uid_t owner, gid_t group) {
    const std::string path = root.folder() + "/" + name;
    root.makeFolder(path);
    EXPECT_EQ(::chown(path.c_str(), owner, group), 0);
    EXPECT_EQ(::chmod(path.c_str(), mode), 0);
    return path;
  }
  void resetNotes() {
    writeFile(notes, kNotes);
    ::chmod(notes.c_str(), 0600);
    ::unlink(made.c_str());
  }
  // Runs a command as the other user; its exit code.
  int asOtherUser(const QStringList& command) {
    QProcess p;
    p.start(setpriv, QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", "--"} + command);
    if (!p.waitForFinished(kGuardMs)) return -1;
    return p.exitCode();
  }
  // The other user makes `path` a symbolic link to `target`.
  void otherUserLinks(const std::string& path, const std::string& target) {
    ASSERT_EQ(asOtherUser({"ln", "-sfn", QString::fromStdString(target), QString::fromStdString(path)}), 0) << path;
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    ASSERT_EQ(st.st_uid, kNobody);
  }
  std::vector<LoggedBox> boxes() const { return pel::test::loggedBoxes(logPath); }

  pel::test::TempRoot root;
  pel::test::PrivateBus bus;
  pel::test::KernelSetting links{"fs/protected_symlinks"};
  QString setpriv;
  std::string sticky, theirs, group, privateFolder, work, programs;
  std::string notes, made, logPath;
  QProcessEnvironment env;
};

// The links a save is asked to write through, and whether it may.
struct LinkRow {
  const char* name;
  std::function<std::string(SharedFolder&)> make;  // makes the link; the path named
  bool refused;
  const char* written;  // the file the text lands in when it is followed: "notes"
};

class SharedLinks : public SharedFolder {
 public:
  std::vector<LinkRow> rows() {
    return {
        {"another user's link in a sticky folder, to the user's file",
         [](SharedFolder& t) {
           t.otherUserLinks(t.sticky + "/report.txt", t.notes);
           return t.sticky + "/report.txt";
         },
         true, nullptr},
        {"another user's link in a sticky folder, to where the user's file would be made",
         [](SharedFolder& t) {
           t.otherUserLinks(t.sticky + "/new.txt", t.made);
           return t.sticky + "/new.txt";
         },
         true, nullptr},
        {"the user's own link, on to another user's link in a sticky folder",
         [](SharedFolder& t) {
           t.otherUserLinks(t.sticky + "/report.txt", t.notes);
           ::unlink((t.privateFolder + "/mine.txt").c_str());
           EXPECT_EQ(::symlink((t.sticky + "/report.txt").c_str(), (t.privateFolder + "/mine.txt").c_str()), 0);
           return t.privateFolder + "/mine.txt";
         },
         true, nullptr},
        {"the user's own link in a sticky folder",
         [](SharedFolder& t) {
           ::unlink((t.sticky + "/own.txt").c_str());
           EXPECT_EQ(::symlink(t.notes.c_str(), (t.sticky + "/own.txt").c_str()), 0);
           return t.sticky + "/own.txt";
         },
         false, "notes"},
        {"a link of the sticky folder's owner, as the kernel follows it",
         [](SharedFolder& t) {
           t.otherUserLinks(t.theirs + "/shared.txt", t.notes);
           return t.theirs + "/shared.txt";
         },
         false, "notes"},
        {"the user's own dotfile linked into a repository",
         [](SharedFolder& t) {
           t.root.makeFolder(t.privateFolder + "/repo");
           ::unlink((t.privateFolder + "/.notesrc").c_str());
           EXPECT_EQ(::symlink("notes.txt", (t.privateFolder + "/.notesrc").c_str()), 0);
           return t.privateFolder + "/.notesrc";
         },
         false, "notes"},
    };
  }
};

TEST_F(SharedLinks, SaveNeverWritesThroughAnotherUsersLinkWhateverTheSetting) {
  StandIn editor;
  pel::test::StandInEditorThread server(bus.address(), editor);
  ASSERT_TRUE(server.ok());
  writeFile(work + "/file2.tmp", "\r\n");
  for (const char* setting : {"1", "0"}) {
    ASSERT_TRUE(links.set(setting));
    for (const LinkRow& r : rows()) {
      SCOPED_TRACE(std::string(r.name) + ", fs.protected_symlinks=" + setting);
      resetNotes();
      writeFile(logPath, "");
      const std::string path = r.make(*this);
      if (std::string(setting) == "1") {
        EXPECT_EQ(kernelRefuses(path), r.refused) << "refused exactly where the kernel refuses";
      }
      editor.setWindow("the document", dos(path));
      pel::test::TestProcess save;
      ASSERT_TRUE(save.start(programs + "/save.exe", {}, work, env));
      ASSERT_TRUE(save.ended());
      EXPECT_EQ(save.exitCode(), r.refused ? 1 : 0) << "1 after the failure it reported";
      EXPECT_TRUE(isLink(path)) << "the link stays a link";
      if (r.refused) {
        EXPECT_EQ(boxes(), std::vector<LoggedBox>{kUnknown70});
        EXPECT_EQ(readFile(notes), kNotes);
        EXPECT_FALSE(exists(made));
        for (const std::string& call : editor.calls()) {
          EXPECT_NE(call.rfind("poke text3", 0), 0u) << "no receipt after a refused write: " << call;
        }
      } else {
        EXPECT_EQ(boxes(), std::vector<LoggedBox>{});
        EXPECT_EQ(readFile(notes), "the document\r\n");
        EXPECT_EQ(editor.calls().back(), "poke text3 " + dos(path));
      }
    }
  }
}

TEST_F(SharedLinks, PelstoreNeverWritesThroughAnotherUsersLinkWhateverTheSetting) {
  StandIn editor;
  pel::test::StandInEditorThread server(bus.address(), editor);
  ASSERT_TRUE(server.ok());
  for (const char* setting : {"1", "0"}) {
    ASSERT_TRUE(links.set(setting));
    SCOPED_TRACE(std::string("fs.protected_symlinks=") + setting);
    // The link is there when the name is chosen: the dialog refuses the name
    // (a scripted dialog passes it over, as a person would type again), and
    // with no other name given, nothing is sent and nothing written.
    resetNotes();
    writeFile(logPath, "");
    otherUserLinks(sticky + "/report.txt", notes);
    editor.setWindow("the document", "--UNTITLED--");
    writeFile(work + "/answers", dos(sticky + "/report.txt") + "\n");
    pel::test::TestProcess refused;
    ASSERT_TRUE(refused.start(pel::test::medium("pelstore.exe"), {}, work, env));
    ASSERT_TRUE(refused.ended());
    std::vector<QJsonObject> lines = pel::test::uiLogLinesOf(logPath, "pelstore");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(pel::test::jsonText(lines[0]["answer"]), "") << "the link is no name to save under";
    EXPECT_EQ(editor.calls(), std::vector<std::string>{});
    EXPECT_EQ(readFile(notes), kNotes);

    // The link is planted after the name was chosen, while pelstore fetches
    // the text: the write refuses it and pelstore says it could not save.
    resetNotes();
    writeFile(logPath, "");
    const std::string late = sticky + "/late.txt";
    ::unlink(late.c_str());
    writeFile(work + "/answers", dos(late) + "\n");
    editor.holdNudge();
    pel::test::TestProcess store;
    ASSERT_TRUE(store.start(pel::test::medium("pelstore.exe"), {}, work, env));
    ASSERT_TRUE(editor.nudgeHeld());
    otherUserLinks(late, made);
    editor.release();
    ASSERT_TRUE(store.ended());
    EXPECT_EQ(boxes(), std::vector<LoggedBox>{kCannotSave});
    EXPECT_FALSE(exists(made));
    EXPECT_TRUE(isLink(late));
  }
}

// The dialog shown, a name typed: the dialog says that it may not save
// there and stays, so the user can type another name; Cancel then ends
// pelstore with nothing sent and nothing written.
TEST_F(SharedFolder, TheShownSaveDialogRefusesAnotherUsersLink) {
  pel::test::XServer x;
  if (!x.ok()) GTEST_SKIP() << "skipped: Xvfb is not installed";
  pel::test::Xdo xdo(x.display());
  StandIn editor;
  pel::test::StandInEditorThread server(bus.address(), editor);
  ASSERT_TRUE(server.ok());
  otherUserLinks(sticky + "/report.txt", notes);
  pel::test::TestProcess store;
  ASSERT_TRUE(store.start(pel::test::medium("pelstore.exe"), {}, work,
                          pel::test::ProgramEnv(env).display(x.display()).without({"PELMORA_UI_SCRIPT"})));
  const std::string dialog = xdo.windowNamed("^Store Under$");
  ASSERT_FALSE(dialog.empty());
  xdo.run({"windowfocus", "--sync", QString::fromStdString(dialog)});
  xdo.run({"type", "--delay", "20", QString::fromStdString(dos(sticky + "/report.txt"))});
  xdo.run({"key", "Return"});
  const auto shown = [&] {
    return QString::fromStdString(xdo.search({"--onlyvisible", "--name", "^Store Under$"}))
        .split('\n', Qt::SkipEmptyParts);
  };
  ASSERT_TRUE(pel::test::waitFor([&] { return shown().size() == 2; })) << "the dialog tells why, in a box";
  QString box;
  for (const QString& id : shown()) {
    if (id.toStdString() != dialog) box = id;
  }
  xdo.run({"windowfocus", "--sync", box});
  xdo.run({"key", "Return"});
  ASSERT_TRUE(pel::test::waitFor([&] { return shown().size() == 1; })) << "the box is answered, the dialog stays";
  EXPECT_TRUE(store.running());
  xdo.run({"windowfocus", "--sync", QString::fromStdString(dialog)});
  xdo.run({"key", "Escape"});
  ASSERT_TRUE(store.ended());
  EXPECT_EQ(editor.calls(), std::vector<std::string>{}) << "nothing sent";
  EXPECT_EQ(readFile(notes), kNotes);
}

// The whole road of a save on close: the user has another user's file of a
// sticky folder open and changed; that user replaces it with a link to the
// user's notes; the user closes the window and answers Yes. save refuses the
// link, says so, and the window stays open with its changes.
TEST_F(SharedFolder, ASaveOnCloseNeverWritesThroughALinkThatTookTheFilesPlace) {
  pel::test::XServer x;
  if (!x.ok()) GTEST_SKIP() << "skipped: Xvfb is not installed";
  pel::test::Xdo xdo(x.display());
  const std::string report = sticky + "/report.txt";
  for (const char* setting : {"1", "0"}) {
    SCOPED_TRACE(std::string("fs.protected_symlinks=") + setting);
    ASSERT_TRUE(links.set(setting));
    resetNotes();
    writeFile(logPath, "");
    ::unlink(report.c_str());
    ASSERT_EQ(asOtherUser({"sh", "-c", QString::fromStdString("printf 'their report' > '" + report + "'")}), 0);
    // Yes to "Document Changed", Yes to replacing the file that changed since
    // it was opened, OK to save's message.
    writeFile(work + "/answers", "6\n6\n1\n");
    pel::test::TestProcess editor;
    ASSERT_TRUE(editor.start(pel::test::medium("pelhost.exe"), {QString::fromStdString(dos(report))}, work,
                             pel::test::ProgramEnv(env).display(x.display())));
    const std::string window = xdo.windowNamed("report.txt$");
    ASSERT_FALSE(window.empty());
    xdo.run({"windowfocus", "--sync", QString::fromStdString(window)});
    xdo.run({"type", "d"});
    otherUserLinks(report, notes);
    ASSERT_TRUE(xdo.closeRequest(QString::fromStdString(window)));
    ASSERT_TRUE(pel::test::waitFor([&] { return boxes().size() >= 3; }))
        << "the question, save's question about the changed file, then save's message";
    const std::vector<LoggedBox> shown = boxes();
    EXPECT_EQ(shown[0].title, "Document Changed");
    EXPECT_EQ(shown[1].title, "save");
    EXPECT_EQ(shown[1].text, dos(report) + " was changed by another program since Pelmora opened it. Replace it "
                                           "with the window's text?")
        << "a link in the file's place is another file";
    EXPECT_EQ(shown[2], kUnknown70) << "answered Yes, the link is still refused";
    EXPECT_EQ(readFile(notes), kNotes);
    EXPECT_TRUE(isLink(report));
    EXPECT_TRUE(editor.running()) << "the window stays open";
    EXPECT_FALSE(xdo.visibleWindow("report.txt$").empty());
  }
}

// Another user's file2.tmp where the user's save runs: the tick routine,
// running while save waits for the editor, finds nothing to do, and save
// writes the document once the editor answers. A path taken from the user's
// own file2.tmp is written only where a save may write.
TEST_F(SharedFolder, AnotherUsersFile2TmpGivesTheTickNothingToDo) {
  StandIn editor;
  pel::test::StandInEditorThread server(bus.address(), editor);
  ASSERT_TRUE(server.ok());
  ASSERT_TRUE(links.set("0"));
  struct Row {
    const char* name;
    std::string folder;
    std::string handOff;
    bool otherUsers;  // file2.tmp is the other user's; else the user's own
    bool ends;        // the tick ends save (through the closing steps)
  };
  const std::vector<Row> rows = {
      {"a sticky folder: a path to the user's file", sticky, dos(notes), true, false},
      {"a sticky folder: a path to a new file the other user could read", sticky, dos(sticky + "/clip.txt"), true,
       false},
      {"a sticky folder: the marker", sticky, "--UNTITLED--", true, false},
      {"a group folder: a path to the user's file", group, dos(notes), true, false},
      {"the user's own file2.tmp naming another user's link", sticky, dos(sticky + "/report.txt"), false, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    resetNotes();
    writeFile(logPath, "");
    const std::string handOff = r.folder + "/file2.tmp";
    for (const std::string& f : {handOff, r.folder + "/file1.tmp", r.folder + "/clip.txt",
                                 r.folder + "/pelstore-started.txt", privateFolder + "/doc.txt"}) {
      ::unlink(f.c_str());
    }
    otherUserLinks(sticky + "/report.txt", notes);
    if (r.otherUsers) {
      const QString write = QString::fromStdString("printf '%s' \"$1\" > '" + handOff + "'");
      ASSERT_EQ(asOtherUser({"sh", "-c", write, "sh", QString::fromStdString(r.handOff)}), 0);
    } else {
      writeFile(handOff, r.handOff);
    }
    editor.setWindow("the document", dos(privateFolder + "/doc.txt"));
    editor.holdNudge();
    pel::test::TestProcess save;
    ASSERT_TRUE(save.start(programs + "/save.exe", {}, r.folder, env));
    ASSERT_TRUE(editor.nudgeHeld());
    if (r.ends) {
      EXPECT_TRUE(save.ended()) << "the tick's write fails and its closing steps end save";
    } else {
      EXPECT_FALSE(save.ended(1800)) << "save still waits after its first tick";
    }
    editor.release();
    ASSERT_TRUE(save.ended());
    EXPECT_EQ(readFile(notes), kNotes);
    EXPECT_FALSE(exists(r.folder + "/clip.txt"));
    EXPECT_FALSE(exists(r.folder + "/pelstore-started.txt")) << "no pelstore started";
    EXPECT_EQ(boxes(), std::vector<LoggedBox>{});
    if (r.ends) {
      EXPECT_TRUE(exists(r.folder + "/file1.tmp"));
      EXPECT_FALSE(exists(privateFolder + "/doc.txt"));
    } else {
      EXPECT_FALSE(exists(r.folder + "/file1.tmp")) << "no closing steps";
      EXPECT_EQ(readFile(privateFolder + "/doc.txt"), "the document\r\n") << "the document is saved";
    }
  }
}

}  // namespace
