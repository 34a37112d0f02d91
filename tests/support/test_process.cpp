/*
 * Runs one child program through a QProcess that the object owns. start() configures it and waits
 * for the launch, ended() waits for the finish, and crashed() and exitCode() tell about the run
 * only once it has ended.
 */
#include "test_process.h"

namespace pel::test {

TestProcess::TestProcess() : m_process(std::make_unique<QProcess>()) {}

TestProcess::~TestProcess() {
  if (running()) {
    m_process->kill();
    // Waits for the killed child to be gone, because a QProcess must not be destroyed while its
    // process still runs.
    m_process->waitForFinished(5000);
  }
}

bool TestProcess::start(const std::string& program, const QStringList& args, const std::string& cwd,
                        const QProcessEnvironment& env, std::function<void()> inChild) {
  m_process->setProgram(QString::fromStdString(program));
  m_process->setArguments(args);
  m_process->setWorkingDirectory(QString::fromStdString(cwd));
  m_process->setProcessEnvironment(env);
  m_process->setProcessChannelMode(QProcess::ForwardedChannels);
  if (inChild) m_process->setChildProcessModifier(inChild);
  m_process->start();
  return m_process->waitForStarted(kGuardMs);
}

bool TestProcess::running() const { return m_process->state() != QProcess::NotRunning; }

// waitForFinished() returns false for a process that is already over, so running() has to be asked
// first.
bool TestProcess::ended(int ms) { return !running() || m_process->waitForFinished(ms); }

qint64 TestProcess::pid() const { return m_process->processId(); }

bool TestProcess::crashed() const { return m_process->exitStatus() == QProcess::CrashExit; }

int TestProcess::exitCode() const { return m_process->exitCode(); }

}  // namespace pel::test
