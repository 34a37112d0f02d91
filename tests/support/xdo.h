#pragma once
// xdotool, the window manager's close request and a file manager's drop on a
// test's X display,
// as a person finds windows, presses keys, types and clicks:
//
//   Xdo xdo(x.display());
//   const std::string window = xdo.windowNamed("^Open$");
//   xdo.run({"windowfocus", "--sync", QString::fromStdString(window)});
//   xdo.run({"key", "Escape"});

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <string>

namespace pel::test {

class Xdo {
 public:
  explicit Xdo(const QString& display);

  // Runs xdotool with these arguments; what it printed.
  std::string run(const QStringList& args) const;
  // `xdotool search` with these arguments: the ids it found, a line each. A
  // window that goes while xdotool walks the tree makes it fail with an X
  // error and print nothing; it then searches again, so that a window that
  // shows all the time is never reported missing.
  std::string search(const QStringList& args) const;
  // The process that shows the window (its id), as the window says; 0 when
  // it does not say.
  int pidOf(const std::string& window) const;
  // The first visible window whose name matches the pattern, now ("" when
  // none shows).
  std::string visibleWindow(const QString& pattern) const;
  // The same, looked for every 100 ms, `tries` times at the most.
  std::string windowNamed(const QString& pattern, int tries = 100) const;
  // Asks a window (its id) to close as a window manager does, once; true when
  // the X server has handled the request (it then reaches the window's
  // program, which answers it as it will).
  bool closeRequest(const QString& window) const;
  // Asks once, then waits until the window shows no more (at the latest
  // `guardMs`, a guard against a hung program). True when it is gone.
  bool closeRequestUntilGone(const QString& window, int guardMs = 20000) const;
  // Drops files (host paths) at the point x, y of a window, as a file
  // manager does (the XDND protocol, tests/e2e/xdnd_drop.py); true when the
  // window took the drop and finished it.
  bool dropFiles(const QString& window, int x, int y, const QStringList& hostPaths) const;

 private:
  QProcessEnvironment m_env;
};

}  // namespace pel::test
