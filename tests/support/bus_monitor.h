#pragma once
// The calls that pass a test's private bus, as dbus-monitor sees them, so a
// test can wait for a program's call to have gone out (to an editor that is
// stopped and will not answer it, for example) instead of waiting a while:
//
//   BusMonitor pokes(bus.address(), "Poke");
//   ASSERT_TRUE(pokes.ok());
//   ... start save ...
//   ASSERT_TRUE(pokes.waitForCallFrom(uniqueNameOfSave));

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <memory>
#include <string>

namespace pel::test {

class BusMonitor {
 public:
  // Watches the method calls of `member`; returns once the monitor is in
  // place (every such call made from then on is seen), or has failed to be.
  BusMonitor(const std::string& busAddress, const QString& member);
  ~BusMonitor();
  BusMonitor(const BusMonitor&) = delete;
  BusMonitor& operator=(const BusMonitor&) = delete;

  bool ok() const { return m_ok; }
  // Waits until a call from `sender` (a connection's unique name, ":1.5") has
  // passed the bus; false after `guardMs`, a guard against a hung program.
  bool waitForCallFrom(const QString& sender, int guardMs = 20000);

 private:
  // Reads what the monitor printed until `text` is in it.
  bool waitForText(const QByteArray& text, int guardMs);

  std::unique_ptr<QProcess> m_process;
  QByteArray m_seen;
  bool m_ok = false;
};

}  // namespace pel::test
