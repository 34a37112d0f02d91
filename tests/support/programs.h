#pragma once
// Starting the suite's real programs in end-to-end tests: from build/medium/,
// in a folder of the test, with the environment of the test's machine root,
// private bus and display.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <memory>
#include <string>

namespace pel::test {

// The path of a program of the install medium ("pelhost.exe").
std::string medium(const std::string& program);

class Program {
 public:
  Program(const std::string& program, const QStringList& args, const std::string& cwd,
          const QProcessEnvironment& env);
  ~Program();
  bool running() const;
  // Waits for the end; false when the program still runs after `ms`.
  bool waitForEnd(int ms);
  int exitCode() const;
  void kill();
  qint64 pid() const;

 private:
  std::unique_ptr<QProcess> m_process;
};

// A virtual X display for tests that drive real windows; skipped() when Xvfb
// is missing.
class XServer {
 public:
  XServer();
  ~XServer();
  bool ok() const { return !m_display.isEmpty(); }
  const QString& display() const { return m_display; }

 private:
  std::unique_ptr<QProcess> m_process;
  QString m_display;
};

// Runs a command to its end and returns what it printed (stdout).
std::string run(const QString& program, const QStringList& args, const QProcessEnvironment& env,
                int timeoutMs = 10000, int* exitCode = nullptr);

}  // namespace pel::test
