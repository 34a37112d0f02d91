#pragma once
// The editor's module state and its dispatcher: what every document window and
// the command form share.

#include <string>

#include "document_host.h"
#include "editor_listeners.h"
#include "journal_entry.h"
#include "registry.h"
#include "save_on_close.h"

namespace pelhost {

inline constexpr const char* UntitledCaption = "--UNTITLED--";
// The title of the editor's own message boxes.
inline constexpr const char* MessageTitle = "Pelmora";

class Editor : public DocumentHost {
 public:
  explicit Editor(std::string commandLine);

  // Start-up: a load passes over its failures until the first window's has ended.
  void startUp() { m_firstTime = true; }

  // Document windows loaded and not yet closed.
  int windowCount() const { return m_windowCount; }
  // Whether a load passes over its failures now.
  bool firstTime() const { return m_firstTime; }
  const Registry& docs() const { return m_docs; }
  // The save on close under way and the windows it has saved.
  const SaveOnClose& saveOnClose() const { return m_saveOnClose; }
  // How far the newest save on close has come (the classic step counter).
  std::optional<int> progress() const { return m_saveOnClose.progress(); }

  // A window back from the journal, in the first free slot and shown;
  // nullptr when ten windows are open.
  DocumentWindow* openRestored(JournalEntry entry);

  // The command form and the journal keeper register here for as long as
  // they live (nullptr: no one hears).
  void listen(LinkListener* link) { m_link = link; }
  void listen(JournalListener* journal) { m_journal = journal; }
  // The splash has passed and the first window has opened.
  void firstWindowOpened() {
    if (m_journal) m_journal->firstWindowOpened();
  }

  // One run of the dispatcher on a command text.
  void dispatch(const std::string& command);

  // A receipt (item "text3"): the path a program has written. True when it
  // confirms the save on close under way, so that the close timer closes its
  // window.
  // The window whose text the last content command gave notes its file's
  // identity afresh when the path is its file.
  bool receipt(const std::string& path);

  // A hand-over (item "text6"): the process id of the pelstore that the save
  // program `caller` started for an untitled window's save on close.
  bool handOver(const std::string& storeProcess, std::optional<int> caller);

  // The close timer's tick: closes each window whose save has been confirmed
  // and that still holds the text written; no other window.
  void closeSavedWindows();

  // The document windows' side (document_host.h). A load given no path
  // opens the command line for the first window only, so that a later
  // window asked for with no path is untitled rather than a second copy of
  // that file. A window opening minimizes every open window but itself and
  // those whose handler waits for an answer to a box.
  int newWindowId() override { return ++m_lastWindowId; }
  std::string pathWithoutCommand(const DocumentWindow& loading) const override;
  bool passOverLoadFailures() const override { return m_firstTime; }
  void windowOpened(const DocumentWindow& loading) override;
  void loadEnded() override { m_firstTime = false; }
  void windowChanged(int window) override;
  bool windowClosing(int window) override;
  void saveOnCloseStarted(int window, bool untitled, int program) override;
  void openDropped(const std::string& path) override;
  int newestStampExcept(const DocumentWindow* except) const override { return m_docs.newestStampExcept(except); }

 private:
  void openDocumentWindow(std::string path);
  // The room notice follows the count.
  void windowsChanged();
  // The open window with this number, if any.
  DocumentWindow* openWindow(std::optional<int> id) const;
  // The scan for the most recent window; `preferred` (when open) is stamped
  // the most recent first, unless it is already.
  DocumentWindow* mostRecent(std::optional<int> preferred);

  void noteCut(const DocumentWindow* described);

  // What one command's handler knows: who sent it, and what the command
  // before it fetched when that was a content command.
  struct Arrived {
    std::optional<int> caller;
    std::optional<SaveOnClose::Fetched> content;
  };
  // The commands of the link, each with its handler; any other text is a
  // path, which opens in a window of its own.
  struct Command {
    const char* text;
    void (Editor::*run)(const Arrived&);
  };
  static const Command Commands[];
  void nudge(const Arrived&) {}
  void newWindow(const Arrived&);
  void sendContent(const Arrived&);
  void sendName(const Arrived&);

  // The editor's command line: the path of the first window.
  const std::string m_commandLine;
  int m_windowCount = 0;
  Registry m_docs;
  bool m_firstTime = true;
  SaveOnClose m_saveOnClose;
  int m_lastWindowId = 0;
  // What the last command fetched, when it was a content command.
  std::optional<SaveOnClose::Fetched> m_contentFetched;
  // What the last content command of all fetched.
  std::optional<SaveOnClose::Fetched> m_lastContent;
  LinkListener* m_link = nullptr;
  JournalListener* m_journal = nullptr;
};

}  // namespace pelhost
