#pragma once
// A document window, Form1: one plain-text document in a multi-line text box.
// It loads its file when first shown, stamps the time of the last click into
// its text, tracks whether the text changed, and on a close request with
// unsaved changes hands the save to the `save` program. Its keys start the
// Start-menu commands and find (window_keys.h); a file dropped onto it opens
// in a window of its own.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "document_host.h"
#include "journal_entry.h"

#include "ui/form.h"
#include "ui/textbox.h"

namespace pelhost {

class DocumentWindow {
 public:
  // The most the load sequence reads: one record of this many bytes.
  static constexpr std::size_t LoadLength = 32767;

  // A window that opens `path` (a command's text; "" for what the editor
  // opens when no path is given).
  DocumentWindow(DocumentHost& host, std::string path);

  void show();
  void unload();
  void minimize();
  bool isOpen() const { return m_form.loaded(); }

  std::string text() const { return m_text1.text(); }
  std::string caption() const { return m_form.caption(); }
  int lastUpdated() const { return m_lastUpdated; }
  bool changed() const { return m_changed; }
  // Whether the load cut the window's file: it holds only the file's first
  // LoadLength bytes, and writing it back would lose the rest.
  bool cut() const { return m_cut; }
  void clearChanged() { m_changed = false; }
  // The text its file holds as far as the window knows (as loaded, or as
  // last saved); nothing for a window that came back from the journal,
  // whose text no file holds (nullptr).
  const std::string* savedText() const { return m_savedText.get(); }
  // The identity of its file as noted when it loaded it or after a save
  // receipt (files::identityText), "" when none was noted.
  const std::string& identity() const { return m_identity; }
  // A program has written `text` of this window to its file: the window
  // notes the file's identity afresh, and keeps the text as its file's (the
  // fetched buffer itself, shared).
  void noteSaved(std::shared_ptr<const std::string> text);
  // Before show(): the window opens with a journal entry's caption and text
  // in place of a file, changed, as the window was when the editor ended.
  void restoreFrom(JournalEntry entry) { m_restored = std::move(entry); }
  // The window's number: windows are numbered 1, 2, ... as they are made.
  int id() const { return m_id; }
  // Stamps the window as the most recent one, strictly newer than every
  // other open window.
  void stampMostRecent();

  // For tests: the form and its text box.
  pel::ui::Form& form() { return m_form; }
  pel::ui::TextBox& textBox() { return m_text1; }

  // Whether one of the window's handlers runs, or a show or unload the
  // editor asked for: one that waits (for a message box, or for the window
  // system while a window is shown) lets other events (link calls, timers,
  // close requests) run meanwhile, and it comes back to this window
  // afterwards, so the window must not go before.
  bool running() const { return m_running > 0; }
  // Runs when the last of them has returned.
  std::function<void()> onIdle;

 private:
  // The window counts as running while one of these lives.
  class Running {
   public:
    explicit Running(DocumentWindow& window);
    ~Running();
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

   private:
    DocumentWindow& m_window;
  };
  // Wraps one of the window's handlers so that it counts as running.
  template <typename F>
  auto handler(F f);

  void load();
  void loadFile();
  void loadRestored();
  void noteIdentity();
  void resize();
  // Returns true to cancel the close.
  bool closeRequest();
  bool answerYes();
  void warnIfCut(long long fileSize);
  static std::string fullPath(const std::string& path);

  DocumentHost& m_host;
  const int m_id;
  pel::ui::Form m_form{"Form1"};
  pel::ui::TextBox m_text1{m_form, "Text1"};
  std::string m_path;  // the path the load opens
  bool m_changed = false;  // pChanged
  bool m_cut = false;
  std::shared_ptr<const std::string> m_savedText;
  std::string m_identity;
  std::optional<JournalEntry> m_restored;
  int m_lastUpdated = 0;   // LastUpdated, seconds since midnight
  std::string m_loadBuffer = std::string(LoadLength, '\0');
  int m_running = 0;
};

}  // namespace pelhost
