#pragma once
// What a document window asks of the editor that holds it: the narrow face
// of the editor's module state. A window tells the editor when it opens, when
// its text or file changes, when it closes and when its save on close begins;
// it asks whether its load passes over failures, what a window opened with no
// path opens, and how new a stamp must be to be the most recent.

#include <string>

namespace pelhost {

class DocumentWindow;

class DocumentHost {
 public:
  virtual ~DocumentHost() = default;

  // A number for each new window, never given twice.
  virtual int newWindowId() = 0;
  // What a load that was given no path opens ("" for untitled).
  virtual std::string pathWithoutCommand(const DocumentWindow& loading) const = 0;
  // While true, a load passes over its failures silently.
  virtual bool passOverLoadFailures() const = 0;
  // The load of `loading` has begun: the other windows are minimized and
  // the window is counted.
  virtual void windowOpened(const DocumentWindow& loading) = 0;
  // The load has ended: later loads tell their failures.
  virtual void loadEnded() = 0;
  // The window's text, or what its file holds, changed.
  virtual void windowChanged(int window) = 0;
  // The window is closing; true when it was the last one (the editor ends).
  virtual bool windowClosing(int window) = 0;
  // A Yes to "Document Changed": `save` was started as process `program`.
  virtual void saveOnCloseStarted(int window, bool untitled, int program) = 0;
  // A file dropped onto a window (its DOS path), to open in a window of its own.
  virtual void openDropped(const std::string& path) = 0;
  // The greatest stamp among open windows but `except` (0 when none).
  virtual int newestStampExcept(const DocumentWindow* except) const = 0;
};

}  // namespace pelhost
