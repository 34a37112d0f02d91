#pragma once
// The running program with forms and the suite's dialogs: the application of
// ui/application.h (widgets, Qt's event loop, the design fonts, the clipboard
// in this process) whose message boxes are shown in this process too: it
// installs the widget boxes (widget_boxes.h). Every program with forms is one of these.

#include <string>

#include "ui/application.h"

namespace pel::dialogs {

class Application : public ui::Application {
 public:
  // `program` is the program's file name without ".exe" ("pelhost");
  // `title` is the title of message boxes that name none.
  Application(int& argc, char** argv, std::string program, std::string title);
  ~Application() override;
};

}  // namespace pel::dialogs
