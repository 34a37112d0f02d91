#pragma once
// The environment of a program an end-to-end test starts: this process's own
// with the test's machine root, and each further variable named where the test
// builds it:
//
//   env = ProgramEnv(root).bus(bus.address()).offscreen().uiLog(log).uiScript(script).without({"DISPLAY"});
//
// Nothing but PELMORA_ROOT is set that the test does not name.

#include <QProcessEnvironment>
#include <QString>
#include <initializer_list>
#include <string>

#include "temp_root.h"

namespace pel::test {

class ProgramEnv {
 public:
  // This process's environment, PELMORA_ROOT the root's.
  explicit ProgramEnv(const TempRoot& root);
  // Builds on an environment made before (a base fixture's).
  explicit ProgramEnv(QProcessEnvironment base) : m_env(std::move(base)) {}

  // DBUS_SESSION_BUS_ADDRESS: the session bus the program talks on.
  ProgramEnv& bus(const std::string& address);
  // QT_QPA_PLATFORM=offscreen: windows are made, never shown.
  ProgramEnv& offscreen();
  // DISPLAY and QT_QPA_PLATFORM=xcb: windows show on that X display.
  ProgramEnv& display(const QString& display);
  // PELMORA_UI_LOG: where modal boxes and dialogs are logged.
  ProgramEnv& uiLog(const std::string& path);
  // PELMORA_UI_SCRIPT: the answers modal boxes and dialogs take.
  ProgramEnv& uiScript(const std::string& path);
  // The editor's journal on (the machine root leaves it off): in the root's
  // own state folder, XDG_STATE_HOME.
  ProgramEnv& journal();
  // Removes variables this process's environment may hold.
  ProgramEnv& without(std::initializer_list<const char*> names);

  operator QProcessEnvironment() const { return m_env; }

 private:
  QProcessEnvironment m_env;
};

}  // namespace pel::test
