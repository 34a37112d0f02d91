#pragma once
// The running program: its name and title, its command line, its start style,
// the event loop, and the End statement. This one needs neither widgets nor a
// display (Qt Core only); ui/application.h adds them for programs that show
// forms.

#include <string>

namespace pel::app {

class Application {
 public:
  // `program` is the program's file name without ".exe" ("save"); `title` is
  // the title of message boxes that name none.
  Application(int& argc, char** argv, std::string program, std::string title);
  virtual ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  static Application& instance();
  static bool exists();

  const std::string& program() const { return m_program; }
  const std::string& title() const { return m_title; }

  // Everything after the program name, as one text (the arguments as the
  // starting program passed them, joined by blanks).
  const std::string& commandLine() const { return m_commandLine; }

  // The window style the program was started with (PELMORA_SHOW: 1 normal,
  // 2 minimized...), which the first form shown takes; 1 when none was given,
  // and 1 for every form after the first.
  int takeStartStyle();

  // Runs the event loop until end().
  int run();

  // End: the process ends at once, wherever it is called from (also inside a
  // message box or a link wait); a message box shown by the helper program
  // closes with it. Under a test's end handler it only records.
  static void end(int code = 0);
  static void setEndHandlerForTesting(void (*handler)(int code));

 private:
  std::string m_program;
  std::string m_title;
  std::string m_commandLine;
  int m_startStyle = 1;
  bool m_startStyleTaken = false;
};

}  // namespace pel::app
