/*
 * Builds a child program's environment in a copy, so this process's own variables stay untouched.
 * The setters return the object for chaining, and the last call wins where two write the same
 * variable, as offscreen() and display() do with QT_QPA_PLATFORM.
 */
#include "program_env.h"

namespace pel::test {

ProgramEnv::ProgramEnv(const TempRoot& root) : m_env(QProcessEnvironment::systemEnvironment()) {
  m_env.insert("PELMORA_ROOT", QString::fromStdString(root.root()));
}

ProgramEnv& ProgramEnv::bus(const std::string& address) {
  m_env.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromStdString(address));
  return *this;
}

ProgramEnv& ProgramEnv::offscreen() {
  m_env.insert("QT_QPA_PLATFORM", "offscreen");
  return *this;
}

ProgramEnv& ProgramEnv::display(const QString& display) {
  m_env.insert("DISPLAY", display);
  m_env.insert("QT_QPA_PLATFORM", "xcb");
  return *this;
}

ProgramEnv& ProgramEnv::uiLog(const std::string& path) {
  m_env.insert("PELMORA_UI_LOG", QString::fromStdString(path));
  return *this;
}

ProgramEnv& ProgramEnv::uiScript(const std::string& path) {
  m_env.insert("PELMORA_UI_SCRIPT", QString::fromStdString(path));
  return *this;
}

ProgramEnv& ProgramEnv::journal() {
  // The journal is turned on by taking the variable away, not by giving it a value.
  m_env.remove("PELMORA_JOURNAL");
  return *this;
}

ProgramEnv& ProgramEnv::without(std::initializer_list<const char*> names) {
  for (const char* name : names) m_env.remove(name);
  return *this;
}

}  // namespace pel::test
