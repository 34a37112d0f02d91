#include "application.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

#include "helper.h"

namespace pel::app {
namespace {

Application* g_instance = nullptr;
void (*g_endHandler)(int) = nullptr;

int styleFromEnvironment() {
  const char* s = std::getenv("PELMORA_SHOW");
  if (!s || !*s) return 1;
  char* end = nullptr;
  long v = std::strtol(s, &end, 10);
  if (*end || v < 0 || v > 9) return 1;
  return static_cast<int>(v);
}

std::unique_ptr<QCoreApplication> makeCore(int& argc, char** argv) {
  return std::make_unique<QCoreApplication>(argc, argv);
}

}  // namespace

Application::Application(int& argc, char** argv, std::string program, std::string title)
    : Application(argc, argv, std::move(program), std::move(title), &makeCore) {}

Application::Application(int& argc, char** argv, std::string program, std::string title, MakeCore make)
    : m_program(std::move(program)), m_title(std::move(title)) {
  for (int i = 1; i < argc; ++i) {
    if (i > 1) m_commandLine += ' ';
    m_commandLine += argv[i];
  }
  m_startStyle = styleFromEnvironment();
  // Qt must not take our arguments as its own (-style, -platform ...): the
  // whole command line belongs to the program.
  static int qtArgc = 1;
  static char* qtArgv[] = {argv[0], nullptr};
  m_core = (make ? make : &makeCore)(qtArgc, qtArgv);
  g_instance = this;
}

Application::~Application() {
  if (g_instance == this) g_instance = nullptr;
}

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
  helper::endAll();
  std::fflush(nullptr);
  std::_Exit(code);
}

}  // namespace pel::app
