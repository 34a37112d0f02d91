#pragma once
// A print server of the test's own: cupsd in a folder of its own, listening
// on a socket there and on a free port of the loopback, never on the
// machine's; its printers write each job's pages as the PDF file the test
// reads back. Programs reach it through CUPS_SERVER (socket()).
//
//   PrintServer cups;
//   ASSERT_TRUE(cups.ok()) << cups.error();
//   ASSERT_TRUE(cups.addPrinter("pelq"));
//   env.insert("CUPS_SERVER", cups.socket());
//   ... ASSERT_TRUE(cups.waitForCompletedJobs("pelq", 1));
//   cups.pagesText("pelq")          // pdftotext of the pages, "\f" between pages
//
// Skipped with a message by the tests when cupsd or lpadmin is missing
// (Debian packages cups, cups-client).

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <string>

namespace pel::test {

class PrintServer {
 public:
  PrintServer();
  ~PrintServer();
  PrintServer(const PrintServer&) = delete;
  PrintServer& operator=(const PrintServer&) = delete;

  bool ok() const { return m_ok; }
  const std::string& error() const { return m_error; }
  // The value of CUPS_SERVER for its clients.
  QString socket() const { return QString::fromStdString(m_folder + "/run/cups.sock"); }

  // A printer that takes jobs and writes their pages to output(name).
  bool addPrinter(const std::string& name);
  // The server's default printer, the one the print dialog opens on.
  bool setDefault(const std::string& name);
  // The printer stops taking jobs (cupsreject).
  bool reject(const std::string& name);
  // The jobs of the printer in that state ("completed", "not-completed",
  // "all"), as lpstat counts them.
  int jobs(const std::string& name, const char* which) const;
  // Waits until `count` jobs of the printer have completed.
  bool waitForCompletedJobs(const std::string& name, int count) const;
  // The file the printer writes, and what pdftotext reads from it.
  std::string output(const std::string& name) const { return m_folder + "/out/" + name + ".pdf"; }
  std::string pagesText(const std::string& name) const;
  // The fonts of the pages, as pdffonts lists them.
  std::string pagesFonts(const std::string& name) const;

 private:
  std::string client(const QString& program, const QStringList& args, int* exitCode = nullptr) const;

  std::string m_folder;
  std::string m_error;
  QProcess m_daemon;
  bool m_ok = false;
};

}  // namespace pel::test
