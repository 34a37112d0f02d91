/*
 * Starts openbox on the given display and holds it for the object's life. The constructor passes
 * three gates (installed, started, announced on the root window), and the first that fails leaves
 * its reason in m_error with m_ok still false.
 */
#include "window_manager.h"

#include <QFileInfo>
#include <QProcessEnvironment>
#include <filesystem>

#include "programs.h"
#include "wait_for.h"

namespace pel::test {

WindowManager::WindowManager(const QString& display, const std::string& folder) {
  if (!QFileInfo::exists("/usr/bin/openbox")) {
    m_error = "openbox is not installed (scripts/deps.sh)";
    return;
  }
  m_installed = true;
  const std::string config = folder + "/wm-config";
  std::filesystem::create_directories(config);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", display);
  env.insert("XDG_CONFIG_HOME", QString::fromStdString(config));
  // Keeps openbox off the session bus of whoever runs the test.
  env.remove("DBUS_SESSION_BUS_ADDRESS");
  m_process = std::make_unique<QProcess>();
  m_process->setProcessEnvironment(env);
  m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  m_process->start("/usr/bin/openbox", {"--sm-disable"});
  if (!m_process->waitForStarted(5000)) {
    m_error = "openbox did not start";
    return;
  }
  // Until the property is set, xprop prints no "window id #", so a started process alone does not
  // count as ready.
  m_ok = waitFor([&] {
    const std::string root = run("xprop", {"-display", display, "-root", "_NET_SUPPORTING_WM_CHECK"}, env);
    return root.find("window id #") != std::string::npos;
  });
  if (!m_ok) m_error = "openbox did not take the display";
}

// Asks first, and kills only after three seconds without an end.
WindowManager::~WindowManager() {
  if (!m_process) return;
  m_process->terminate();
  if (!m_process->waitForFinished(3000)) m_process->kill();
  m_process->waitForFinished(3000);
}

}  // namespace pel::test
