// pelmora, the command that opens files in the editor, as a user runs it
// from a terminal, with the real editor on a private bus: its options; files
// whose names hold what a DOS name cannot; an editor that shows a message
// (pelmora waits for it and says so once, while a client of the suite that
// gave up leaves no effect behind); the editor's window limit.

#include <gtest/gtest.h>

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QProcess>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "core_app.h"
#include "dde/client.h"
#include "editor_link.h"
#include "file_bytes.h"
#include "private_bus.h"
#include "program_env.h"
#include "programs.h"
#include "temp_root.h"
#include "test_process.h"
#include "ui_log.h"
#include "wait_for.h"
#include "xdo.h"

namespace {

namespace fs = std::filesystem;
using pel::test::readFile;
using pel::test::waitFor;
using pel::test::writeFile;

constexpr int kGuardMs = 60000;

std::string pelmora() { return std::string(PEL_MEDIUM_DIR) + "/../bin/pelmora"; }

// The DOS name of a host name whose characters a DOS name cannot hold: each
// carried as U+F700 plus its code.
std::string carried(const std::string& host) {
  std::string out;
  for (char c : host) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || std::string_view("\"*:<>?\\|").find(c) != std::string_view::npos) {
      out += "\xEF";
      out += static_cast<char>(0x9C + (b >> 6));
      out += static_cast<char>(0x80 | (b & 0x3F));
    } else {
      out += c == '/' ? '\\' : c;
    }
  }
  return out;
}

struct Ran {
  int status = -1;
  std::string out;
  std::string err;
};

Ran runPelmora(const QStringList& args, const std::string& cwd, const QProcessEnvironment& env,
               const std::string& program = pelmora()) {
  QProcess p;
  p.setProcessEnvironment(env);
  p.setWorkingDirectory(QString::fromStdString(cwd));
  p.start(QString::fromStdString(program), args);
  Ran r;
  if (!p.waitForFinished(kGuardMs)) return r;
  r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = p.readAllStandardOutput().toStdString();
  r.err = p.readAllStandardError().toStdString();
  return r;
}

class Opener : public ::testing::Test {
 protected:
  void SetUp() override {
    pel::test::coreApp();
    ASSERT_TRUE(bus.ok()) << bus.error();
    work = root.host("work");
    root.makeFolder(work);
    log = work + "/ui.log";
    script = work + "/answers";
    writeFile(script, "");
    env = pel::test::ProgramEnv(root).bus(bus.address()).offscreen().uiLog(log).uiScript(script).without(
        {"PELMORA_LINK_TIMEOUT_MS", "PELMORA_DDE_Pelhost"});
  }
  static std::string dos(const std::string& host) { return "Z:" + carried(host); }
  // The real editor in the work folder, its first window on first.txt.
  void startEditor(const QProcessEnvironment& with) {
    const std::string first = work + "/first.txt";
    writeFile(first, "first");
    ASSERT_TRUE(editor.start(pel::test::medium("pelhost.exe"), {QString::fromStdString(dos(first))}, work, with));
    link = std::make_unique<pel::test::EditorLink>(bus.address());
    ASSERT_EQ(link->waitForFirstWindow(), dos(first));
  }

  pel::test::TempRoot root;
  pel::test::PrivateBus bus;
  std::string work, log, script;
  QProcessEnvironment env;
  pel::test::TestProcess editor;
  std::unique_ptr<pel::test::EditorLink> link;
};

// The options: help and version on standard output, any other word with a
// leading "-" an error (status 2); none of them starts an editor or makes a
// file. After "--" every word is a file: "-h" then opens a file of that name.
// pelmora is a copy beside a stand-in editor that notes what it was given.
TEST_F(Opener, OptionsAreTakenAsThePeersTakeThemAndStartNothing) {
  const std::string bin = root.folder() + "/usr/bin", medium = root.folder() + "/usr/libexec/pelmora";
  fs::create_directories(bin);
  fs::create_directories(medium);
  fs::copy_file(pelmora(), bin + "/pelmora");
  const std::string noted = work + "/started";
  std::ofstream(medium + "/pelhost.exe") << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << noted << "'\n";
  ASSERT_EQ(::chmod((medium + "/pelhost.exe").c_str(), 0755), 0);

  struct Row {
    QStringList args;
    int status;
    std::string out;  // what standard output begins with
    std::string err;  // what standard error holds
  } rows[] = {
      {{"-h"}, 0, "Usage: pelmora [OPTION]... [--] [FILE]...\n", ""},
      {{"--help"}, 0, "Usage: pelmora", ""},
      {{"-V"}, 0, "pelmora 1.", ""},
      {{"--version"}, 0, "pelmora 1.", ""},
      {{"a.txt", "--help"}, 0, "Usage: pelmora", ""},
      {{"--bogus"}, 2, "", "pelmora: unknown option '--bogus'\nTry 'pelmora --help' for more information.\n"},
      {{"-x", "a.txt"}, 2, "", "pelmora: unknown option '-x'\n"},
      {{"a.txt", "-"}, 2, "", "pelmora: unknown option '-'\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.args.join(' ').toStdString());
    const Ran run = runPelmora(r.args, work, env, bin + "/pelmora");
    EXPECT_EQ(run.status, r.status);
    EXPECT_TRUE(run.out.starts_with(r.out)) << run.out;
    if (r.status == 0) {
      EXPECT_EQ(run.err, "");
    }
    EXPECT_TRUE(run.err.starts_with(r.err)) << run.err;
  }
  EXPECT_FALSE(fs::exists(work + "/-h"));
  EXPECT_FALSE(fs::exists(work + "/a.txt"));

  // "--" ends the options: the stand-in editor is started with the file "-h".
  // It ends without serving the link, which pelmora tells.
  const Ran run = runPelmora({"--", "-h"}, work, env, bin + "/pelmora");
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("the editor could not start"), std::string::npos) << run.err;
  ASSERT_TRUE(waitFor([&] { return !readFile(noted).empty(); }));
  EXPECT_EQ(readFile(noted), dos(work + "/-h") + "\n")
      << "no editor was started for the words before";
}

// A file that exists opens, whatever its name holds: a double quote, a
// control character. Its window is captioned with the name a DOS name can
// hold, which leads back to that very file: save writes it.
TEST_F(Opener, AFileWhoseNameADosNameCannotHoldOpensAndSaves) {
  startEditor(env);
  struct Row {
    const char* name;
    std::string file;
  } rows[] = {
      {"a double quote", "a\"b.txt"},
      {"a control character", "c\x01" "d.txt"},
      {"a tab, a bar and a question mark", "e\tf|g?.txt"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string host = work + "/" + r.file;
    writeFile(host, std::string("text of ") + r.name);
    // Windows are stamped with the time of day in seconds, a tie going to the
    // older window: the new one is the most recent from the next second on.
    const std::time_t now = std::time(nullptr);
    ASSERT_TRUE(waitFor([&] { return std::time(nullptr) > now; }));
    const Ran run = runPelmora({QString::fromStdString(r.file)}, work, env);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(link->command("?GetFileName"), dos(host));
    EXPECT_EQ(link->command("?GetActiveFormContents"), std::string("text of ") + r.name);
    EXPECT_TRUE(pel::test::loggedBoxes(log).empty()) << "no \"file not found\"";
    // save writes the window back to that file.
    pel::test::TestProcess save;
    ASSERT_TRUE(save.start(pel::test::medium("save.exe"), {}, work, env));
    ASSERT_TRUE(save.ended());
    EXPECT_EQ(readFile(host), std::string("text of ") + r.name + "\r\n");
  }
}

// An editor that ends before it serves the link opened nothing: with no
// display, the real editor's own last words are on pelmora's standard error
// (they share it), then pelmora's, and the status is 1.
TEST_F(Opener, AnEditorThatEndsBeforeItServesTheLinkIsToldAndTheStatusIs1) {
  QProcessEnvironment noDisplay = env;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) noDisplay.remove(name);
  writeFile(work + "/letter.txt", "Dear Sir,");
  struct Row {
    const char* name;
    QStringList args;
    std::string says;
  } rows[] = {
      {"a file", {"letter.txt"}, "the editor could not start, so " + dos(work + "/letter.txt") + " was not opened."},
      {"a blank page", {}, "the editor could not start, so no blank page was opened."},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const Ran run = runPelmora(r.args, work, noDisplay);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("xcb"), std::string::npos) << "the editor's own words:\n" << run.err;
    EXPECT_NE(run.err.find(r.says), std::string::npos) << run.err;
    EXPECT_LT(run.err.find("xcb"), run.err.find(r.says)) << "the editor's words come first";
  }
}

// At the editor's window limit pelmora stops at once: the files it could
// not open are named, the status is 1, and the editor shows no box.
TEST_F(Opener, AtTheWindowLimitItStopsAtOnceAndNamesEveryFileNotOpened) {
  std::vector<std::string> files;
  for (int i = 0; i < 16; ++i) {
    files.push_back("m" + std::to_string(i + 1) + ".txt");
    writeFile(work + "/" + files.back(), files.back());
  }
  startEditor(env);
  for (const char* more : {"second.txt", "third.txt"}) {
    writeFile(work + "/" + more, more);
    ASSERT_TRUE(link->openInNewWindow(dos(work + "/" + more)).ok());
  }
  EXPECT_EQ(link->box("text5"), "7") << "three windows open: room for seven";

  QStringList args;
  for (const std::string& f : files) args << QString::fromStdString(f);
  const Ran run = runPelmora(args, work, env);
  EXPECT_EQ(run.status, 1);
  std::string named;
  for (std::size_t i = 7; i < files.size(); ++i) {
    named += "pelmora: did not open " + dos(work + "/" + files[i]) +
             ": the editor shows ten documents, as many as it can.\n";
  }
  EXPECT_EQ(run.err, named);
  EXPECT_EQ(link->box("text5"), "0");
  EXPECT_TRUE(pel::test::loggedBoxes(log).empty()) << "no ten-documents box";
}

// The notices the editor reads out, the cut notice (text4) and the room
// notice (text5), take no poke over the bus: each is refused with an error,
// as a poke of an item the editor does not have is, and changes nothing, so
// a "0" poked into the room notice does not stop pelmora from opening a file.
TEST_F(Opener, ThePokeOfANoticeIsRefusedAndChangesNothing) {
  startEditor(env);
  auto poke = [&](const QString& item, const QString& text) {
    QDBusMessage call = QDBusMessage::createMethodCall("org.pelmora.dde.Pelhost", "/Form2", "org.pelmora.dde.Topic",
                                                       "Poke");
    call << item << text;
    return link->connection().call(call, QDBus::Block, 5000);
  };
  struct Row {
    const char* item;
    const char* text;
    const char* error;
  } rows[] = {
      {"text5", "0", "org.pelmora.dde.Error.ReadOnlyItem"},
      {"TEXT5", "10", "org.pelmora.dde.Error.ReadOnlyItem"},
      {"text4", "Z:\\first.txt", "org.pelmora.dde.Error.ReadOnlyItem"},
      {"text9", "0", "org.pelmora.dde.Error.UnknownItem"},
  };
  for (const Row& r : rows) {
    const QDBusMessage answer = poke(r.item, r.text);
    EXPECT_EQ(answer.type(), QDBusMessage::ErrorMessage) << r.item;
    EXPECT_EQ(answer.errorName().toStdString(), r.error) << r.item;
  }
  EXPECT_EQ(link->box("text5"), "9") << "one window open: room for nine";
  EXPECT_EQ(link->box("text4"), "");

  writeFile(work + "/x.txt", "x");
  pel::test::waitForNextSecond();  // so that x.txt's window is stamped the most recent
  const Ran run = runPelmora({"x.txt"}, work, env);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(link->command("?GetFileName"), dos(work + "/x.txt")) << "x.txt opened";
  EXPECT_EQ(link->box("text5"), "8");
}

// The editor shows a box ("file not found", a real one on a virtual
// display): a client of the suite whose time-out passes while its command is
// held is told 286, and its command never runs, not even once the box has
// been answered; pelmora waits for the box, however long, says so once, and
// then opens its file.
TEST_F(Opener, WhileTheEditorShowsABoxPelmoraWaitsAndAClientThatGaveUpLeavesNoEffect) {
  pel::test::XServer x;
  if (!x.ok()) GTEST_SKIP() << "skipped: Xvfb is not installed";
  pel::test::Xdo xdo(x.display());
  const QProcessEnvironment shown = pel::test::ProgramEnv(env).display(x.display()).without({"PELMORA_UI_SCRIPT"});
  const std::string given = work + "/given-up.txt", waited = work + "/waited.txt";
  for (const std::string& f : {given, waited}) writeFile(f, f);
  startEditor(shown);

  // A missing file: the editor's "file not found" box stays up, its poke waiting.
  QDBusMessage poke =
      QDBusMessage::createMethodCall("org.pelmora.dde.Pelhost", "/Form2", "org.pelmora.dde.Topic", "Poke");
  poke << QStringLiteral("text2") << QString::fromStdString(dos(work + "/missing.txt"));
  QDBusPendingCall missing = link->connection().asyncCall(poke, kGuardMs);
  const std::string box = xdo.windowNamed("^Error$");
  ASSERT_FALSE(box.empty()) << "the box shows";

  pel::dde::Client suiteClient(link->connection());
  suiteClient.setTimeoutMs(300);
  ASSERT_TRUE(suiteClient.open("Pelhost|Form2", "text2").ok());
  EXPECT_EQ(suiteClient.poke(QString::fromStdString(dos(given))).number(), 286);

  QProcess opener;
  opener.setProcessEnvironment(shown);
  opener.setWorkingDirectory(QString::fromStdString(work));
  opener.start(QString::fromStdString(pelmora()), {"waited.txt"});
  std::string err;
  const std::string busy = "pelmora: the editor is showing a message; the files are opened once it has been answered.\n";
  ASSERT_TRUE(waitFor([&] {
    opener.waitForReadyRead(100);
    err += opener.readAllStandardError().toStdString();
    return err.find(busy) != std::string::npos;
  })) << "pelmora says the editor is busy: " << err;
  EXPECT_EQ(opener.state(), QProcess::Running) << "and waits";

  xdo.run({"windowfocus", "--sync", QString::fromStdString(box)});
  xdo.run({"key", "Return"});
  ASSERT_TRUE(opener.waitForFinished(kGuardMs));
  err += opener.readAllStandardError().toStdString();
  EXPECT_EQ(opener.exitCode(), 0) << err;
  EXPECT_EQ(err, busy) << "said once";
  missing.waitForFinished();
  EXPECT_EQ(link->command("?GetFileName"), dos(waited));
  EXPECT_FALSE(xdo.windowNamed("waited\\.txt$").empty());
  EXPECT_TRUE(xdo.visibleWindow("given-up\\.txt$").empty()) << "the command whose caller was told 286 never ran";
}

}  // namespace
