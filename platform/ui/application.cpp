#include "ui/application.h"

#include <QApplication>
#include <QFont>

#include "ui/accessible_names.h"
#include "ui/application_names.h"
#include "ui/clipboard.h"
#include "ui/look.h"
#include "ui/qt_event_loop.h"
#include "ui/qt_translations.h"

namespace pel::ui {
namespace {

Application* g_instance = nullptr;

// The desktop file ID of the suite's menu entry. Every window of every
// program carries it, so that docks and task bars group the suite's windows
// under the entry and show its icon: as Qt's desktop file name (the Wayland
// app_id) and as both parts of the X11 WM_CLASS (the instance through xcb's
// "-name", the class through the application name).
constexpr const char* DesktopFileId = "org.pelmora.Pelmora";

// The fonts the forms are designed in, and metric-compatible faces a Linux
// desktop has in their place.
void substituteFonts() {
  QFont::insertSubstitutions("Courier New", {"Liberation Mono", "Cousine", "DejaVu Sans Mono", "Monospace"});
  QFont::insertSubstitutions("MS Sans Serif", {"Liberation Sans", "Arimo", "DejaVu Sans", "Sans Serif"});
  QFont::insertSubstitutions("Arial", {"Liberation Sans", "Arimo", "DejaVu Sans"});
}

}  // namespace

Application::Application(int& argc, char** argv, std::string program, std::string title)
    : pel::app::Application(argc, argv, std::move(program), std::move(title)) {
  // Qt must not take our arguments as its own (-style, -platform ...): the
  // whole command line belongs to the program.
  static char nameOption[] = "-name";
  static std::string instance = DesktopFileId;
  static int qtArgc = 3;
  static char* qtArgv[] = {argv[0], nameOption, instance.data(), nullptr};
  QCoreApplication::setApplicationName(DesktopFileId);
  QGuiApplication::setDesktopFileName(DesktopFileId);
  m_widgets = std::make_unique<QApplication>(qtArgc, qtArgv);
  loadQtTranslations();
  // Screen readers announce the program by the name people know it by.
  setApplicationName(applicationNameFor(this->program()));
  installAccessibility();
  m_loop = std::make_unique<QtEventLoop>();
  pel::EventLoop::install(m_loop.get());
  substituteFonts();
  applyLook();
  // The clipboard in this process whenever it has widgets (the message
  // boxes too, with dialogs::Application).
  pel::app::setInProcessClipboard({&clipboardTextInProcess, &clearClipboardInProcess});
  g_instance = this;
}

Application::~Application() {
  if (g_instance == this) g_instance = nullptr;
  pel::EventLoop::install(nullptr);
}

Application& Application::instance() { return *g_instance; }
bool Application::exists() { return g_instance != nullptr; }

}  // namespace pel::ui
