// A window whose load cut its file at 32,767 bytes, with the real editor,
// save and pelstore on a private bus and a virtual display: neither the
// Start-menu save nor the save on close writes it over its file (a box names
// the file, the window keeps its changes and asks again); store under writes
// it to another file, and to that very file only when the user says so.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "desk.h"
#include "editor_link.h"
#include "file_bytes.h"
#include "program_env.h"
#include "programs.h"
#include "test_process.h"
#include "ui_log.h"
#include "wait_for.h"
#include "xdo.h"

namespace {

using pel::test::dos;
using pel::test::LoggedBox;
using pel::test::loggedBoxes;
using pel::test::readFile;

constexpr std::size_t kLoaded = 32767;

// The lines of a file of 43,200 bytes, each numbered.
std::string longDocument() {
  std::string text;
  for (int i = 0; text.size() < 43200; ++i) text += "line " + std::to_string(100000 + i) + " of the report\r\n";
  return text.substr(0, 43200);
}

class CutWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!desk.ready()) return;
    doc = work + "/report.txt";
    pel::test::writeFile(doc, document);
    log = work + "/ui.log";
    script = work + "/answers";
    pel::test::writeUiScript(script, {"1"});  // OK to the editor's warning
    env = desk.env().uiScript(script);
    ASSERT_TRUE(editor.start(pel::test::medium("pelhost.exe"), {QString::fromStdString(dos(doc))}, work, env));
    ASSERT_EQ(link.waitForFirstWindow(), dos(doc));
    window = xdo.windowNamed("report\\.txt$");
    ASSERT_FALSE(window.empty());
  }

  // The boxes logged since `from`.
  std::vector<LoggedBox> boxesSince(std::size_t from) const {
    const std::vector<LoggedBox> all = loggedBoxes(log);
    return {all.begin() + static_cast<long>(std::min(from, all.size())), all.end()};
  }
  void typeInto() {
    xdo.run({"windowfocus", "--sync", QString::fromStdString(window)});
    xdo.run({"mousemove", "--window", QString::fromStdString(window), "60", "60", "click", "1"});
    xdo.run({"type", "X"});
    ASSERT_TRUE(pel::test::waitFor([&] { return link.command("?GetActiveFormContents").size() == kLoaded + 1; }))
        << "the typed character reaches the window";
  }
  // Runs a command program of the medium to its end, in the editor's folder.
  void runToEnd(const char* program) {
    pel::test::TestProcess p;
    ASSERT_TRUE(p.start(pel::test::medium(program), {}, work, pel::test::ProgramEnv(env).offscreen()));
    ASSERT_TRUE(p.ended()) << program;
  }

  const std::string document = longDocument();
  pel::test::Desk desk;
  const pel::test::PrivateBus& bus = desk.bus();
  const std::string work = desk.work();
  pel::test::Xdo xdo{desk.display()};
  pel::test::EditorLink link{bus.address()};
  pel::test::TestProcess editor;
  std::string doc, log, script, window;
  QProcessEnvironment env;
};

TEST_F(CutWindow, SaveWritesNothingAndSaysSoNamingTheFile) {
  ASSERT_EQ(loggedBoxes(log).size(), 1u) << "the load's warning";
  typeInto();
  const std::string text = link.command("?GetActiveFormContents");
  pel::test::writeUiScript(script, {"1"});
  runToEnd("save.exe");
  const std::string says = "The window of " + dos(doc) +
                           " holds only the first 32,767 bytes of that file, so save did not write it: the rest of "
                           "the file would be lost. The window keeps its changes; store under can write them to "
                           "another file.";
  EXPECT_EQ(boxesSince(1), (std::vector<LoggedBox>{{"save", says, 0}}));
  EXPECT_EQ(readFile(doc), document) << "the file is whole";
  EXPECT_EQ(link.command("?GetActiveFormContents"), text) << "the window keeps its changes";
}

TEST_F(CutWindow, TheSaveOnCloseWritesNothingAndTheWindowAsksAgain) {
  typeInto();
  const std::string text = link.command("?GetActiveFormContents");
  pel::test::writeUiScript(script, {"6", "1"});  // Yes, then OK to save's box
  ASSERT_TRUE(xdo.closeRequest(QString::fromStdString(window)));
  ASSERT_TRUE(pel::test::waitFor([&] {
    const std::vector<LoggedBox> boxes = boxesSince(1);
    return boxes.size() == 2 && boxes[1].title == "save";
  })) << "Document Changed, then save's box";
  EXPECT_TRUE(boxesSince(1)[1].text.starts_with("The window of " + dos(doc) + " holds only the first 32,767 bytes"));
  EXPECT_EQ(readFile(doc), document);

  // Still open with its changes: a second close asks again (Cancel).
  pel::test::writeUiScript(script, {"2"});
  ASSERT_TRUE(xdo.closeRequest(QString::fromStdString(window)));
  ASSERT_TRUE(pel::test::waitFor([&] { return boxesSince(1).size() == 3; }));
  EXPECT_EQ(boxesSince(1)[2].title, "Document Changed");
  EXPECT_TRUE(editor.running());
  EXPECT_EQ(link.command("?GetActiveFormContents"), text);
}

// Store under: another name gets the text; the very file the window was cut
// from is written only after a Yes, whatever name leads to it.
TEST_F(CutWindow, StoreUnderWritesAnotherFileAndAsksBeforeTheVeryFile) {
  const std::string question = "The window holds only the first 32,767 bytes of ";
  struct Row {
    const char* name;
    std::string chosen;  // the Save dialog's answer
    std::vector<std::string> answers;
    bool asks;
    std::string other;  // the file written, when not the document
    bool written;
  } rows[] = {
      {"another name", dos(work + "/copy.txt"), {}, false, work + "/copy.txt", true},
      {"the very file, No", dos(doc), {"7"}, true, "", false},
      {"the very file in other letter case, No", dos(work + "/REPORT.TXT"), {"7"}, true, "", false},
      {"the very file, Yes", dos(doc), {"6"}, true, "", true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::vector<std::string> answers{r.chosen};
    answers.insert(answers.end(), r.answers.begin(), r.answers.end());
    pel::test::writeUiScript(script, answers);
    const std::size_t before = loggedBoxes(log).size();
    runToEnd("pelstore.exe");
    const std::vector<LoggedBox> boxes = boxesSince(before);
    if (r.asks) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].title, "pelstore");
      std::string chosen = r.chosen;  // as the dialog gives it back
      std::replace(chosen.begin(), chosen.end(), '/', '\\');
      EXPECT_EQ(boxes[0].text, question + chosen + ". Writing it to that file cuts off the rest of the file. "
                                                    "Write it anyway?");
      EXPECT_EQ(boxes[0].buttons, 4 + 48 + 256) << "Yes and No, No the default";
    } else {
      EXPECT_TRUE(boxes.empty());
    }
    const std::string loaded = document.substr(0, kLoaded);
    if (!r.other.empty()) {
      EXPECT_EQ(readFile(r.other), loaded);
    }
    EXPECT_EQ(readFile(doc), r.other.empty() && r.written ? loaded : document);
  }
}

}  // namespace
