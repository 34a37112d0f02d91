#pragma once
// The editor's command form as the programs that fetch a document (save,
// print) see it, for a stand-in editor (standin_editor.h): a poke of text2
// that changes it runs the content and name commands, text1 is the reply,
// text3 takes the receipt. Every call is recorded; the nudge can be held back
// until the test lets it go.
//
//   DocumentStandIn editor;
//   editor.setWindow("Dear Sir,\r\n", "C:\\letter.txt");
//   StandInEditorThread server(bus.address(), editor);
//   ... EXPECT_EQ(editor.calls(), DocumentStandIn::fetches());

#include <QSemaphore>
#include <QString>
#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "dde/server.h"

namespace pel::test {

class DocumentStandIn : public dde::ItemSource {
 public:
  void setWindow(std::string text, std::string caption);
  void holdNudge() { m_hold = true; }
  // Lets a held nudge go (once it has come, or as soon as it comes).
  void release() { m_release.release(); }
  std::vector<std::string> calls() const;

  // The calls of a fetch of the text and then of the name, as save makes
  // them, up to the reply with the caption.
  static std::vector<std::string> fetches();

  std::optional<QString> requestItem(const QString& item) override;
  bool pokeItem(const QString& item, const QString& data) override;

 private:
  mutable std::mutex m_mutex;
  std::vector<std::string> m_calls;
  std::string m_text;
  std::string m_caption;
  std::string m_command;
  std::string m_reply;
  std::atomic<bool> m_hold{false};
  QSemaphore m_release;
};

}  // namespace pel::test
