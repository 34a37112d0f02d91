// Message boxes of a program without widgets (a QCoreApplication only): the
// seam's answers and log lines, the request handed to the helper program as
// arguments and its answer read back, the caller's timers ticking while the
// box is up, and (under Xvfb) real boxes of the real helper answered by keys.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "app/application.h"
#include "app/helper.h"
#include "app/msgbox.h"
#include "app/timer.h"
#include "os/machine.h"
#include "os/shell.h"
#include "programs.h"

namespace {

using pel::app::Answer;
using pel::app::Buttons;
using pel::app::DefaultButton;
using pel::app::Icon;

// The build's own helper, beside the programs of its medium. A test program
// is no program of a medium, so it names the helper it means.
const std::string BuiltHelper = PEL_MEDIUM_DIR "/pelmodal";

// Makes one Application on the first call and never deletes it. The argument count, the name and
// the array are static because Qt needs them to stay valid as long as the application object does.
// "save" is the program name and default title that the log lines and stderr messages below
// expect.
pel::app::Application& app() {
  static int argc = 1;
  static char name[] = "app_msgbox_test";
  static char* argv[] = {name, nullptr};
  static auto* a = new pel::app::Application(argc, argv, "save", "save");
  return *a;
}

// A file that cannot be opened reads as an empty string, so a log that was never written gives no
// lines instead of an error. Binary mode keeps CR LF as it stands.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces whatever the file held. The temporary stream closes at the end of the statement, so the
// bytes are in the file before the next line starts a box or a helper that reads it.
void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A separator at the end adds no empty part, but one in the middle does: "a\n\nb\n" gives "a", ""
// and "b", and an empty text gives nothing. Counts of log lines and arguments rely on this.
std::vector<std::string> split(const std::string& text, char at) {
  std::vector<std::string> out;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, at)) out.push_back(part);
  return out;
}

// Sets an environment variable for one test and puts it back afterwards.
class EnvVar {
 public:
  // With no value the variable is unset, which is not the same as setting it to an empty string.
  EnvVar(const char* name, std::optional<std::string> value) : m_name(name) {
    // Copied before the change, because the pointer from getenv may no longer hold the old value
    // after setenv or unsetenv.
    if (const char* old = std::getenv(name)) m_old = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  // A variable that was unset before is unset again, not left empty. Several of these in one test
  // are undone in reverse order.
  ~EnvVar() {
    if (m_old) {
      setenv(m_name, m_old->c_str(), 1);
    } else {
      unsetenv(m_name);
    }
  }
  // A copy would put the old value back when it ended, while the first object's test still needs
  // the new one.
  EnvVar(const EnvVar&) = delete;
  EnvVar& operator=(const EnvVar&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass string literals.
  const char* m_name;
  std::optional<std::string> m_old;
};

// Gives each test a temporary folder of its own for its log, script and helper files, so nothing
// is carried from one test to the next through them.
class AppMsgBox : public ::testing::Test {
 protected:
  void SetUp() override {
    app();
    // A fatal failure in SetUp keeps the test body from running, so no test works with an empty
    // folder path.
    ASSERT_TRUE(dir.isValid());
    folder = dir.path().toStdString();
  }
  std::string path(const std::string& name) const { return folder + "/" + name; }
  std::vector<std::string> logLines() const { return split(readFile(path("ui.log")), '\n'); }

  QTemporaryDir dir;
  std::string folder;
};

TEST_F(AppMsgBox, ScriptedAnswersTakeTheirNumberOrTheDefaultButton) {
  EnvVar log("PELMORA_UI_LOG", path("ui.log"));
  EnvVar script("PELMORA_UI_SCRIPT", path("answers"));
  // Names a file that does not exist: a box that went past the script to the helper could not be
  // answered from there.
  EnvVar helper("PELMORA_MODAL", path("no-helper-is-ever-started"));
  struct Row {
    const char* name;
    std::optional<std::string> line;  // nothing: the script is empty
    pel::app::BoxStyle buttons;
    Answer expected;
  };
  const Row rows[] = {
      {"an answer of the box", "7", Buttons::YesNo, Answer::No},
      {"CR LF after the number", "6\r", Buttons::YesNo, Answer::Yes},
      {"no answer left: the first button", std::nullopt, Buttons::YesNoCancel, Answer::Yes},
      {"no answer left: the second button by +256", std::nullopt, Buttons::YesNo | DefaultButton::Second, Answer::No},
      {"no answer left: the third button by +512", std::nullopt, Buttons::AbortRetryIgnore | DefaultButton::Third,
       Answer::Ignore},
      {"+512 in a box of two buttons: the first", std::nullopt, Buttons::RetryCancel | DefaultButton::Third, Answer::Retry},
      {"an answer the box does not have", "2", Buttons::YesNo | DefaultButton::Second, Answer::No},
      {"a line that is no number", "yes", Buttons::OkCancel, Answer::Ok},
      {"an empty line", "", Buttons::OkCancel | DefaultButton::Second, Answer::Cancel},
      {"the icon does not change the buttons", "5", Buttons::AbortRetryIgnore | Icon::Critical, Answer::Ignore},
  };
  for (const Row& r : rows) {
    // No line and an empty line differ: std::nullopt leaves a file of no bytes, while "" leaves a
    // single line feed, a line that is there but holds no number. Both end at the default button.
    writeFile(path("answers"), r.line ? *r.line + "\n" : std::string());
    EXPECT_EQ(pel::app::msgBox("text", r.buttons, "title"), r.expected) << r.name;
  }
}

TEST_F(AppMsgBox, EveryBoxLogsOneLineWithTheProgramsTitleWhenItNamesNone) {
  EnvVar log("PELMORA_UI_LOG", path("ui.log"));
  EnvVar script("PELMORA_UI_SCRIPT", path("answers"));
  // One answer for two boxes. The first takes the 1; the second finds none left and gets its first
  // button, Yes, logged as 6.
  writeFile(path("answers"), "1\n");
  pel::app::msgBox("Unknown Error #70. Please report this in the bug report. Quitting.");
  pel::app::msgBox("a \"quoted\"\r\nline", Buttons::YesNo | Icon::Question, "Document Changed");
  // The style is logged as one sum: Yes/No is 4 and the question icon 32, hence 36. The first box
  // passes no style and logs 0. Quotes, CR and LF are escaped, so a box stays on one line of the
  // log.
  EXPECT_EQ(logLines(), (std::vector<std::string>{
                            R"({"kind":"msgbox","program":"save","title":"save","text":"Unknown Error #70. )"
                            R"(Please report this in the bug report. Quitting.","buttons":0,"answer":1})",
                            R"({"kind":"msgbox","program":"save","title":"Document Changed",)"
                            R"("text":"a \"quoted\"\r\nline","buttons":36,"answer":6})",
                        }));
}

// A stand-in for the helper: records its arguments (one a line, NUL between
// them) and prints what the test put in its answer file, or ends with the
// status in its status file.
class StandInHelper : public AppMsgBox {
 protected:
  // The base class goes first because path() needs its folder. The script finds its files through
  // $0, its own path, so they lie beside it whatever the working directory is. A missing answer
  // file prints nothing and a missing status file means status 0.
  void SetUp() override {
    AppMsgBox::SetUp();
    writeFile(path("helper"),
              "#!/bin/sh\n"
              "printf '%s\\0' \"$@\" > \"$0.args\"\n"
              "cat \"$0.answer\" 2>/dev/null\n"
              "exit $(cat \"$0.status\" 2>/dev/null || echo 0)\n");
    ::chmod(path("helper").c_str(), 0755);
  }
  // NUL is the one character that cannot occur inside an argument, so a text with line breaks
  // still comes back as one part.
  std::vector<std::string> arguments() const { return split(readFile(path("helper.args")), '\0'); }
};

TEST_F(StandInHelper, TheRequestGoesAsArgumentsAndTheAnswerComesBackPrinted) {
  EnvVar helper("PELMORA_MODAL", path("helper"));
  EnvVar script("PELMORA_UI_SCRIPT", std::nullopt);
  EnvVar log("PELMORA_UI_LOG", path("ui.log"));
  // Quotes, a command substitution, backquotes, a pipe and a redirection: the text arrives
  // unchanged only if no shell interprets it on the way.
  const std::string text = "it's \"$(rm -rf x)\" `id` ; a\r\nb | c > d";
  writeFile(path("helper.answer"), "7\n");
  EXPECT_EQ(pel::app::msgBox(text, Buttons::YesNo | Icon::Exclamation), Answer::No);
  // The helper gets the test's process id as parent, then the style 52 (Yes/No 4 plus exclamation
  // 48), and the program's name as title because the call gave none.
  EXPECT_EQ(arguments(), (std::vector<std::string>{"--parent=" + std::to_string(::getpid()), "msgbox", "52", "save",
                                                   text}));
  EXPECT_TRUE(logLines().back().ends_with(R"("buttons":52,"answer":7})")) << logLines().back();
}

// Ends of the program recorded instead of made, with what it said on stderr.
class Ends {
 public:
  // While this object lives, an end of the program only adds its code to the list and msgBox
  // returns to the test. The list and the handler are shared by the whole process, so only one
  // object may exist at a time.
  Ends() {
    g_codes.clear();
    pel::app::Application::setEndHandlerForTesting([](int code) { g_codes.push_back(code); });
    ::fflush(stderr);
    // Keeps a way back to the real stderr. The redirection works on the descriptor and not on the
    // C stream, so it also catches what a child process writes to the stderr it inherits.
    m_saved = ::dup(STDERR_FILENO);
    m_file = std::tmpfile();
    ::dup2(::fileno(m_file), STDERR_FILENO);
  }
  // Text still buffered is flushed into the temporary file first; only then does the descriptor go
  // back to the real stderr.
  ~Ends() {
    ::fflush(stderr);
    ::dup2(m_saved, STDERR_FILENO);
    ::close(m_saved);
    std::fclose(m_file);
    pel::app::Application::setEndHandlerForTesting(nullptr);
  }
  Ends(const Ends&) = delete;
  Ends& operator=(const Ends&) = delete;
  // The ends since the last call, and what was said on stderr meanwhile.
  std::vector<int> codes() { return std::exchange(g_codes, {}); }
  // Returns what was written since the last call and empties the file, so each row of a table sees
  // its own messages only.
  std::string said() {
    ::fflush(stderr);
    std::string out;
    std::rewind(m_file);
    // An int, so that a byte of 0xFF is not taken for EOF.
    for (int c; (c = std::fgetc(m_file)) != EOF;) out += static_cast<char>(c);
    // The stream and stderr share one file position. Without going back to the start before the
    // cut, the next message would be written at the old offset, behind a gap of NUL bytes.
    std::rewind(m_file);
    if (::ftruncate(::fileno(m_file), 0) != 0) out += "(stderr could not be emptied)";
    return out;
  }

 private:
  // Static because the handler captures nothing and so cannot reach a member of one object.
  static inline std::vector<int> g_codes;
  int m_saved = -1;
  std::FILE* m_file = nullptr;
};

TEST_F(StandInHelper, AnAnswerOfTheBoxIsTakenAndNothingElseIs) {
  EnvVar helper("PELMORA_MODAL", path("helper"));
  EnvVar script("PELMORA_UI_SCRIPT", std::nullopt);
  EnvVar log("PELMORA_UI_LOG", path("ui.log"));
  Ends ends;
  // First a box that is answered properly: 2 is Cancel, which an OK/Cancel box has, and the
  // program does not end.
  writeFile(path("helper.answer"), "2\n");
  writeFile(path("helper.status"), "0");
  EXPECT_EQ(pel::app::msgBox("text", Buttons::OkCancel, "title"), Answer::Cancel);
  EXPECT_TRUE(ends.codes().empty());
  struct Row {
    const char* name;
    std::string printed;
    std::string status;
    pel::app::BoxStyle buttons;
    std::string why;
  };
  // The default button is no way out here, unlike with a script: rows that name a second button
  // still end the program. In the fourth row 6 would be a valid Yes, but the status 1 rules it
  // out.
  const Row rows[] = {
      {"nothing printed", "", "0", Buttons::YesNo | DefaultButton::Second, "gave no answer of the box"},
      {"not a number", "Yes\n", "0", Buttons::YesNo, "gave no answer of the box"},
      {"an answer the box does not have", "6\n", "0", Buttons::OkCancel | DefaultButton::Second, "gave no answer of the box"},
      {"a failed helper's answer", "6\n", "1", Buttons::YesNo | DefaultButton::Second, "ended with status 1"},
      {"no display", "", "3", Buttons::RetryCancel, "ended with status 3"},
  };
  for (const Row& r : rows) {
    writeFile(path("helper.answer"), r.printed);
    writeFile(path("helper.status"), r.status);
    (void)pel::app::msgBox("text", r.buttons, "title");
    // codes() empties the list as it reads it, so this proves exactly one end for each row.
    EXPECT_EQ(ends.codes(), std::vector<int>{pel::app::BoxNotShownStatus}) << r.name << ": the program ends";
    const std::string said = ends.said();
    EXPECT_NE(said.find("save: the message box \"title\" could not be shown ("), std::string::npos) << r.name << said;
    EXPECT_NE(said.find(r.why), std::string::npos) << r.name << ": " << said;
    EXPECT_NE(said.find("so save ends without acting on an answer"), std::string::npos) << r.name << said;
  }
  // Six boxes were asked for; only the first, answered with Cancel, leaves a line.
  EXPECT_EQ(logLines().size(), 1u) << "only the box answered is logged";
}

TEST_F(AppMsgBox, AHelperThatCannotRunEndsTheProgram) {
  EnvVar script("PELMORA_UI_SCRIPT", std::nullopt);
  writeFile(path("not-a-program"), "#!/bin/sh\necho 6\n");  // not executable
  struct Row {
    const char* name;
    std::string helper;
  };
  const Row rows[] = {
      {"missing", path("missing")},
      {"not executable", path("not-a-program")},
      {"a folder", folder},
  };
  Ends ends;
  for (const Row& r : rows) {
    EnvVar helper("PELMORA_MODAL", r.helper);
    (void)pel::app::msgBox("text", Buttons::YesNo | DefaultButton::Second, "title");
    EXPECT_EQ(ends.codes(), std::vector<int>{pel::app::BoxNotShownStatus}) << r.name;
    EXPECT_NE(ends.said().find(r.helper), std::string::npos) << r.name << ": the helper is named";
    // Called directly, run() hands the failure back as a result, for its caller to act on.
    EXPECT_FALSE(pel::app::helper::run({"msgbox", "4", "t", "x"}).ok()) << r.name;
  }
}

TEST_F(AppMsgBox, TheRealHelperWithoutADisplayEndsTheProgram) {
  EnvVar script("PELMORA_UI_SCRIPT", std::nullopt);
  EnvVar helper("PELMORA_MODAL", BuiltHelper);
  // With the platform and both display variables unset, the helper finds no display even when the
  // tests run on a desktop, where a real box would otherwise wait for someone.
  EnvVar platform("QT_QPA_PLATFORM", std::nullopt);
  EnvVar display("DISPLAY", std::nullopt);
  EnvVar wayland("WAYLAND_DISPLAY", std::nullopt);
  pel::Result<std::string> r = pel::app::helper::run({"msgbox", "4", "t", "x"});
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().detail.find("status 3"), std::string::npos) << r.error().detail;
  Ends ends;
  (void)pel::app::msgBox("text", Buttons::YesNoCancel | DefaultButton::Third, "title");
  EXPECT_EQ(ends.codes(), std::vector<int>{pel::app::BoxNotShownStatus});
}

// The helper waits until the test's timer has ticked (a file appears), then
// answers Yes; without a tick it gives up after a while and answers No.
TEST_F(StandInHelper, TimersTickWhileTheBoxIsUp) {
  // Rewriting the file keeps the execute permission that SetUp gave it. The 500 rounds of 0.02
  // seconds make the wait at least 10 seconds, ample for a timer of 20 ms.
  writeFile(path("helper"),
            "#!/bin/sh\n"
            "for i in $(seq 500); do\n"
            "  if [ -e \"$0.ticked\" ]; then echo 6; exit 0; fi\n"
            "  sleep 0.02\n"
            "done\n"
            "echo 7\n");
  EnvVar helper("PELMORA_MODAL", path("helper"));
  EnvVar script("PELMORA_UI_SCRIPT", std::nullopt);
  pel::app::Timer timer(20, true);
  int ticks = 0;
  timer.onTick = [&] {
    // Only the first tick makes the file; the helper sees it on its next round and prints 6, which
    // is Yes.
    if (++ticks == 1) writeFile(path("helper.ticked"), "");
  };
  EXPECT_EQ(pel::app::msgBox("text", Buttons::YesNo, "title"), Answer::Yes);
  EXPECT_GE(ticks, 1);
}

// Which helper a program uses, from the folder it runs in: its own medium's,
// a Start-menu copy's install directory's, the medium pelmora named; never
// one of a path compiled in (a build's or an installed suite's).
TEST_F(AppMsgBox, TheHelperIsFoundFromWhereTheProgramRuns) {
  EnvVar root("PELMORA_ROOT", path("root"));
  pel::machine::resetForTesting();
  // Makes a folder with an executable pelmodal in it and returns the folder's path.
  const auto helperIn = [&](const std::string& name) {
    const std::string folder = path(name);
    ::mkdir(folder.c_str(), 0700);
    writeFile(folder + "/pelmodal", "#!/bin/sh\n");
    ::chmod((folder + "/pelmodal").c_str(), 0755);
    return folder;
  };
  const std::string medium = helperIn("medium");
  const std::string other = helperIn("other medium");
  const std::string startMenu = path("start menu");
  const std::string empty = path("empty");
  ::mkdir(startMenu.c_str(), 0700);
  ::mkdir(empty.c_str(), 0700);
  writeFile(startMenu + "/start.ini", pel::machine::dosPath(other).text());
  // This start.ini names its own folder, which has no helper, so the search has a place to look
  // but finds nothing there.
  writeFile(empty + "/start.ini", pel::machine::dosPath(empty).text());
  struct Row {
    const char* name;
    std::string programFolder;
    std::string named;
    std::string expected;
  };
  // The order shown is the named medium, then the program's own folder, then the one in start.ini.
  // When none has a helper, the path beside the program is returned though nothing is there.
  const Row rows[] = {
      {"beside the program: its medium", medium, "", medium + "/pelmodal"},
      {"a Start-menu copy: the install directory of its start.ini", startMenu, "", other + "/pelmodal"},
      {"start.ini naming a folder with none: the missing one beside it", empty, "", empty + "/pelmodal"},
      {"a folder with neither", path("nowhere"), "", path("nowhere") + "/pelmodal"},
      {"the medium pelmora named comes first", medium, other, other + "/pelmodal"},
      {"a named medium with none: the next place", medium, empty, medium + "/pelmodal"},
  };
  for (const Row& r : rows) {
    // The named medium outlasts the call, so each row sets its own, an empty one included, and it
    // is cleared after the loop.
    pel::app::helper::setMedium(r.named);
    EXPECT_EQ(pel::app::helper::programFor(r.programFolder), r.expected) << r.name;
  }
  pel::app::helper::setMedium("");
  {
    EnvVar helper("PELMORA_MODAL", std::nullopt);
    EXPECT_EQ(pel::app::helper::program(), pel::shell::programFolder() + "/pelmodal")
        << "a test program has none of its own, and no other place is built in";
  }
  // The variable wins over the search and is taken as it stands: no file "mine" was ever made.
  EnvVar helper("PELMORA_MODAL", path("mine"));
  EXPECT_EQ(pel::app::helper::program(), path("mine"));
  pel::machine::resetForTesting();
}

// Real boxes of the real helper on a virtual display, answered with keys by a
// timer of the caller that ticks while the box is up.
TEST_F(AppMsgBox, TheHelperShowsTheBoxOnADisplayAndKeysAnswerIt) {
  pel::test::XServer x;
  if (!x.ok()) GTEST_SKIP() << "Xvfb is not installed: the helper's real boxes are not tried";
  EnvVar display("DISPLAY", x.display().toStdString());
  EnvVar platform("QT_QPA_PLATFORM", "xcb");
  EnvVar script("PELMORA_UI_SCRIPT", std::nullopt);
  EnvVar helper("PELMORA_MODAL", BuiltHelper);
  // Copied after DISPLAY is set above, so that xdotool looks at the same virtual display as the
  // helper.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  struct Row {
    const char* name;
    pel::app::BoxStyle buttons;
    QStringList keys;
    Answer expected;
  };
  const Row rows[] = {
      {"Enter takes the default button", Buttons::YesNo | DefaultButton::Second, {"Return"}, Answer::No},
      {"Escape takes Cancel", Buttons::YesNoCancel | Icon::Question, {"Escape"}, Answer::Cancel},
      {"Escape takes OK in an OK-only box", Buttons::Ok, {"Escape"}, Answer::Ok},
      {"Escape does nothing in a Yes/No box", Buttons::YesNo, {"Escape", "Return"}, Answer::Yes},
      {"a button's letter", Buttons::YesNoCancel | Icon::Critical, {"n"}, Answer::No},
  };
  for (const Row& r : rows) {
    // Each row has its own title, and the search below matches it from start to end, so a window
    // of another row is not taken for this one.
    const QString title = QString("box %1").arg(r.name);
    pel::app::Timer timer(100, true);
    bool answered = false;
    timer.onTick = [&] {
      // Keys are sent once; the ticks that follow while the box closes do nothing.
      if (answered) return;
      std::string id = pel::test::run("xdotool", {"search", "--onlyvisible", "--name", "^" + title + "$"}, env);
      // The box is not on the screen yet; the next tick, 100 ms later, looks again.
      if (id.empty()) return;
      answered = true;
      QString window = QString::fromStdString(id.substr(0, id.find('\n')));
      // Waits until the window has the focus, since the keys that follow go to whichever window
      // holds it.
      pel::test::run("xdotool", {"windowfocus", "--sync", window}, env);
      // In the Yes/No row Escape comes before Return: the box must still be up after it for Return
      // to press the default button, Yes.
      for (const QString& key : r.keys) pel::test::run("xdotool", {"key", key}, env);
    };
    EXPECT_EQ(pel::app::msgBox("Really?", r.buttons, title.toStdString()), r.expected) << r.name;
    // Shows that the answer came after keys were sent to a visible box, not from some other path
    // that happens to give the same value.
    EXPECT_TRUE(answered) << r.name;
  }
}

}  // namespace
