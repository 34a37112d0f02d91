/*
 * Keeps the running program's state and ends the process. The constructor registers the object for
 * instance, and end works without one.
 */
#include "app/application.h"

#include <cstdio>
#include <cstdlib>

#include "os/event_loop.h"
#include "app/helper.h"
#include "app/helper_boxes.h"

namespace pel::app {
namespace {

Application* g_instance = nullptr;
void (*g_endHandler)(int) = nullptr;

int styleFromEnvironment() {
  const char* s = std::getenv("PELMORA_SHOW");
  if (!s || !*s) return 1;
  char* end = nullptr;
  // The whole value must be a number from 0 to 9: "2" gives 2, while "2x" and "12" give 1.
  long v = std::strtol(s, &end, 10);
  if (*end || v < 0 || v > 9) return 1;
  return static_cast<int>(v);
}

}  // namespace

Application::Application(int& argc, char** argv, std::string program, std::string title)
    : m_program(std::move(program)), m_title(std::move(title)) {
  for (int i = 1; i < argc; ++i) {
    if (i > 1) m_commandLine += ' ';
    m_commandLine += argv[i];
  }
  m_startStyle = styleFromEnvironment();
  installBoxes(&helperBoxes());
  g_instance = this;
}

Application::~Application() {
  // A later Application that took the pointer over keeps it.
  if (g_instance == this) g_instance = nullptr;
}

// Call only while exists() is true.
Application& Application::instance() { return *g_instance; }
bool Application::exists() { return g_instance != nullptr; }

int Application::takeStartStyle() {
  if (m_startStyleTaken) return 1;
  m_startStyleTaken = true;
  return m_startStyle;
}

int Application::run() { return EventLoop::current().run(); }

void Application::setEndHandlerForTesting(void (*handler)(int)) { g_endHandler = handler; }

void Application::end(int code) {
  if (g_endHandler) {
    g_endHandler(code);
    // With a handler set, end returns and its caller runs on.
    return;
  }
  // _Exit runs no destructors and need not flush streams, so both are seen to first.
  helper::endAll();
  std::fflush(nullptr);
  std::_Exit(code);
}

}  // namespace pel::app
