/*
 * Answers pokes and requests from a stored text and caption, logging each call before deciding on
 * it. One mutex guards the strings and the log, while the hold works through an atomic flag and a
 * semaphore.
 */
#include "document_standin.h"

#include "test_process.h"

namespace pel::test {

void DocumentStandIn::setWindow(std::string text, std::string caption) {
  std::lock_guard lock(m_mutex);
  m_text = std::move(text);
  m_caption = std::move(caption);
}

std::vector<std::string> DocumentStandIn::calls() const {
  std::lock_guard lock(m_mutex);
  return m_calls;
}

std::vector<std::string> DocumentStandIn::fetches() {
  return {"poke text2 ?", "poke text2 ?GetActiveFormContents", "request text1", "poke text2 ?GetFileName",
          "request text1"};
}

std::optional<QString> DocumentStandIn::requestItem(const QString& item) {
  std::lock_guard lock(m_mutex);
  m_calls.push_back("request " + item.toStdString());
  if (item.compare("text1", Qt::CaseInsensitive) != 0) return std::nullopt;
  return QString::fromStdString(m_reply);
}

bool DocumentStandIn::pokeItem(const QString& item, const QString& data) {
  const std::string text = data.toStdString();
  const bool command = item.compare("text2", Qt::CaseInsensitive) == 0;
  {
    std::lock_guard lock(m_mutex);
    m_calls.push_back("poke " + item.toStdString() + " " + text);
    if (item.compare("text3", Qt::CaseInsensitive) == 0) return true;
    if (!command) return false;
    // Poking the same command twice leaves the reply alone; a "?" in between changes m_command, so
    // the command runs again.
    if (text != m_command) {
      m_command = text;
      if (text == "?GetActiveFormContents") m_reply = m_text;
      if (text == "?GetFileName") m_reply = m_caption;
    }
  }
  // The exchange makes one holdNudge hold one nudge. The mutex is already free here, so the test
  // can still read calls() while the poke waits.
  if (text == "?" && m_hold.exchange(false)) m_release.tryAcquire(1, TestProcess::kGuardMs);
  return true;
}

}  // namespace pel::test
