// print.exe as a process on a private bus, against a stand-in editor in this
// process that records every call, and a print server of the test's own
// (cupsd on a socket of the test) whose printer writes the pages as a PDF:
// what reaches paper is read back with pdftotext.

#include <gtest/gtest.h>

#include <QJsonObject>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core_app.h"
#include "document_standin.h"
#include "editor_link.h"
#include "file_bytes.h"
#include "private_bus.h"
#include "program_env.h"
#include "programs.h"
#include "print_server.h"
#include "standin_editor.h"
#include "temp_root.h"
#include "test_process.h"
#include "ui_log.h"

namespace {

using pel::test::readFile;
using pel::test::writeFile;

// Works as std::getline does: a separator at the very end adds no empty last part, two in a row
// give an empty part between them, and empty text gives no parts at all.
std::vector<std::string> split(const std::string& text, char by) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, by)) parts.push_back(part);
  return parts;
}

// The lines of a page as pdftotext reads them, blank ones aside.
std::vector<std::string> pageLines(const std::string& page) {
  std::vector<std::string> lines;
  for (const std::string& l : split(page, '\n')) {
    // Only a line of length zero is dropped; one holding spaces is kept and counts as a line.
    if (!l.empty()) lines.push_back(l);
  }
  return lines;
}

const char* const kPrinter = "pelq";

class PrintProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    pel::test::coreApp();
    ASSERT_TRUE(bus.ok()) << bus.error();
    // Skipping here keeps the test body from running, but TearDown still runs, so it has to cope
    // with a server that was never made.
    if (!cups.ok()) GTEST_SKIP() << "no print server of the test's own: " << cups.error();
    work = root.host("work");
    root.makeFolder(work);
    QProcessEnvironment e = pel::test::ProgramEnv(root)
                                .bus(bus.address())
                                .offscreen()
                                .uiLog(work + "/ui.log")
                                .uiScript(work + "/answers")
                                .without({"PELMORA_LINK_TIMEOUT_MS", "PELMORA_MODAL", "LPDEST", "PRINTER"});
    // The CUPS client library takes its server from this variable, so print sees the test's
    // printers and not the machine's. LPDEST and PRINTER are removed above because they would name
    // a default printer from outside.
    e.insert("CUPS_SERVER", cups.socket());
    env = e;
  }

  void withEditor(const std::string& text, const std::string& caption) {
    editor.setWindow(text, caption);
    server = std::make_unique<pel::test::StandInEditorThread>(bus.address(), editor);
    ASSERT_TRUE(server->ok());
  }

  void TearDown() override {
    editor.release();
    server.reset();
  }

  // Runs print.exe of the medium with these answers to its end; its status.
  int runPrint(const std::vector<std::string>& answers) {
    pel::test::writeUiScript(work + "/answers", answers);
    pel::test::TestProcess print;
    EXPECT_TRUE(print.start(pel::test::medium("print.exe"), {}, work, env));
    // EXPECT and not ASSERT, as gtest's ASSERT macros return without a value and cannot be used in
    // a function that returns a status.
    EXPECT_TRUE(print.ended()) << "print ends by itself";
    EXPECT_FALSE(print.crashed());
    return print.exitCode();
  }

  std::vector<QJsonObject> dialogs() const {
    std::vector<QJsonObject> out;
    for (const QJsonObject& o : pel::test::uiLogLinesOf(work + "/ui.log", "print")) {
      // The log holds message boxes as well, so lines are chosen by kind. The file is read afresh
      // at each call, so the result covers everything logged since it was last emptied.
      if (o["kind"].toString() == "printdialog") out.push_back(o);
    }
    return out;
  }
  std::vector<pel::test::LoggedBox> boxes() const { return pel::test::loggedBoxes(work + "/ui.log"); }

  pel::test::TempRoot root;
  pel::test::PrivateBus bus;
  pel::test::PrintServer cups;
  pel::test::DocumentStandIn editor;
  std::unique_ptr<pel::test::StandInEditorThread> server;
  std::string work;
  QProcessEnvironment env;
};

TEST_F(PrintProcess, ThreePagesAsTheWindowShowsThemWithCaptionAndPageNumbers) {
  ASSERT_TRUE(cups.addPrinter(kPrinter));
  // 150 numbered lines, one of them long enough to be wrapped twice over,
  // and the three kinds of line end the window breaks at.
  std::vector<std::string> lines;
  // The numbers run from 1001 to 1150, so every line is distinct and equally long, and a lost,
  // doubled or swapped line shows in the comparison.
  for (int i = 1; i <= 150; ++i) lines.push_back("Line " + std::to_string(1000 + i) + " of the letter.");
  std::string longLine = "Long:";
  // Five characters and 60 words of eight with their space make 485 characters.
  for (int i = 0; i < 60; ++i) longLine += " word" + std::to_string(100 + i);
  lines[20] = longLine;
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) text += lines[i] + (i == 5 ? "\r" : i == 6 ? "\n" : "\r\n");
  const std::string caption = "C:\\DOCS\\LETTER.TXT";
  withEditor(text, caption);

  EXPECT_EQ(runPrint({kPrinter}), 0);
  EXPECT_EQ(editor.calls(), pel::test::DocumentStandIn::fetches()) << "save's fetches, and no receipt";
  ASSERT_EQ(dialogs().size(), 1u);
  EXPECT_EQ(dialogs()[0]["answer"].toString().toStdString(), kPrinter);
  EXPECT_EQ(dialogs()[0]["printers"].toString().toStdString(), kPrinter);
  EXPECT_EQ(boxes(), std::vector<pel::test::LoggedBox>{});

  // print only hands the job over, so its exit does not mean that the pages are written; they are
  // read once the server reports the job complete.
  ASSERT_TRUE(cups.waitForCompletedJobs(kPrinter, 1));
  // pdftotext ends each page with a form feed. The loop below drops blank pages at the end only; a
  // blank one in the middle would still count and fail the test.
  std::vector<std::string> pages = split(cups.pagesText(kPrinter), '\f');
  while (!pages.empty() && pageLines(pages.back()).empty()) pages.pop_back();
  ASSERT_EQ(pages.size(), 3u);
  std::vector<std::string> body;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    std::vector<std::string> l = pageLines(pages[p]);
    // Header, footer and at least one line between them; this also keeps the range taken for the
    // body valid.
    ASSERT_GE(l.size(), 3u) << "page " << p + 1;
    EXPECT_EQ(l.front(), caption) << "the header of page " << p + 1;
    EXPECT_EQ(l.back(), "Page " + std::to_string(p + 1) + " of 3") << "the footer of page " << p + 1;
    body.insert(body.end(), l.begin() + 1, l.end() - 1);
  }
  // Every line once and in order; the long one over several printed lines,
  // none wider than the page, every word kept.
  std::vector<std::string> expected;
  std::string wrapped;
  for (const std::string& l : body) {
    // No piece of the long line can start with "Line ", since it holds only "Long:" and the
    // numbered words.
    if (l.starts_with("Line ")) {
      expected.push_back(l);
    } else {
      // Half of 485 is 242, so the long line printed without wrapping would fail here.
      EXPECT_LE(l.size(), longLine.size() / 2) << "a printed line of the long one: " << l;
      // A wrap takes the place of one space, so a space is put back between pieces. A word cut in
      // two would gain a space and fail the comparison below.
      wrapped += (wrapped.empty() ? "" : " ") + l;
    }
  }
  EXPECT_EQ(wrapped, longLine);
  std::vector<std::string> others = lines;
  others.erase(others.begin() + 20);
  EXPECT_EQ(expected, others);
  // Searched for within the text, as the name of a font embedded in part carries a prefix in a
  // PDF.
  EXPECT_NE(cups.pagesFonts(kPrinter).find("LiberationMono"), std::string::npos)
      << "Courier New's substitute, as the window shows it:\n" << cups.pagesFonts(kPrinter);
}

TEST_F(PrintProcess, AnEmptyDocumentIsOnePageWithItsHeaderAndFooter) {
  ASSERT_TRUE(cups.addPrinter(kPrinter));
  withEditor("", "--UNTITLED--");
  EXPECT_EQ(runPrint({kPrinter}), 0);
  ASSERT_TRUE(cups.waitForCompletedJobs(kPrinter, 1));
  std::vector<std::string> pages = split(cups.pagesText(kPrinter), '\f');
  while (!pages.empty() && pageLines(pages.back()).empty()) pages.pop_back();
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pageLines(pages[0]), (std::vector<std::string>{"--UNTITLED--", "Page 1 of 1"}));
}

TEST_F(PrintProcess, CancelPrintsNothing) {
  ASSERT_TRUE(cups.addPrinter(kPrinter));
  withEditor("Dear Sir,\r\n", "C:\\LETTER.TXT");
  struct Row {
    const char* name;
    std::vector<std::string> answers;
  };
  // In the last row the unknown name does not close the dialog: the same dialog takes the next
  // answer, so one dialog is logged, with an empty answer. Cancelling is no error, hence status 0
  // in each row.
  const std::vector<Row> rows = {
      {"Cancel (an empty line)", {""}},
      {"no answer left: Cancel", {}},
      {"a printer that is not there, then Cancel", {"nosuchprinter", ""}},
  };
  for (const Row& r : rows) {
    // Emptied for each row, or the dialogs of earlier rows would be counted too.
    writeFile(work + "/ui.log", "");
    EXPECT_EQ(runPrint(r.answers), 0) << r.name;
    ASSERT_EQ(dialogs().size(), 1u) << r.name;
    EXPECT_EQ(dialogs()[0]["answer"].toString().toStdString(), "") << r.name;
    EXPECT_EQ(boxes(), std::vector<pel::test::LoggedBox>{}) << r.name;
    EXPECT_EQ(cups.jobs(kPrinter, "all"), 0) << r.name;
  }
}

TEST_F(PrintProcess, NoEditorIsSavesBox) {
  // The printer is there so that the missing editor is the only reason left for the failure.
  ASSERT_TRUE(cups.addPrinter(kPrinter));
  EXPECT_EQ(runPrint({}), 1);
  EXPECT_EQ(boxes(), (std::vector<pel::test::LoggedBox>{
                         {"print",
                          "There does not seem to be a document open. If there is, please report the bug and the "
                          "error #282.",
                          0}}));
  EXPECT_TRUE(dialogs().empty()) << "no print dialog without a document";
  EXPECT_EQ(cups.jobs(kPrinter, "all"), 0);
}

TEST_F(PrintProcess, NoPrinterAtAllIsABox) {
  // No printer is added, and the scripted answer goes unused because no dialog opens. The box
  // names the caption, so the document was fetched before the lack of a printer was reported.
  withEditor("Dear Sir,\r\n", "C:\\LETTER.TXT");
  EXPECT_EQ(runPrint({kPrinter}), 1);
  EXPECT_EQ(boxes(), (std::vector<pel::test::LoggedBox>{
                         {"print",
                          "There is no printer to print C:\\LETTER.TXT on. Set one up in the desktop's printer "
                          "settings, then choose print again.",
                          48}}));
  EXPECT_TRUE(dialogs().empty());
}

TEST_F(PrintProcess, AJobTheServerRefusesIsABoxWithItsReason) {
  ASSERT_TRUE(cups.addPrinter(kPrinter));
  // The queue still exists and can be chosen in the dialog; the failure comes only when the job is
  // sent.
  ASSERT_TRUE(cups.reject(kPrinter));
  withEditor("Dear Sir,\r\n", "C:\\LETTER.TXT");
  EXPECT_EQ(runPrint({kPrinter}), 1);
  const std::vector<pel::test::LoggedBox> shown = boxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].buttons, 16);
  // Only the start is compared, since the rest is the server's own reason.
  EXPECT_TRUE(shown[0].text.starts_with("print could not print C:\\LETTER.TXT on pelq: ")) << shown[0].text;
  EXPECT_NE(shown[0].text.find("not accepting jobs"), std::string::npos) << shown[0].text;
  EXPECT_EQ(cups.jobs(kPrinter, "all"), 0);
}

// The real editor: the document of its most recent window, as loaded from
// its file, reaches paper with the window's caption; the editor goes on.
TEST_F(PrintProcess, TheEditorsMostRecentDocument) {
  ASSERT_TRUE(cups.addPrinter(kPrinter));
  pel::test::EditorLink link(bus.address());
  ASSERT_TRUE(link.connected());
  pel::test::Program editor("pelhost.exe", {}, work, env);
  ASSERT_EQ(link.waitForFirstWindow(), "--UNTITLED--");
  writeFile(work + "/other.txt", "Not this one.\r\n");
  writeFile(work + "/letter.txt", "Dear Sir,\r\nthe invoice\tis attached.\r\n");
  const std::string letter = "Z:" + work + "/letter.txt";
  ASSERT_TRUE(link.openInNewWindow("Z:" + work + "/other.txt").ok());
  ASSERT_TRUE(link.openInNewWindow(letter).ok());
  // Checked before printing: the untitled window and other.txt are open as well, and printing
  // either would give another header.
  ASSERT_EQ(link.command("?GetFileName"), letter);

  EXPECT_EQ(runPrint({kPrinter}), 0);
  ASSERT_TRUE(cups.waitForCompletedJobs(kPrinter, 1));
  std::vector<std::string> pages = split(cups.pagesText(kPrinter), '\f');
  while (!pages.empty() && pageLines(pages.back()).empty()) pages.pop_back();
  ASSERT_EQ(pages.size(), 1u);
  const std::vector<std::string> lines = pageLines(pages[0]);
  ASSERT_GE(lines.size(), 4u) << pages[0];
  EXPECT_EQ(lines.front(), letter);
  EXPECT_EQ(lines[1], "Dear Sir,");
  // The tab's gap is wide enough for pdftotext to read what follows it as a
  // line of its own.
  std::string rest;
  // Starts after the header and first line and stops before the footer: "the invoice" and "is
  // attached." are joined to "the invoice is attached."
  for (std::size_t i = 2; i + 1 < lines.size(); ++i) rest += (rest.empty() ? "" : " ") + lines[i];
  EXPECT_EQ(rest, "the invoice is attached.");
  EXPECT_EQ(lines.back(), "Page 1 of 1");
  EXPECT_TRUE(editor.running()) << "the editor goes on";
  EXPECT_EQ(readFile(work + "/letter.txt"), "Dear Sir,\r\nthe invoice\tis attached.\r\n") << "nothing written";
}

}  // namespace
