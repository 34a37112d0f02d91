#include "application.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFont>
#include <QFontDatabase>
#include <cstdio>
#include <cstdlib>

namespace pel::ui {
namespace {

Application* g_instance = nullptr;
void (*g_endHandler)(int) = nullptr;

// The fonts the forms are designed in, and metric-compatible faces a Linux
// desktop has in their place.
void substituteFonts() {
  QFont::insertSubstitutions("Courier New", {"Liberation Mono", "Cousine", "DejaVu Sans Mono", "Monospace"});
  QFont::insertSubstitutions("MS Sans Serif", {"Liberation Sans", "Arimo", "DejaVu Sans", "Sans Serif"});
  QFont::insertSubstitutions("Arial", {"Liberation Sans", "Arimo", "DejaVu Sans"});
}

int styleFromEnvironment() {
  const char* s = std::getenv("PELMORA_SHOW");
  if (!s || !*s) return 1;
  char* end = nullptr;
  long v = std::strtol(s, &end, 10);
  if (*end || v < 0 || v > 9) return 1;
  return static_cast<int>(v);
}

}  // namespace

struct Application::Qt {
  std::unique_ptr<QCoreApplication> app;
};

Application::Application(int& argc, char** argv, std::string program, std::string title, Display display)
    : m_qt(std::make_unique<Qt>()), m_program(std::move(program)), m_title(std::move(title)), m_display(display) {
  for (int i = 1; i < argc; ++i) {
    if (i > 1) m_commandLine += ' ';
    m_commandLine += argv[i];
  }
  m_startStyle = styleFromEnvironment();
  // Qt must not take our arguments as its own (-style, -platform ...): the
  // whole command line belongs to the program.
  static int qtArgc = 1;
  static char* qtArgv[] = {argv[0], nullptr};
  if (display == Display::Needed) {
    m_qt->app = std::make_unique<QApplication>(qtArgc, qtArgv);
    substituteFonts();
  } else {
    m_qt->app = std::make_unique<QCoreApplication>(qtArgc, qtArgv);
  }
  g_instance = this;
}

Application::~Application() { g_instance = nullptr; }

Application& Application::instance() { return *g_instance; }
bool Application::exists() { return g_instance != nullptr; }

int Application::takeStartStyle() {
  if (m_startStyleTaken) return 1;
  m_startStyleTaken = true;
  return m_startStyle;
}

int Application::run() { return QCoreApplication::exec(); }

void Application::setEndHandlerForTesting(void (*handler)(int)) { g_endHandler = handler; }

void Application::end(int code) {
  if (g_endHandler) {
    g_endHandler(code);
    return;
  }
  std::fflush(nullptr);
  std::_Exit(code);
}

}  // namespace pel::ui
