#pragma once
// The editor's module state and its dispatcher: what every document window and
// the command form share.

#include <functional>
#include <string>

#include "registry.h"
#include "save_on_close.h"
#include "save_progress.h"

namespace pelhost {

inline constexpr const char* UntitledCaption = "--UNTITLED--";
// The title of the editor's own message boxes.
inline constexpr const char* MessageTitle = "Pelmora";

class Editor {
 public:
  explicit Editor(std::string commandLine);

  // The text of the last command received; the path the next window opens.
  std::string pendingPath;
  // Document windows loaded and not yet closed.
  int windowCount = 0;
  Registry docs;
  // While set, a window's load sequence passes over its failures silently.
  bool firstTime = true;
  SaveProgress progress;
  // The save on close under way and the windows it has saved.
  SaveOnClose saveOnClose;
  // The editor's command line: the path of the first window.
  const std::string commandLine;

  // The process id of the program whose poke is being handled, when the link
  // tells; asked only while a save on close needs to know who fetches.
  std::function<std::optional<int>()> whoCalls;
  // Where replies go: the reply box of the command form.
  std::function<void(const std::string&)> setReply;
  // Opens a file dropped onto a window (its DOS path) as a poke of the path
  // into the command box does; set by the command form.
  std::function<void(const std::string&)> openDropped;
  // Where the cut notice goes (item "text4"): after each content or name
  // command, the caption of the window described when its load cut its file
  // at 32,767 bytes, else "".
  std::function<void(const std::string&)> setCutNotice;
  // Where the identity notice goes (item "text7"): after each content or
  // name command, the identity of the file of the window described as that
  // window noted it (files::identityText), else "".
  std::function<void(const std::string&)> setIdentityNotice;
  // The journal's ears (journal_keeper.h): a window's text, or what its file
  // holds, changed; a window is closing.
  std::function<void(int window)> onWindowChanged;
  std::function<void(int window)> onWindowClosed;
  // Runs once the splash has passed and the first window has opened.
  std::function<void()> onFirstWindowOpened;
  // Where the room notice goes (item "text5"): how many more windows can open.
  std::function<void(int)> setRoomNotice;
  // A window has opened or is closing: the room notice follows the count.
  void windowsChanged() {
    if (setRoomNotice) setRoomNotice(Registry::Slots - windowCount);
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

  // What a load that finds no pending path opens: the command line for the
  // first window only, so that a later window asked for with no path is
  // untitled rather than a second copy of that file.
  std::string commandLineFor(const DocumentWindow& loading) const;

  // A number for each new window, never given twice.
  int newWindowId() { return ++m_lastWindowId; }

  // Minimizes every open window but the one loading and those whose handler
  // waits for an answer to a box.
  void minimizeOthers(const DocumentWindow& loading);

 private:
  void openDocumentWindow();
  // The open window with this number, if any.
  DocumentWindow* openWindow(std::optional<int> id) const;
  // The scan for the most recent window; `preferred` (when open) is stamped
  // the most recent first, unless it is already.
  DocumentWindow* mostRecent(std::optional<int> preferred);

  void noteCut(const DocumentWindow* described);

  int m_lastWindowId = 0;
  // What the last command fetched, when it was a content command.
  std::optional<SaveOnClose::Fetched> m_contentFetched;
  // What the last content command of all fetched.
  std::optional<SaveOnClose::Fetched> m_lastContent;
};

}  // namespace pelhost
