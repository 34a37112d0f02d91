#pragma once
// The editor's command topic ("Pelhost|Form2") served from a thread of its
// own, as another program would serve it, by items of the test: the items
// are called on that thread while the test's own thread waits for a program,
// so they must guard what they share with the test.
//
//   NotingItems items;
//   StandInEditorThread editor(bus.address(), items);
//   ASSERT_TRUE(editor.ok());

#include <QSemaphore>
#include <QString>
#include <QThread>
#include <atomic>
#include <string>

#include "dde/server.h"

namespace pel::test {

class StandInEditorThread : public QThread {
 public:
  // Returns once the server has started, or failed to.
  StandInEditorThread(const std::string& busAddress, dde::ItemSource& items);
  // Ends the thread's event loop; a call still in the items is waited for.
  ~StandInEditorThread() override;

  // Whether the server started and holds the editor's name on the bus.
  bool ok() const { return m_ok; }

 private:
  void run() override;

  QString m_address;
  dde::ItemSource& m_items;
  QSemaphore m_ready;
  std::atomic<bool> m_ok{false};
};

}  // namespace pel::test
