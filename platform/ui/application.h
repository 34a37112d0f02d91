#pragma once
// The running program: its name and title, its command line, the event loop,
// and the End statement.

#include <memory>
#include <string>

namespace pel::ui {

class Application {
 public:
  // How much of the desktop the program needs from its start.
  enum class Display {
    // Forms are shown: connect to the display at once.
    Needed,
    // Nothing is shown on the usual path: run without a display connection;
    // modal boxes still work (tests and the seam) but cost a display then.
    Deferred,
  };

  // `program` is the program's file name without ".exe" ("pelhost", "save");
  // `title` is the title of message boxes that name none.
  Application(int& argc, char** argv, std::string program, std::string title,
              Display display = Display::Needed);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  static Application& instance();
  static bool exists();

  const std::string& program() const { return m_program; }
  const std::string& title() const { return m_title; }
  Display display() const { return m_display; }

  // Everything after the program name, as one text (the arguments as the
  // starting program passed them, joined by blanks).
  const std::string& commandLine() const { return m_commandLine; }

  // The window style the program was started with (1 normal, 2 minimized...),
  // which the first form shown takes; 1 when none was given.
  int startStyle() const { return m_startStyle; }
  // Marks the start style as used by the first form shown.
  int takeStartStyle();

  // Runs the event loop until end().
  int run();

  // End: the process ends at once, wherever it is called from (also inside a
  // modal box or a link wait). Under a test's end handler it only records.
  static void end(int code = 0);
  static void setEndHandlerForTesting(void (*handler)(int code));

 private:
  struct Qt;
  std::unique_ptr<Qt> m_qt;
  std::string m_program;
  std::string m_title;
  std::string m_commandLine;
  Display m_display;
  int m_startStyle = 1;
  bool m_startStyleTaken = false;
};

}  // namespace pel::ui
