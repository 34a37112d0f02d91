/*
 * Starts child processes through QProcess: programs that run beside the test until they end or
 * their object does, a virtual X server, and single commands run for their output. Constructors
 * report no error themselves; a failed start shows afterwards in running() or ok().
 */
#include "programs.h"

#include <QThread>
#include <fcntl.h>
#include <unistd.h>

namespace pel::test {

std::string medium(const std::string& program) { return std::string(PEL_MEDIUM_DIR) + "/" + program; }

Program::Program(const std::string& program, const QStringList& args, const std::string& cwd,
                 const QProcessEnvironment& env)
    : m_process(std::make_unique<QProcess>()) {
  m_process->setProgram(QString::fromStdString(medium(program)));
  m_process->setArguments(args);
  m_process->setWorkingDirectory(QString::fromStdString(cwd));
  m_process->setProcessEnvironment(env);
  m_process->setProcessChannelMode(QProcess::ForwardedChannels);
  m_process->start();
  m_process->waitForStarted(10000);
}

Program::~Program() {
  if (running()) {
    m_process->kill();
    m_process->waitForFinished(5000);
  }
}

bool Program::running() const { return m_process->state() != QProcess::NotRunning; }

bool Program::waitForEnd(int ms) {
  // waitForFinished returns false for a process that has already ended, so that case is answered
  // first.
  if (!running()) return true;
  return m_process->waitForFinished(ms);
}

int Program::exitCode() const { return m_process->exitCode(); }

void Program::kill() {
  m_process->kill();
  m_process->waitForFinished(5000);
}

qint64 Program::pid() const { return m_process->processId(); }

XServer::XServer() {
  int fds[2];
  if (pipe(fds) != 0) return;
  m_process = std::make_unique<QProcess>();
  m_process->setProgram("Xvfb");
  // -noreset: by default the server resets when its last client goes, and a
  // program connecting in that moment is refused ("could not connect to
  // display"); between two xdotool calls of a test that moment comes often.
  m_process->setArguments({"-displayfd", QString::number(fds[1]), "-noreset", "-screen", "0", "1280x1024x24", "-dpi",
                           "96", "-nolisten", "tcp"});
  // Runs in the child before exec. Clearing close-on-exec keeps the pipe open there under the
  // number passed to -displayfd.
  m_process->setChildProcessModifier([fd = fds[1]] { fcntl(fd, F_SETFD, 0); });
  m_process->start();
  // While this process held the write end, the read below would never see end of file if Xvfb died
  // without printing.
  close(fds[1]);
  if (!m_process->waitForStarted(5000)) {
    close(fds[0]);
    return;
  }
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  // Xvfb picks a free display itself: "99\n" becomes ":99". If nothing was read, m_display stays
  // empty and ok() is false.
  if (!number.empty()) m_display = ":" + QString::fromStdString(number);
}

XServer::~XServer() {
  if (m_process) {
    m_process->terminate();
    if (!m_process->waitForFinished(3000)) m_process->kill();
    m_process->waitForFinished(3000);
  }
}

std::string run(const QString& program, const QStringList& args, const QProcessEnvironment& env, int timeoutMs,
                int* exitCode) {
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(program, args);
  p.waitForFinished(timeoutMs);
  // -1 marks a crash, and no normal exit status has that value.
  if (exitCode) *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  return p.readAllStandardOutput().toStdString();
}

}  // namespace pel::test
