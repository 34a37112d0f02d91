#pragma once
// The running program with forms: the application of app/application.h (name,
// title, command line, start style, End) with widgets, Qt's event loop in
// place of the plain one, and the fonts the forms were designed in. The
// clipboard is then reached in this process; dialogs/application.h adds the
// message boxes, and every program with forms uses that one.

#include <memory>
#include <string>

#include "app/application.h"

class QApplication;

namespace pel::ui {

class QtEventLoop;

class Application : public pel::app::Application {
 public:
  // `program` is the program's file name without ".exe" ("pelhost");
  // `title` is the title of message boxes that name none.
  Application(int& argc, char** argv, std::string program, std::string title);
  ~Application() override;

  static Application& instance();
  static bool exists();

 private:
  std::unique_ptr<QApplication> m_widgets;
  std::unique_ptr<QtEventLoop> m_loop;
};

}  // namespace pel::ui
