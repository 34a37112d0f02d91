/*
 * Runs dbus-monitor as a child process and gathers its output in one growing buffer, which each
 * wait searches from the start. A call that passed before the wait began therefore still counts,
 * and a second wait for the same sender succeeds on the first call's text.
 */
#include "bus_monitor.h"

#include <QDeadlineTimer>
#include <QStringList>
#include <algorithm>

namespace pel::test {

BusMonitor::BusMonitor(const std::string& busAddress, const QString& member) : m_process(std::make_unique<QProcess>()) {
  m_process->setProgram("dbus-monitor");
  m_process->setArguments({"--address", QString::fromStdString(busAddress), "--monitor",
                           "type='method_call',member='" + member + "'"});
  m_process->setProcessChannelMode(QProcess::SeparateChannels);
  m_process->setStandardErrorFile(QProcess::nullDevice());
  m_process->start();
  // Once it is a monitor, the bus tells it that it lost its own name.
  m_ok = m_process->waitForStarted(10000) && waitForText("member=NameLost", 20000);
}

BusMonitor::~BusMonitor() {
  if (m_process->state() != QProcess::NotRunning) {
    m_process->kill();
    m_process->waitForFinished(5000);
  }
}

bool BusMonitor::waitForCallFrom(const QString& sender, int guardMs) {
  // The arrow ends the name, so ":1.5" does not match a call from ":1.50".
  return waitForText(QByteArray(" sender=") + sender.toUtf8() + " -> ", guardMs);
}

bool BusMonitor::waitForText(const QByteArray& text, int guardMs) {
  const QDeadlineTimer deadline(guardMs);
  for (;;) {
    m_seen += m_process->readAllStandardOutput();
    if (m_seen.contains(text)) return true;
    if (deadline.hasExpired() || m_process->state() == QProcess::NotRunning) return false;
    // The time left can be 0 by now, and a negative value would wait without limit.
    m_process->waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
  }
}

}  // namespace pel::test
