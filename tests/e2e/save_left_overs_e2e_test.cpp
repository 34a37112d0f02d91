// A save killed part way leaves nothing among the user's files: the new
// file has no name until it is whole. Left-overs of a save killed in the
// moment it has one (or on a file system without unnamed files), this
// user's own, of the exact pattern and older than a minute, go at the next
// save into that folder; nothing else there is touched.

#include <gtest/gtest.h>

#include <QDir>
#include <QStandardPaths>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

#include "core_app.h"
#include "document_standin.h"
#include "file_bytes.h"
#include "private_bus.h"
#include "program_env.h"
#include "programs.h"
#include "standin_editor.h"
#include "temp_root.h"
#include "test_process.h"

namespace {

using pel::test::readFile;
using pel::test::writeFile;

std::string dos(std::string hostPath) {
  for (char& c : hostPath) {
    if (c == '/') c = '\\';
  }
  return "Z:" + hostPath;
}

std::vector<std::string> hiddenIn(const std::string& folder) {
  std::vector<std::string> out;
  for (const QString& n : QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
    if (n.startsWith('.')) out.push_back(n.toStdString());
  }
  return out;
}

// Sets a file's times `seconds` into the past.
void age(const std::string& path, int seconds) {
  timeval then[2];
  ::gettimeofday(&then[0], nullptr);
  then[0].tv_sec -= seconds;
  then[1] = then[0];
  ASSERT_EQ(::utimes(path.c_str(), then), 0) << path;
}

class SaveLeftOvers : public ::testing::Test {
 protected:
  void SetUp() override {
    pel::test::coreApp();
    ASSERT_TRUE(bus.ok()) << bus.error();
    work = root.host("work");
    docs = root.host("docs");
    root.makeFolder(work);
    root.makeFolder(docs);
    writeFile(work + "/answers", "");
    env = pel::test::ProgramEnv(root)
              .bus(bus.address())
              .offscreen()
              .uiLog(work + "/ui.log")
              .uiScript(work + "/answers")
              .without({"PELMORA_LINK_TIMEOUT_MS", "PELMORA_MODAL"});
    server = std::make_unique<pel::test::StandInEditorThread>(bus.address(), editor);
    ASSERT_TRUE(server->ok());
  }
  void TearDown() override {
    editor.release();
    server.reset();
  }

  // save.exe of the medium, run by `wrapper` when one is given; its status,
  // or -1 when a signal ended it.
  int runSave(const QStringList& wrapper = {}) {
    pel::test::TestProcess save;
    const std::string exe = pel::test::medium("save.exe");
    if (wrapper.isEmpty()) {
      EXPECT_TRUE(save.start(exe, {}, work, env));
    } else {
      EXPECT_TRUE(save.start(wrapper.front().toStdString(), wrapper.mid(1) << QString::fromStdString(exe), work, env));
    }
    EXPECT_TRUE(save.ended());
    return save.crashed() ? -1 : save.exitCode();
  }

  pel::test::TempRoot root;
  pel::test::PrivateBus bus;
  pel::test::DocumentStandIn editor;
  std::unique_ptr<pel::test::StandInEditorThread> server;
  std::string work;
  std::string docs;
  QProcessEnvironment env;
};

TEST_F(SaveLeftOvers, ASaveKilledWhileItWritesLeavesNoFileInTheFolder) {
  if (QStandardPaths::findExecutable("strace").isEmpty()) GTEST_SKIP() << "strace is not installed";
  const std::string doc = docs + "/doc.txt";
  struct Row {
    const char* name;
    bool exists;  // the document's file is there before
  };
  for (const Row r : {Row{"a file that is there", true}, Row{"a new file", false}}) {
    ::unlink(doc.c_str());
    if (r.exists) writeFile(doc, "old\r\n");
    editor.setWindow(std::string(100000, 'n'), dos(doc));
    // SIGKILL at the first fsync: the new content is all written, not yet
    // given a name.
    const int code = runSave({"strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=fsync", "-e",
                              "inject=fsync:signal=KILL:when=1", "--"});
    EXPECT_EQ(code, -1) << r.name << ": killed (strace ends by the signal that ended save)";
    EXPECT_EQ(hiddenIn(docs), std::vector<std::string>{}) << r.name << ": no new file with a name is left";
    if (r.exists) {
      EXPECT_EQ(readFile(doc), "old\r\n") << r.name;
    } else {
      EXPECT_FALSE(pel::test::exists(doc)) << r.name;
    }
  }
}

TEST_F(SaveLeftOvers, TheNextSaveRemovesOnlyThisUsersStaleLeftOversOfTheExactPattern) {
  const std::string doc = docs + "/doc.txt";
  struct Planted {
    const char* name;
    int ageSeconds;
    uid_t owner;  // -1: this user
    bool goes;
  };
  const uid_t nobody = 64999;  // no account has it
  const std::vector<Planted> planted = {
      {".doc.txt.pel-Ab12Cd", 120, static_cast<uid_t>(-1), true},
      {".other.txt.pel-XyZ789", 3600, static_cast<uid_t>(-1), true},
      {".doc.txt.pel-Fresh1", 10, static_cast<uid_t>(-1), false},   // maybe a save at work now
      {".doc.txt.pel-Theirs", 3600, nobody, false},                 // another user's
      {".doc.txt.pel-Ab12C", 3600, static_cast<uid_t>(-1), false},  // not the pattern: five
      {".doc.txt.pel-Ab12Cd~", 3600, static_cast<uid_t>(-1), false},
      {"doc.txt.pel-Ab12Cd", 3600, static_cast<uid_t>(-1), false},  // not hidden
  };
  for (const Planted& p : planted) {
    const std::string path = docs + "/" + p.name;
    writeFile(path, "left over");
    if (p.owner != static_cast<uid_t>(-1)) {
      if (::geteuid() != 0) continue;
      ASSERT_EQ(::chown(path.c_str(), p.owner, p.owner), 0);
    }
    age(path, p.ageSeconds);
  }
  editor.setWindow("the document", dos(doc));
  EXPECT_EQ(runSave(), 0);
  EXPECT_EQ(readFile(doc), "the document\r\n");
  for (const Planted& p : planted) {
    if (p.owner != static_cast<uid_t>(-1) && ::geteuid() != 0) continue;
    EXPECT_EQ(pel::test::exists(docs + "/" + p.name), !p.goes) << p.name;
  }
  // A save into another folder touches none of these.
  const std::string other = docs + "/.far.txt.pel-Qq11Qq";
  writeFile(other, "left over");
  age(other, 3600);
  editor.setWindow("elsewhere", dos(work + "/elsewhere.txt"));
  EXPECT_EQ(runSave(), 0);
  EXPECT_TRUE(pel::test::exists(other));
}

}  // namespace
