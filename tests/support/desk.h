#pragma once
// The desk of an end-to-end test that shows real windows: a machine root of
// its own, a private bus, an X display (Xvfb), a window manager when the test
// asks for one, the work folder "work" below the root, and the environment of
// the programs the test starts there:
//
//   pel::test::Desk desk;                       // or desk{{.windowManager = true}}
//   void SetUp() override {
//     if (!desk.ready()) return;                // failed or skipped
//     env = desk.env().without({"PELMORA_UI_SCRIPT"});
//   }
//   ... Program("pelhost.exe", {QString::fromStdString(dos(desk.work() + "/a.txt"))}, desk.work(), env) ...

#include <QString>
#include <memory>
#include <string>

#include "private_bus.h"
#include "program_env.h"
#include "programs.h"
#include "temp_root.h"
#include "window_manager.h"

namespace pel::test {

// The DOS path of a host path, through drive Z: ("/tmp/a.txt" is
// "Z:/tmp/a.txt"), as the tests give it to the programs.
inline std::string dos(const std::string& hostPath) { return "Z:" + hostPath; }

class Desk {
 public:
  struct Options {
    // openbox on the display, for windows that are minimized or raised.
    bool windowManager = false;
  };

  Desk();
  explicit Desk(Options options);
  ~Desk();
  Desk(const Desk&) = delete;
  Desk& operator=(const Desk&) = delete;

  // Readies the desk from a test's SetUp (or body): the test's
  // QCoreApplication, the work folder and the window manager. A fatal
  // failure when the bus or the window manager does not start; the test
  // skipped (kNoDisplay) when Xvfb is missing, or openbox when it was asked
  // for. False then: SetUp returns.
  bool ready();

  // Why a test that needs a display is skipped without one.
  static constexpr const char* kNoDisplay = "Xvfb is not installed";

  TempRoot& root() { return m_root; }
  const TempRoot& root() const { return m_root; }
  const PrivateBus& bus() const { return m_bus; }
  const QString& display() const { return m_x.display(); }
  // The work folder (host path), made by ready().
  const std::string& work() const { return m_work; }
  // The environment of a program started on this desk, built now from this
  // process's: the root, the bus, the display, and the answer seam's log at
  // uiLog().
  ProgramEnv env() const;
  std::string uiLog() const { return m_work + "/ui.log"; }

 private:
  Options m_options;
  TempRoot m_root;
  PrivateBus m_bus;
  XServer m_x;
  std::unique_ptr<WindowManager> m_wm;
  std::string m_work;
};

}  // namespace pel::test
