#pragma once
// The editor's module state and its dispatcher: what every document window and
// the command form share.

#include <functional>
#include <string>

#include "registry.h"
#include "save_progress.h"

namespace pelhost {

inline constexpr const char* UntitledCaption = "--UNTITLED--";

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
  // Whether a program that saved the most recent window has confirmed the
  // write since the last Yes: the close timer closes a window only then.
  bool saveConfirmed = false;
  // The editor's command line, taken by a load that finds no pending path.
  const std::string commandLine;

  // Where replies go: the reply box of the command form.
  std::function<void(const std::string&)> setReply;

  // One run of the dispatcher on a command text.
  void dispatch(const std::string& command);

  // The close timer's tick: closes the most recent window once a save is done.
  void closeSavedWindow();

  // Minimizes every open window but the one loading.
  void minimizeOthers(const DocumentWindow& loading);

 private:
  void openDocumentWindow();
};

}  // namespace pelhost
