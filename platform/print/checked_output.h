#pragma once
// Internal to the layer: the file a job's pages are written to, every write
// checked. Qt's PDF writer does not look at what its writes return, so a
// full disk would leave a cut file that looks whole; this device stands
// between the writer and the file and keeps the first failure.
//
//   CheckedOutput out(file);               // a QFileDevice, open for writing
//   QPdfWriter writer(&out); ... painter.end();
//   if (!out.finish()) ... out.noRoom(), out.reason()

#include <QIODevice>
#include <string>

class QFileDevice;

namespace pel::print {

class CheckedOutput : public QIODevice {
 public:
  explicit CheckedOutput(QFileDevice& file);

  // Flushes the file; whether every byte written reached it.
  bool finish();
  // After a failure: whether it was for want of room (a full disk or quota).
  bool noRoom() const { return m_noRoom; }
  // After a failure: what the file system said.
  const std::string& reason() const { return m_reason; }

 protected:
  qint64 readData(char* data, qint64 maxSize) override;
  qint64 writeData(const char* data, qint64 size) override;

 private:
  void failed();

  QFileDevice& m_file;
  bool m_failed = false;
  bool m_noRoom = false;
  std::string m_reason;
};

}  // namespace pel::print
