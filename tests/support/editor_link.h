#pragma once
// A test's own connection to its private bus, and the exchanges with the
// editor ("Pelhost|Form2") that the command programs make over it:
//
//   EditorLink link(bus.address());
//   ASSERT_EQ(link.waitForFirstWindow(), "--UNTITLED--");
//   EXPECT_EQ(link.command("?GetActiveFormContents"), "");
//
// Each link is a named connection of its own, so that it is never Qt's one
// session-bus connection of the process, and it is closed when the link ends.

#include <QDBusConnection>
#include <QString>
#include <functional>
#include <string>

#include "rules/result.h"

namespace pel::test {

class EditorLink {
 public:
  explicit EditorLink(const std::string& busAddress);
  ~EditorLink();
  EditorLink(const EditorLink&) = delete;
  EditorLink& operator=(const EditorLink&) = delete;

  bool connected() const { return m_connection.isConnected(); }
  // The connection itself, for a server of the test or the bus's interface.
  QDBusConnection& connection() { return m_connection; }
  // Closes the connection before the link ends (before its bus goes).
  void disconnect();

  // One exchange as the command programs make it: the nudge "?" and the
  // command poked into text2, then text1 requested; the error number of the
  // first step that failed, if one did.
  Result<std::string> tryCommand(const std::string& text);
  // The reply to a command, or "<error n>".
  std::string command(const std::string& text);
  // What an item of the command form holds (a request and nothing else).
  Result<std::string> request(const char* item);
  // The same, or "<error n>".
  std::string box(const char* item);

  // Polls "?GetFileName" until `wanted` holds for the reply (the editor may
  // still be starting, or showing its splash); the last reply.
  std::string waitForName(const std::function<bool(const std::string&)>& wanted);
  // Waits for the link, then for the splash to pass (a command poked while the
  // splash shows would take the place of the first window's "?IsFirstTime"),
  // then for the first window; its caption. On a display, `splashPassed` can
  // tell when the splash has gone (the first window shows: the editor opens
  // it as the splash ends) in place of waiting out the splash's four seconds.
  std::string waitForFirstWindow(const std::function<bool()>& splashPassed = {});
  // Pokes a path into the command box, without the nudge: the editor opens it
  // in a further window. Waits for the clock's next second first: windows are
  // stamped with the time of day in seconds and a tie goes to the older
  // window, so the new one becomes the most recent.
  Status openInNewWindow(const std::string& dosPath);

 private:
  QString m_name;
  QDBusConnection m_connection;
};

}  // namespace pel::test
