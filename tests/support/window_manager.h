#pragma once
// A window manager on a test's X display (openbox), for tests whose windows
// are minimized, raised or given the focus as on a desktop: started with a
// configuration folder of its own, so that no user's settings change what
// it does, and taken as running once it has announced itself on the display
// (_NET_SUPPORTING_WM_CHECK on the root window).
//
//   pel::test::WindowManager wm(x.display(), work);
//   if (!wm.installed()) GTEST_SKIP() << wm.error();
//   ASSERT_TRUE(wm.ok()) << wm.error();

#include <QProcess>
#include <QString>
#include <memory>
#include <string>

namespace pel::test {

class WindowManager {
 public:
  WindowManager(const QString& display, const std::string& folder);
  ~WindowManager();
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

  bool installed() const { return m_installed; }
  bool ok() const { return m_ok; }
  const std::string& error() const { return m_error; }

 private:
  std::unique_ptr<QProcess> m_process;
  bool m_installed = false;
  bool m_ok = false;
  std::string m_error;
};

}  // namespace pel::test
