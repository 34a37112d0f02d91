/*
 * Runs xdotool and two Python scripts as child processes, each with a copy of the environment
 * whose DISPLAY is the test's. Windows pass between the methods as the text of the ids that
 * xdotool prints, and the waiting methods repeat a search until its answer changes.
 */
#include "xdo.h"

#include <QProcess>
#include <QThread>
#include <cstdlib>

#include "programs.h"
#include "wait_for.h"

namespace pel::test {

Xdo::Xdo(const QString& display) : m_env(QProcessEnvironment::systemEnvironment()) {
  m_env.insert("DISPLAY", display);
}

std::string Xdo::run(const QStringList& args) const { return pel::test::run("xdotool", args, m_env); }

std::string Xdo::search(const QStringList& args) const {
  // A search that meets a vanished window ends with "X Error of failed
  // request" (BadWindow) on stderr; one that finds nothing ends 1 silently.
  constexpr int Attempts = 100;
  // Only a failure with an X error is tried again; an empty result without one is a true answer
  // and returns at once. The hundredth attempt returns whatever it printed.
  for (int attempt = 1;; ++attempt) {
    QProcess p;
    p.setProcessEnvironment(m_env);
    p.start("xdotool", QStringList{"search"} + args);
    p.waitForFinished(10000);
    const std::string found = p.readAllStandardOutput().toStdString();
    const bool vanished = p.exitCode() != 0 && p.readAllStandardError().contains("X Error");
    if (!vanished || attempt == Attempts) return found;
  }
}

int Xdo::pidOf(const std::string& window) const {
  // atoi gives 0 for output that does not start with a number.
  return std::atoi(run({"getwindowpid", QString::fromStdString(window)}).c_str());
}

std::string Xdo::visibleWindow(const QString& pattern) const {
  const std::string ids = search({"--onlyvisible", "--name", pattern});
  // "12\n34\n" gives "12"; with no line break, find returns npos and the whole text is kept.
  return ids.substr(0, ids.find('\n'));
}

std::string Xdo::windowNamed(const QString& pattern, int tries) const {
  std::string id;
  for (int i = 0; i < tries && id.empty(); ++i) {
    id = visibleWindow(pattern);
    if (id.empty()) QThread::msleep(100);
  }
  return id;
}

bool Xdo::closeRequest(const QString& window) const {
  // Stays a failure unless the run stores an exit code of 0.
  int code = -1;
  pel::test::run("/usr/bin/python3", {QString(PEL_SOURCE_DIR) + "/tests/e2e/wm_close.py", window}, m_env, 10000, &code);
  return code == 0;
}

bool Xdo::dropFiles(const QString& window, int x, int y, const QStringList& hostPaths) const {
  int code = -1;
  pel::test::run("/usr/bin/python3",
                 QStringList{QString(PEL_SOURCE_DIR) + "/tests/e2e/xdnd_drop.py", window, QString::number(x),
                             QString::number(y)} +
                     hostPaths,
                 m_env, 15000, &code);
  return code == 0;
}

bool Xdo::closeRequestUntilGone(const QString& window, int guardMs) const {
  if (!closeRequest(window)) return false;
  return waitFor(
      [&] {
        // "." matches any name that is not empty. Ids are compared as whole lines, so 12 is not
        // found in 123; `window` must be written as xdotool prints it.
        const QStringList ids = QString::fromStdString(search({"--onlyvisible", "--name", "."})).split('\n');
        return !ids.contains(window);
      },
      guardMs);
}

}  // namespace pel::test
