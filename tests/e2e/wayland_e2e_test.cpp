// The editor under a Wayland compositor (weston's headless back end, started
// by the test in a runtime folder of its own): the "file not found" box of a
// window opened through the link is transient for that window
// (xdg_toplevel.set_parent, as the program's own Wayland log shows it).

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <csignal>
#include <map>
#include <string>
#include <sys/stat.h>

#include "core_app.h"
#include "editor_link.h"
#include "private_bus.h"
#include "program_env.h"
#include "programs.h"
#include "temp_root.h"
#include "test_process.h"
#include "wait_for.h"

namespace {

// Milliseconds allowed for the error box to show; the other waits in this test use their helpers'
// defaults.
constexpr int kGuardMs = 15000;

#if defined(__x86_64__)
// A string literal, so the compiler joins it with its neighbours into one plugin path, here
// /usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqwayland-generic.so.
#define PEL_MULTIARCH "x86_64-linux-gnu"
#elif defined(__aarch64__)
#define PEL_MULTIARCH "aarch64-linux-gnu"
#else
#define PEL_MULTIARCH "unknown"
#endif

class OnWayland : public ::testing::Test {
 protected:
  void SetUp() override {
    pel::test::coreApp();
    // A skip returns from here before weston is started, but TearDown still runs, which is why it
    // asks first whether weston is running.
    if (QStandardPaths::findExecutable("weston").isEmpty()) GTEST_SKIP() << "weston is not installed";
    if (!QFile::exists("/usr/lib/" PEL_MULTIARCH "/qt6/plugins/platforms/libqwayland-generic.so")) {
      GTEST_SKIP() << "Qt's Wayland platform (qt6-wayland) is not installed";
    }
    ASSERT_TRUE(bus.ok()) << bus.error();
    runtime = root.host("runtime");
    root.makeFolder(runtime);
    ::chmod(runtime.c_str(), 0700);
    work = root.host("work");
    root.makeFolder(work);
    // Without these two variables neither weston nor the editor, whose environment is built from
    // this one, is pointed at a display of the session the test runs in.
    QProcessEnvironment westonEnv = pel::test::ProgramEnv(root).without({"DISPLAY", "WAYLAND_DISPLAY"});
    westonEnv.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime));
    ASSERT_TRUE(weston.start("/usr/bin/weston",
                             {"--backend=headless-backend.so", "--socket=pel-wayland", "--width=1280", "--height=1024",
                              "--use-pixman", "--idle-time=0"},
                             work, westonEnv));
    // A started process is not yet a listening one: the editor could not connect before this
    // socket exists.
    ASSERT_TRUE(pel::test::waitFor([&] { return QFile::exists(QString::fromStdString(runtime + "/pel-wayland")); }))
        << "weston makes its socket";
    env = pel::test::ProgramEnv(westonEnv).bus(bus.address());
    // A bare name is looked up in XDG_RUNTIME_DIR, which env takes over from westonEnv, so both
    // programs meet at the same socket.
    env.insert("WAYLAND_DISPLAY", "pel-wayland");
    env.insert("QT_QPA_PLATFORM", "wayland");
  }
  void TearDown() override {
    if (weston.running()) {
      ::kill(static_cast<pid_t>(weston.pid()), SIGTERM);
      EXPECT_TRUE(weston.ended()) << "weston ends";
    }
  }

  // Members are destroyed in reverse order, so root, which holds the runtime folder, has to stay
  // declared before weston and the bus.
  pel::test::TempRoot root;
  pel::test::PrivateBus bus;
  pel::test::TestProcess weston;
  std::string runtime;
  std::string work;
  QProcessEnvironment env;
};

// The titles the program gave its toplevels, and the parents it set, from
// its WAYLAND_DEBUG log: "xdg_toplevel@23.set_title("Pelmora")",
// "xdg_toplevel@30.set_parent(xdg_toplevel@23)".
struct Toplevels {
  std::map<std::string, std::string> titles;
  std::map<std::string, std::string> parents;
};

Toplevels toplevels(const std::string& log) {
  Toplevels t;
  // The arrow marks requests the program sends. The raw string needs its own delimiter because the
  // pattern itself contains a parenthesis followed by a quote.
  static const QRegularExpression title(R"re(-> (xdg_toplevel@\d+)\.set_title\("([^"]*)"\))re");
  static const QRegularExpression parent(R"re(-> (xdg_toplevel@\d+)\.set_parent\((xdg_toplevel@\d+)\))re");
  const QString text = QString::fromStdString(log);
  for (auto it = title.globalMatch(text); it.hasNext();) {
    const auto m = it.next();
    // A later title for the same id replaces the earlier one, so the map holds the last title
    // logged.
    t.titles[m.captured(1).toStdString()] = m.captured(2).toStdString();
  }
  for (auto it = parent.globalMatch(text); it.hasNext();) {
    const auto m = it.next();
    t.parents[m.captured(1).toStdString()] = m.captured(2).toStdString();
  }
  return t;
}

TEST_F(OnWayland, TheFileNotFoundBoxBelongsToTheWindowItWasShownFor) {
  const std::string log = work + "/wayland.log";
  QProcessEnvironment editorEnv = env;
  editorEnv.insert("WAYLAND_DEBUG", "1");
  pel::test::TestProcess editor;
  // The shell gets the program as $0 and the log as $1, so neither path needs quoting, and exec
  // leaves the editor in the shell's process.
  ASSERT_TRUE(editor.start("/bin/sh", {"-c", "exec \"$0\" 2>\"$1\"", QString::fromStdString(pel::test::medium("pelhost.exe")),
                                       QString::fromStdString(log)},
                           work, editorEnv));
  pel::test::EditorLink link(bus.address());
  ASSERT_TRUE(link.connected());
  ASSERT_EQ(link.waitForFirstWindow([&] {
    const Toplevels t = toplevels(root.readFile(log));
    for (const auto& [id, name] : t.titles) {
      if (name == "--UNTITLED--") return true;
    }
    return false;
  }),
            "--UNTITLED--");
  // The poke waits for the box to be answered: it goes from a process of its own.
  pel::test::TestProcess poke;
  ASSERT_TRUE(poke.start("/usr/bin/gdbus",
                         {"call", "--session", "--dest", "org.pelmora.dde.Pelhost", "--object-path", "/Form2", "--method",
                          "org.pelmora.dde.Topic.Poke", "text2", "C:\\NOTHERE.TXT"},
                         work, env));
  Toplevels t;
  std::string box;
  ASSERT_TRUE(pel::test::waitFor(
      [&] {
        // Kept outside the lambda so that the checks below read the same state of the log in which
        // the box was found.
        t = toplevels(root.readFile(log));
        for (const auto& [id, name] : t.titles) {
          if (name == "Error") box = id;
        }
        return !box.empty();
      },
      kGuardMs))
      << "the box shows";
  ASSERT_TRUE(t.parents.count(box)) << "the box has a parent";
  // Two lookups: box xdg_toplevel@30 gives parent xdg_toplevel@23, whose title is compared. The
  // count check above keeps operator[] from adding an empty parent.
  EXPECT_EQ(t.titles[t.parents[box]], "Pelmora") << "the window being opened, not the one before";
}

}  // namespace
