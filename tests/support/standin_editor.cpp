/*
 * Serves the topic from a second thread with its own event loop. The constructor blocks on m_ready
 * until run() has set m_ok, so ok() is final once the object exists.
 */
#include "standin_editor.h"

#include <QDBusConnection>

namespace pel::test {

StandInEditorThread::StandInEditorThread(const std::string& busAddress, dde::ItemSource& items)
    : m_address(QString::fromStdString(busAddress)), m_items(items) {
  start();
  m_ready.acquire();
}

StandInEditorThread::~StandInEditorThread() {
  quit();
  wait();
}

void StandInEditorThread::run() {
  static std::atomic<int> n{0};
  const QString name = QString("pel_test_standin_editor_%1").arg(++n);
  {
    QDBusConnection c = QDBusConnection::connectToBus(m_address, name);
    dde::Server server("Pelhost", "Form2", m_items, c);
    m_ok = server.start().ok() && server.ownsName();
    m_ready.release();
    exec();
  }
  // Comes after the block, when the server and c no longer use the connection.
  QDBusConnection::disconnectFromBus(name);
}

}  // namespace pel::test
