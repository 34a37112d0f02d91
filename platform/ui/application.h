#pragma once
// The running program with forms: the application of app/application.h (name,
// title, command line, start style, event loop, End) with widgets, and the
// fonts the forms were designed in. Message boxes and the clipboard are then
// reached in this process.

#include <string>

#include "app/application.h"

namespace pel::ui {

class Application : public pel::app::Application {
 public:
  // How much of the desktop the program needs from its start.
  enum class Display {
    // Forms are shown: connect to the display at once.
    Needed,
    // Nothing is shown on the usual path: run without a display connection;
    // message boxes and the clipboard go through the helper program then.
    Deferred,
  };

  // `program` is the program's file name without ".exe" ("pelhost", "save");
  // `title` is the title of message boxes that name none.
  Application(int& argc, char** argv, std::string program, std::string title,
              Display display = Display::Needed);
  ~Application() override;

  static Application& instance();
  static bool exists();

  Display display() const { return m_display; }

 private:
  Display m_display;
};

}  // namespace pel::ui
