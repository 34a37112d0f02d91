// print.exe as a process on a private bus, against a stand-in editor in this
// process that records every call, and a print server of the test's own
// (cupsd on a socket of the test) whose printer writes the pages as a PDF:
// what reaches paper is read back with pdftotext.

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QThread>
#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <thread>
#include <memory>
#include <netinet/in.h>
#include <regex>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include "core_app.h"
#include "document_standin.h"
#include "editor_link.h"
#include "file_bytes.h"
#include "private_bus.h"
#include "program_env.h"
#include "programs.h"
#include "print_server.h"
#include "sanitized.h"
#include "standin_editor.h"
#include "temp_root.h"
#include "test_process.h"
#include "ui_log.h"
#include "xdo.h"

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
  // With a `wrapper`, that program runs print.exe (its path the last
  // argument).
  int runPrint(const std::vector<std::string>& answers, const std::string& wrapper = {},
               QStringList wrapperArgs = {}) {
    pel::test::writeUiScript(work + "/answers", answers);
    pel::test::TestProcess print;
    const std::string exe = pel::test::medium("print.exe");
    if (wrapper.empty()) {
      EXPECT_TRUE(print.start(exe, {}, work, env));
    } else {
      wrapperArgs << QString::fromStdString(exe);
      EXPECT_TRUE(print.start(wrapper, wrapperArgs, work, env));
    }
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

// The text reaches the page whole, whoever draws it: Latin text (with the
// characters a PDF string escapes, and their glyphs'), and text whose
// script needs Qt's own engine.
TEST_F(PrintProcess, EveryCharacterReachesThePage) {
  ASSERT_TRUE(cups.addPrinter(kPrinter));
  const struct {
    const char* name;
    std::vector<std::string> lines;
  } cases[] = {
      {"Latin", {"(a) \\ b) ((c", "EFy*' caf\u00e9 \u00bd \u00fc\u00df"}},
      {"Cyrillic", {"\u041f\u0440\u0438\u0432\u0435\u0442 (a)", "plain line"}},
  };
  int jobs = 0;
  for (const auto& c : cases) {
    std::string text;
    for (const std::string& l : c.lines) text += l + "\r\n";
    withEditor(text, "C:\\DOCS\\CHARS.TXT");
    EXPECT_EQ(runPrint({kPrinter}), 0) << c.name;
    ASSERT_TRUE(cups.waitForCompletedJobs(kPrinter, ++jobs)) << c.name;
    std::vector<std::string> pages = split(cups.pagesText(kPrinter), '\f');
    while (!pages.empty() && pageLines(pages.back()).empty()) pages.pop_back();
    ASSERT_EQ(pages.size(), 1u) << c.name;
    std::vector<std::string> expected{"C:\\DOCS\\CHARS.TXT"};
    expected.insert(expected.end(), c.lines.begin(), c.lines.end());
    expected.push_back("Page 1 of 1");
    EXPECT_EQ(pageLines(pages[0]), expected) << c.name;
    server.reset();
  }
}

// Qt (and the layer's Qt part with it) is loaded only for pages the layer
// does not lay out itself; the loader says which libraries the process
// opened (LD_DEBUG=files, one file per process).
TEST_F(PrintProcess, QtIsLoadedOnlyForTextTheLayerDoesNotLayOut) {
  ASSERT_TRUE(cups.addPrinter(kPrinter));
  std::string wrapped = "Long:";
  for (int i = 0; i < 30; ++i) wrapped += " word" + std::to_string(i);
  struct Row {
    const char* name;
    std::string text;
    std::vector<std::string> answers;
    bool qt;
  };
  const std::vector<Row> rows = {
      {"Latin lines that fit", "Dear Sir,\r\n\tcaf\u00e9 (1) \\ 2\r\n", {kPrinter}, false},
      {"Cancel", "Dear Sir,\r\n", {""}, false},
      {"a line wrapped at a blank", wrapped + "\r\n", {kPrinter}, true},
      {"Cyrillic", "\u041f\u0440\u0438\u0432\u0435\u0442\r\n", {kPrinter}, true},
  };
  int jobs = 0;
  for (const Row& r : rows) {
    withEditor(r.text, "C:\\LETTER.TXT");
    const std::string trace = work + "/loaded-" + std::to_string(jobs) + std::to_string(r.qt);
    EXPECT_EQ(runPrint(r.answers, "/usr/bin/env", {"LD_DEBUG=files", QString::fromStdString("LD_DEBUG_OUTPUT=" + trace)}), 0)
        << r.name;
    if (r.answers[0] == kPrinter) {
      EXPECT_TRUE(cups.waitForCompletedJobs(kPrinter, ++jobs)) << r.name;
    }
    std::string loaded;
    for (const auto& f : std::filesystem::directory_iterator(work)) {
      if (f.path().string().starts_with(trace + ".")) loaded += readFile(f.path().string());
    }
    ASSERT_NE(loaded.find("libcups"), std::string::npos) << r.name << ": the trace was read";
    EXPECT_EQ(loaded.find("pel_print_qt.so") != std::string::npos, r.qt) << r.name;
    EXPECT_EQ(loaded.find("file=libQt6Gui") != std::string::npos, r.qt) << r.name;
    server.reset();
  }
}

// A copy of print.exe with no Qt part beside it or in an install folder
// its start.ini names: plain text prints all the same; text that needs Qt
// is a box that says so, status 1, nothing printed.
TEST_F(PrintProcess, WithoutItsQtPartPrintSaysSoForTextThatNeedsIt) {
  ASSERT_TRUE(cups.addPrinter(kPrinter));
  const std::string alone = work + "/alone";
  root.makeFolder(alone);
  ASSERT_TRUE(QFile::copy(QString::fromStdString(pel::test::medium("print.exe")),
                          QString::fromStdString(alone + "/print.exe")));
  struct Row {
    const char* name;
    std::string text;
    int code;
  };
  const std::vector<Row> rows = {
      {"Latin", "Dear Sir,\r\n", 0},
      {"Cyrillic", "\u041f\u0440\u0438\u0432\u0435\u0442\r\n", 1},
  };
  for (const Row& r : rows) {
    writeFile(work + "/ui.log", "");
    withEditor(r.text, "C:\\A.TXT");
    pel::test::writeUiScript(work + "/answers", {kPrinter});
    pel::test::TestProcess print;
    ASSERT_TRUE(print.start(alone + "/print.exe", {}, work, env));
    ASSERT_TRUE(print.ended()) << r.name;
    EXPECT_EQ(print.exitCode(), r.code) << r.name;
    const std::vector<pel::test::LoggedBox> shown = boxes();
    if (r.code == 0) {
      EXPECT_TRUE(shown.empty()) << r.name;
      EXPECT_TRUE(cups.waitForCompletedJobs(kPrinter, 1)) << r.name;
    } else {
      ASSERT_EQ(shown.size(), 1u) << r.name;
      EXPECT_TRUE(shown[0].text.starts_with("print could not print C:\\A.TXT: its print dialog could not be loaded ("))
          << shown[0].text;
      EXPECT_EQ(shown[0].buttons, 16);
      EXPECT_EQ(cups.jobs(kPrinter, "all"), 1) << r.name << ": nothing more printed";
    }
    server.reset();
  }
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

// A document of `lines` numbered lines, each short.
std::string numberedLines(int lines) {
  std::string text;
  for (int i = 1; i <= lines; ++i) text += "Line " + std::to_string(i) + " of the report.\r\n";
  return text;
}

// Whether this test may give print a file system of its own: a small tmpfs
// in a private mount namespace (root, or a kernel that lets users have one).
bool privateMountsWork() {
  int code = -1;
  pel::test::run("unshare", {"-m", "true"}, QProcessEnvironment::systemEnvironment(), 10000, &code);
  return code == 0;
}

// The shell words that run print.exe (the last argument) with a tmpfs of
// `size` mounted on `folder` in a mount namespace of its own, filled first
// when `fill`; what the folder holds once print has ended is written to
// `listing`.
QStringList inSmallFolder(const std::string& folder, const std::string& size, bool fill, const std::string& listing) {
  const std::string script =
      "mount -t tmpfs -o size=" + size + " pelmora-small \"$0\" || exit 90\n" +
      (fill ? "cat /dev/zero > \"$0/filler\" 2>/dev/null\n" : "") +
      "\"$2\"\ncode=$?\nls -A \"$0\" > \"$1\"\nexit $code\n";
  return {"-m", "--propagation", "private", "sh", "-c", QString::fromStdString(script), QString::fromStdString(folder),
          QString::fromStdString(listing)};
}

TEST_F(PrintProcess, AJobThatCannotBeMadeWholeIsNeverSent) {
  if (!privateMountsWork()) GTEST_SKIP() << "no private mount namespace here (unshare -m needs root)";
  ASSERT_TRUE(cups.addPrinter(kPrinter));
  const std::string caption = "C:\\REPORT.TXT";
  // About sixty pages: a PDF of some hundred kilobytes.
  withEditor(numberedLines(4000), caption);
  const std::string small = work + "/small";
  root.makeFolder(small);
  // Qt's runtime folder stays out of the small one.
  const std::string runtime = work + "/runtime";
  root.makeFolder(runtime);
  ::chmod(runtime.c_str(), 0700);
  struct Row {
    const char* name;
    bool fill;                // the tmpfs full before print starts
    bool toFile;              // Print to File into it, else a job made in TMPDIR
  };
  const std::vector<Row> rows = {
      {"TMPDIR with 40 KB free", false, false},
      {"TMPDIR full outright", true, false},
      {"Print to File into a folder with 40 KB free", false, true},
  };
  for (const Row& r : rows) {
    writeFile(work + "/ui.log", "");
    QProcessEnvironment e = env;
    e.insert("TMPDIR", QString::fromStdString(r.toFile ? work : small));
    e.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime));
    std::swap(env, e);
    const std::string answer = r.toFile ? "file:" + small + "/report.pdf" : kPrinter;
    const int code = runPrint({answer}, "/usr/bin/unshare", inSmallFolder(small, "40k", r.fill, work + "/listing"));
    std::swap(env, e);
    EXPECT_EQ(code, 1) << r.name;
    EXPECT_EQ(boxes(), (std::vector<pel::test::LoggedBox>{
                           {"print", "There is not enough room in " + small + " to make the print job.", 16}}))
        << r.name;
    EXPECT_EQ(cups.jobs(kPrinter, "all"), 0) << r.name << ": no job sent";
    EXPECT_EQ(readFile(work + "/listing"), r.fill ? "filler\n" : "") << r.name << ": nothing of the job is left";
  }
}

// A socket that takes connections and never answers: on the loopback (a
// port), or a socket file.
class MuteServer {
 public:
  explicit MuteServer(const std::string& socketPath = {}) {
    if (socketPath.empty()) {
      m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      socklen_t length = sizeof a;
      if (::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(m_fd, 64) == 0 &&
          ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &length) == 0) {
        m_name = "127.0.0.1:" + std::to_string(ntohs(a.sin_port));
      }
    } else {
      m_fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un a{};
      a.sun_family = AF_UNIX;
      socketPath.copy(a.sun_path, sizeof a.sun_path - 1);
      if (::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(m_fd, 64) == 0) m_name = socketPath;
    }
  }
  ~MuteServer() { ::close(m_fd); }
  // CUPS_SERVER for it; empty when it could not listen.
  const std::string& name() const { return m_name; }

 private:
  int m_fd = -1;
  std::string m_name;
};

TEST_F(PrintProcess, APrintServerThatNeverAnswersIsGivenUpOnAndNamed) {
  withEditor("Dear Sir,\r\n", "C:\\LETTER.TXT");
  const std::vector<std::pair<const char*, std::string>> rows = {
      {"on a port of the loopback", {}},
      {"on a socket file", work + "/mute.sock"},
  };
  for (const auto& [name, path] : rows) {
    MuteServer mute(path);
    ASSERT_FALSE(mute.name().empty()) << name;
    writeFile(work + "/ui.log", "");
    const QProcessEnvironment kept = env;
    env.insert("CUPS_SERVER", QString::fromStdString(mute.name()));
    // The deadline is 10 s; the test's is shorter, as the variable allows.
    env.insert("PELMORA_PRINT_SERVER_DEADLINE_MS", "500");
    EXPECT_EQ(runPrint({kPrinter}), 1) << name;
    env = kept;
    EXPECT_EQ(boxes(), (std::vector<pel::test::LoggedBox>{
                           {"print",
                            "The print server " + mute.name() +
                                " does not answer, so print could not print C:\\LETTER.TXT.",
                            16}}))
        << name;
    EXPECT_TRUE(dialogs().empty()) << name << ": no dialog of printers it could not list";
  }
}

// A way to the test's print server that goes mute at the job: it passes
// every request on, until a client sends a job to a printer ("POST
// /printers/..."); from then on that connection is held and never answered.
class MuteAtTheJob {
 public:
  MuteAtTheJob(std::string path, std::string upstream) : m_path(std::move(path)), m_upstream(std::move(upstream)) {
    m_listen = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a = address(m_path);
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(m_listen, 16) != 0) return;
    if (::pipe2(m_stop, O_CLOEXEC) != 0) return;
    m_thread = std::thread([this] { relay(); });
  }
  ~MuteAtTheJob() {
    if (m_thread.joinable()) {
      if (::write(m_stop[1], "x", 1) == 1) m_thread.join();
    }
    for (int fd : {m_listen, m_stop[0], m_stop[1]}) ::close(fd);
  }
  bool ok() const { return m_thread.joinable(); }
  const std::string& name() const { return m_path; }
  bool jobHeld() const { return m_held; }

 private:
  static sockaddr_un address(const std::string& path) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    path.copy(a.sun_path, sizeof a.sun_path - 1);
    return a;
  }
  // A job's document: a request to a printer streamed with no length given,
  // or one longer than the few hundred bytes of a question about the printer.
  static bool isJob(std::string_view data) {
    const std::size_t post = data.find("POST /printers/");
    if (post == std::string_view::npos) return false;
    const std::string_view headers = data.substr(post, data.find("\r\n\r\n", post) - post);
    const std::size_t length = headers.find("Content-Length: ");
    if (length == std::string_view::npos) return true;
    return std::atol(std::string(headers.substr(length + 16, 12)).c_str()) > 8192;
  }
  struct Pair {
    int client;
    int server;
    bool held = false;
  };
  void relay() {
    std::vector<Pair> pairs;
    for (;;) {
      std::vector<pollfd> fds = {{m_stop[0], POLLIN, 0}, {m_listen, POLLIN, 0}};
      for (const Pair& p : pairs) {
        fds.push_back({p.client, POLLIN, 0});
        fds.push_back({p.server, static_cast<short>(p.held ? 0 : POLLIN), 0});
      }
      if (::poll(fds.data(), fds.size(), -1) < 0) continue;
      if (fds[0].revents != 0) break;
      // Only the pairs this poll looked at have results; one accepted below
      // is looked at from the next poll on.
      const std::size_t polled = pairs.size();
      if (fds[1].revents & POLLIN) {
        const int c = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        const int u = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a = address(m_upstream);
        if (c >= 0 && ::connect(u, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
          pairs.push_back({c, u});
        } else {
          ::close(c);
          ::close(u);
        }
      }
      for (std::size_t i = 0; i < polled; ++i) {
        Pair& p = pairs[i];
        char buffer[65536];
        if (fds[2 + 2 * i].revents & (POLLIN | POLLHUP)) {
          const ssize_t n = ::read(p.client, buffer, sizeof buffer);
          if (n <= 0) {
            ::close(p.client);
            ::close(p.server);
            p.client = p.server = -1;
            continue;
          }
          if (isJob(std::string_view(buffer, static_cast<std::size_t>(n)))) {
            p.held = true;
            m_held = true;
          }
          if (!p.held && ::write(p.server, buffer, static_cast<std::size_t>(n)) != n) p.held = true;
        }
        if (!p.held && (fds[3 + 2 * i].revents & (POLLIN | POLLHUP))) {
          const ssize_t n = ::read(p.server, buffer, sizeof buffer);
          if (n <= 0) {
            ::close(p.client);
            ::close(p.server);
            p.client = p.server = -1;
            continue;
          }
          if (::write(p.client, buffer, static_cast<std::size_t>(n)) != n) p.held = true;
        }
      }
      std::erase_if(pairs, [](const Pair& p) { return p.client < 0; });
    }
    for (const Pair& p : pairs) {
      ::close(p.client);
      ::close(p.server);
    }
  }

  std::string m_path;
  std::string m_upstream;
  int m_listen = -1;
  int m_stop[2] = {-1, -1};
  std::atomic<bool> m_held{false};
  std::thread m_thread;
};

TEST_F(PrintProcess, AServerThatGoesMuteAtTheJobIsGivenUpOnThere) {
  ASSERT_TRUE(cups.addPrinter(kPrinter));
  withEditor("Dear Sir,\r\n", "C:\\LETTER.TXT");
  MuteAtTheJob proxy(work + "/proxy.sock", cups.socket().toStdString());
  ASSERT_TRUE(proxy.ok());
  env.insert("CUPS_SERVER", QString::fromStdString(proxy.name()));
  env.insert("PELMORA_PRINT_SERVER_DEADLINE_MS", "500");
  EXPECT_EQ(runPrint({kPrinter}), 1);
  EXPECT_TRUE(proxy.jobHeld()) << "print got as far as its job";
  ASSERT_EQ(dialogs().size(), 1u) << "the printers were listed and the dialog answered";
  EXPECT_EQ(dialogs()[0]["answer"].toString().toStdString(), kPrinter);
  EXPECT_EQ(boxes(), (std::vector<pel::test::LoggedBox>{
                         {"print",
                          "The print server " + proxy.name() +
                              " does not answer, so print could not print C:\\LETTER.TXT.",
                          16}}));
  // The job was made (Create-Job) before its document was held; libcups
  // cancels it once its document could not be sent. Nothing reached paper.
  EXPECT_FALSE(pel::test::exists(cups.output(kPrinter))) << "nothing printed";
  EXPECT_EQ(cups.jobs(kPrinter, "not-completed"), 0) << "no job left waiting";
}

// The pages a job's question names, from its text; 0 when it is not one.
int pagesAsked(const std::string& text) {
  std::smatch m;
  static const std::regex question("The document fills ([0-9]+) pages\\. Print them all\\?");
  return std::regex_match(text, m, question) ? std::stoi(m[1]) : 0;
}

TEST_F(PrintProcess, AJobOfMoreThan500PagesIsAskedFirstAndNoPrintsNothing) {
  ASSERT_TRUE(cups.addPrinter(kPrinter));
  // About 570 pages.
  withEditor(numberedLines(40000), "C:\\LONG.TXT");
  EXPECT_EQ(runPrint({kPrinter, "7"}), 1) << "No";
  std::vector<pel::test::LoggedBox> shown = boxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].buttons, 4 + 32 + 256) << "Yes and No, No the default, a question";
  const int pages = pagesAsked(shown[0].text);
  EXPECT_GT(pages, 500) << shown[0].text;
  EXPECT_EQ(cups.jobs(kPrinter, "all"), 0) << "No prints nothing";

  writeFile(work + "/ui.log", "");
  EXPECT_EQ(runPrint({kPrinter, "6"}), 0) << "Yes";
  ASSERT_EQ(boxes().size(), 1u);
  ASSERT_TRUE(cups.waitForCompletedJobs(kPrinter, 1));
  std::vector<std::string> printed = split(cups.pagesText(kPrinter), '\f');
  while (!printed.empty() && pageLines(printed.back()).empty()) printed.pop_back();
  ASSERT_EQ(static_cast<int>(printed.size()), pages);
  EXPECT_EQ(pageLines(printed.back()).back(), "Page " + std::to_string(pages) + " of " + std::to_string(pages));
  EXPECT_EQ(pageLines(printed.back()).end()[-2], "Line 40000 of the report.");
}

// A paste of a million short lines prints with the memory of a page or so,
// not of the document: its peak resident set, as the kernel counts it (in an
// optimised build; a sanitized one prints it all the same).
TEST_F(PrintProcess, AMillionLinesPrintInBoundedMemory) {
  ASSERT_TRUE(cups.addPrinter(kPrinter));
  std::string text;
  text.reserve(3000000);
  for (int i = 0; i < 1000000; ++i) text += "x\r\n";
  withEditor(text, "C:\\PASTE.TXT");
  const std::string pdf = work + "/paste.pdf";
  const std::string peak = work + "/peak";
  EXPECT_EQ(runPrint({"file:" + pdf, "6"}, "/usr/bin/time", {"-f", "%M", "-o", QString::fromStdString(peak)}), 0);
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_GT(pagesAsked(boxes()[0].text), 10000) << boxes()[0].text;
  EXPECT_GT(pel::test::readFile(pdf).size(), 100000u) << "the pages were written";
  const std::string measured = readFile(peak);
  ASSERT_FALSE(measured.empty()) << "time(1) wrote the peak";
  const long kilobytes = std::stol(measured);
  if (!pel::test::kAddressSanitized) {
    EXPECT_LT(kilobytes, 150 * 1024) << "peak resident set of print, in KB";
  }
  RecordProperty("peak_kb", std::to_string(kilobytes));
}

// As a person meets it: the desktop's print dialog on a real display, Enter
// to print on the default printer, then the question, Enter for its default
// button, No: nothing printed.
TEST_F(PrintProcess, TheQuestionOnARealDisplayTakesNoByDefault) {
  pel::test::XServer x;
  if (!x.ok()) GTEST_SKIP() << "Xvfb is not installed";
  pel::test::Xdo xdo(x.display());
  ASSERT_TRUE(cups.addPrinter(kPrinter));
  ASSERT_TRUE(cups.setDefault(kPrinter));
  withEditor(numberedLines(40000), "C:\\LONG.TXT");
  QProcessEnvironment e = env;
  e.remove("PELMORA_UI_SCRIPT");
  e.remove("QT_QPA_PLATFORM");
  e.insert("DISPLAY", x.display());
  pel::test::TestProcess print;
  ASSERT_TRUE(print.start(pel::test::medium("print.exe"), {}, work, e));
  const std::string dialog = xdo.windowNamed("^Print$", 200);  // a guard only
  ASSERT_FALSE(dialog.empty()) << "the print dialog shows";
  xdo.run({"windowfocus", "--sync", QString::fromStdString(dialog)});
  xdo.run({"key", "Return"});
  // The question's title is "print"; xdotool matches names without regard to
  // case, so the dialog's window, "Print", is told from it by its id.
  std::string box;
  for (int i = 0; i < 300 && box.empty(); ++i) {
    for (const std::string& id : split(xdo.search({"--onlyvisible", "--name", "^print$"}), '\n')) {
      if (!id.empty() && id != dialog) box = id;
    }
    if (box.empty()) QThread::msleep(100);
  }
  ASSERT_FALSE(box.empty()) << "the question shows";
  EXPECT_TRUE(xdo.visibleWindow("^Print$") == box) << "the print dialog is gone when the question shows";
  xdo.run({"windowfocus", "--sync", QString::fromStdString(box)});
  xdo.run({"key", "Return"});
  ASSERT_TRUE(print.ended());
  EXPECT_EQ(print.exitCode(), 1);
  ASSERT_EQ(dialogs().size(), 1u);
  EXPECT_EQ(dialogs()[0]["answer"].toString().toStdString(), kPrinter);
  const std::vector<pel::test::LoggedBox> shown = boxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_GT(pagesAsked(shown[0].text), 500) << shown[0].text;
  const std::vector<QJsonObject> logged = pel::test::uiLogLinesOf(work + "/ui.log", "print");
  ASSERT_FALSE(logged.empty());
  EXPECT_EQ(logged.back()["answer"].toInt(), 7) << "No";
  EXPECT_EQ(cups.jobs(kPrinter, "all"), 0);
}

// As a person meets it: the desktop's print dialog on a real display,
// answered with keys. A person's answer that is the printer's defaults is
// printed by the same steps as the answer seam's (the layer's own pages);
// the same document with two copies typed into the dialog goes to Qt's
// layout. Both give the same PDF, byte for byte.
class PersonsDialog : public PrintProcess {
 protected:
  void SetUp() override {
    PrintProcess::SetUp();
    if (IsSkipped()) return;
    if (!x.ok()) GTEST_SKIP() << "Xvfb is not installed";
    xdo = std::make_unique<pel::test::Xdo>(x.display());
    ASSERT_TRUE(cups.addPrinter(kPrinter));
    ASSERT_TRUE(cups.setDefault(kPrinter));
  }

  // print.exe on the display, its dialog answered with Return on the
  // default printer; with `copies`, that many typed into the dialog's
  // Copies (its options shown first, Alt+O). Its status.
  int printAnswering(int copies = 0) {
    QProcessEnvironment e = env;
    e.remove("PELMORA_UI_SCRIPT");
    e.remove("QT_QPA_PLATFORM");
    e.insert("DISPLAY", x.display());
    pel::test::TestProcess print;
    EXPECT_TRUE(print.start(pel::test::medium("print.exe"), {}, work, e));
    const std::string dialog = xdo->windowNamed("^Print$", 200);  // a guard only
    EXPECT_FALSE(dialog.empty()) << "the print dialog shows";
    if (dialog.empty()) return -1;
    const QString id = QString::fromStdString(dialog);
    xdo->run({"windowfocus", "--sync", id});
    if (copies > 0) {
      const std::string closed = xdo->run({"getwindowgeometry", id});
      xdo->run({"key", "alt+o"});
      // The options show: the dialog grows (a guard only).
      for (int i = 0; i < 200 && xdo->run({"getwindowgeometry", id}) == closed; ++i) QThread::msleep(20);
      // From the Options button: Properties, the file's button, the tabs,
      // the range, the page set, Copies.
      for (int i = 0; i < 6; ++i) xdo->run({"key", "Tab"});
      xdo->run({"type", QString::number(copies)});
    }
    xdo->run({"key", "Return"});
    EXPECT_TRUE(print.ended()) << "print ends by itself";
    EXPECT_FALSE(print.crashed());
    return print.exitCode();
  }

  // How the pages of each job were made, as the log says.
  std::vector<std::string> pagesMade() const {
    std::vector<std::string> out;
    for (const QJsonObject& o : pel::test::uiLogLinesOf(work + "/ui.log", "print")) {
      if (o["kind"].toString() == "printpages") out.push_back(o["made"].toString().toStdString());
    }
    return out;
  }

  // The document of a job that waits in the server's spool (its queue
  // stopped), as print handed it over.
  std::string spooled(int job) const {
    const std::string folder = cups.socket().toStdString();
    const std::string spool = folder.substr(0, folder.rfind("/run/")) + "/spool/";
    char name[32];
    std::snprintf(name, sizeof name, "d%05d-001", job);
    return readFile(spool + name);
  }

  // The server's own command on its printer (cupsdisable: the queue takes
  // jobs and keeps them).
  bool serverCommand(const QString& program) const {
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("CUPS_SERVER", cups.socket());
    p.setProcessEnvironment(e);
    p.start(program, {QString::fromLatin1(kPrinter)});
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  }

  pel::test::XServer x;
  std::unique_ptr<pel::test::Xdo> xdo;
};

TEST_F(PersonsDialog, APersonsAnswerIsPrintedAsTheSeamsAndTheSameAsQtWould) {
  withEditor("Dear Sir,\r\nthe parcel came (twice).\r\nYours, E.\r\n", "C:\\LETTER.TXT");

  ASSERT_EQ(printAnswering(), 0);
  ASSERT_TRUE(cups.waitForCompletedJobs(kPrinter, 1));
  EXPECT_EQ(pagesMade(), std::vector<std::string>{"layer"}) << "the layer's own pages, no Qt layout";
  const std::vector<std::string> pages = split(cups.pagesText(kPrinter), '\f');
  ASSERT_FALSE(pages.empty());
  const std::vector<std::string> lines = pageLines(pages[0]);
  ASSERT_EQ(lines.size(), 5u) << cups.pagesText(kPrinter);
  EXPECT_EQ(lines[0], "C:\\LETTER.TXT");
  EXPECT_EQ(lines[1], "Dear Sir,");
  EXPECT_EQ(lines[2], "the parcel came (twice).");
  EXPECT_EQ(lines[3], "Yours, E.");
  EXPECT_EQ(lines[4], "Page 1 of 1");
  ASSERT_EQ(dialogs().size(), 1u);
  EXPECT_EQ(dialogs()[0]["answer"].toString().toStdString(), kPrinter);

  // The same answer and then two copies, both kept in the spool.
  ASSERT_TRUE(serverCommand("cupsdisable"));
  ASSERT_EQ(printAnswering(), 0);
  ASSERT_EQ(printAnswering(2), 0);
  EXPECT_EQ(pagesMade(), (std::vector<std::string>{"layer", "layer", "qt-layout"})) << "two copies: Qt's layout";
  EXPECT_EQ(cups.jobs(kPrinter, "not-completed"), 2);
  const std::string byLayer = spooled(2);
  const std::string byQt = spooled(3);
  ASSERT_FALSE(byLayer.empty());
  EXPECT_EQ(byQt.size(), byLayer.size());
  EXPECT_TRUE(byQt == byLayer) << "the same PDF either way";
  ASSERT_EQ(dialogs().size(), 3u);
  for (const QJsonObject& d : dialogs()) EXPECT_EQ(d["answer"].toString().toStdString(), kPrinter);
}

// What the layer does not lay out itself goes to Qt after a person's answer
// too, and prints right: Cyrillic (Qt's engine, its shaping and fonts) and a
// line wrapped at a blank (Qt's text layout).
TEST_F(PersonsDialog, TextTheLayerDoesNotLayOutIsPrintedByQtAfterAPersonsAnswer) {
  std::string longLine;
  for (int i = 0; i < 40; ++i) longLine += "word" + std::to_string(i) + " ";
  struct Case {
    const char* name;
    std::string text;
    std::string made;
    std::vector<std::string> printed;  // lines of the page between caption and footer
  };
  const std::vector<Case> cases = {
      {"Cyrillic", "\u041f\u0440\u0438\u0432\u0435\u0442, \u043c\u0438\u0440\r\n", "qt-engine",
       {"\u041f\u0440\u0438\u0432\u0435\u0442, \u043c\u0438\u0440"}},
      {"a line wrapped at a blank", longLine + "\r\n", "qt-layout", {}},
  };
  int jobs = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    withEditor(c.text, "C:\\LETTER.TXT");
    ASSERT_EQ(printAnswering(), 0);
    ASSERT_TRUE(cups.waitForCompletedJobs(kPrinter, ++jobs));
    ASSERT_FALSE(pagesMade().empty());
    EXPECT_EQ(pagesMade().back(), c.made);
    const std::vector<std::string> lines = pageLines(split(cups.pagesText(kPrinter), '\f').at(0));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front(), "C:\\LETTER.TXT");
    EXPECT_EQ(lines.back(), "Page 1 of 1");
    const std::vector<std::string> body(lines.begin() + 1, lines.end() - 1);
    if (!c.printed.empty()) {
      EXPECT_EQ(body, c.printed);
    } else {
      std::string joined;
      for (const std::string& l : body) joined += l + " ";
      EXPECT_GT(body.size(), 1u) << "wrapped";
      EXPECT_EQ(joined, longLine) << "every word once, whole, in order";
    }
    server.reset();
  }
}

}  // namespace
