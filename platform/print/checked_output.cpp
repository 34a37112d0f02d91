#include "print/checked_output.h"

#include <QFileDevice>
#include <cerrno>

namespace pel::print {

CheckedOutput::CheckedOutput(QFileDevice& file) : m_file(file) { open(QIODevice::WriteOnly); }

qint64 CheckedOutput::readData(char*, qint64) { return -1; }

qint64 CheckedOutput::writeData(const char* data, qint64 size) {
  if (m_failed) return -1;
  errno = 0;
  if (m_file.write(data, size) != size) {
    failed();
    return -1;
  }
  return size;
}

void CheckedOutput::failed() {
  if (m_failed) return;
  const int e = errno;
  m_failed = true;
  // Qt names a full disk a resource error; a quota that is used up is a
  // write error with its errno.
  m_noRoom = m_file.error() == QFileDevice::ResourceError || e == ENOSPC || e == EDQUOT;
  m_reason = m_file.errorString().toStdString();
  if (m_reason.empty()) m_reason = "the file could not be written";
}

bool CheckedOutput::finish() {
  if (!m_failed) {
    errno = 0;
    if (!m_file.flush() || m_file.error() != QFileDevice::NoError) failed();
  }
  return !m_failed;
}

}  // namespace pel::print
