#pragma once
// A process an end-to-end test starts from any path (a program of the medium,
// a copy in a folder of the test, a wrapper script), its output forwarded to
// the test's, and killed when it still runs as the test lets it go:
//
//   pel::test::TestProcess save;
//   save.start(pel::test::medium("save.exe"), {}, work, env);
//   ASSERT_TRUE(save.ended());
//   EXPECT_EQ(save.exitCode(), 0);

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>

namespace pel::test {

class TestProcess {
 public:
  // A generous guard against a hung program; no result depends on it.
  static constexpr int kGuardMs = 20000;

  TestProcess();
  ~TestProcess();
  TestProcess(const TestProcess&) = delete;
  TestProcess& operator=(const TestProcess&) = delete;

  // Starts `program` (a host path) in `cwd`; `inChild` runs in the child
  // before the program replaces it (limits, signals). Whether it started.
  bool start(const std::string& program, const QStringList& args, const std::string& cwd,
             const QProcessEnvironment& env, std::function<void()> inChild = {});

  bool running() const;
  // Whether it has ended, waiting for it up to `ms`.
  bool ended(int ms = kGuardMs);
  qint64 pid() const;
  // Whether it ended by a signal rather than by exiting.
  bool crashed() const;
  int exitCode() const;

 private:
  std::unique_ptr<QProcess> m_process;
};

}  // namespace pel::test
