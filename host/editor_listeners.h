#pragma once
// Who hears the editor: the command form, which carries the editor's answers
// and notices on the link's items, and the journal keeper, which keeps the
// windows' text. Each registers itself with the editor (Editor::listen) for
// as long as it lives; the editor tells no one when none is registered.

#include <optional>
#include <string>

namespace pelhost {

class DocumentWindow;

// The command form's side of the editor.
class LinkListener {
 public:
  virtual ~LinkListener() = default;

  // The process id of the program whose poke is being handled, when the link
  // tells; asked only while a save on close needs to know who fetches.
  virtual std::optional<int> caller() const = 0;
  // The answer to a content or name command (the reply box).
  virtual void reply(const std::string& text) = 0;
  // The answer to a content command: the window's text as its box holds it,
  // shared with the box rather than converted and copied.
  virtual void replyTextOf(DocumentWindow& window) = 0;
  // After each content or name command: the caption of the window described
  // when its load cut its file at 32,767 bytes, else "" (item "text4"); and
  // the identity of that window's file as the window noted it
  // (files::identityText), else "" (item "text7").
  virtual void cutNotice(const std::string& caption) = 0;
  virtual void identityNotice(const std::string& identity) = 0;
  // How many more windows can open (item "text5").
  virtual void roomNotice(int room) = 0;
  // A file dropped onto a window (its DOS path), to open as a poke of the
  // path into the command box does.
  virtual void openDropped(const std::string& path) = 0;
};

// The journal keeper's side of the editor.
class JournalListener {
 public:
  virtual ~JournalListener() = default;

  // A window's text, or what its file holds, changed.
  virtual void windowChanged(int window) = 0;
  // A window is closing.
  virtual void windowClosed(int window) = 0;
  // The splash has passed and the first window has opened.
  virtual void firstWindowOpened() = 0;
};

}  // namespace pelhost
