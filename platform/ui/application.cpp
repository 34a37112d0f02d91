#include "application.h"

#include <QApplication>
#include <QFont>

#include "clipboard.h"
#include "msgbox.h"

namespace pel::ui {
namespace {

Application* g_instance = nullptr;

// The fonts the forms are designed in, and metric-compatible faces a Linux
// desktop has in their place.
void substituteFonts() {
  QFont::insertSubstitutions("Courier New", {"Liberation Mono", "Cousine", "DejaVu Sans Mono", "Monospace"});
  QFont::insertSubstitutions("MS Sans Serif", {"Liberation Sans", "Arimo", "DejaVu Sans", "Sans Serif"});
  QFont::insertSubstitutions("Arial", {"Liberation Sans", "Arimo", "DejaVu Sans"});
}

std::unique_ptr<QCoreApplication> makeWidgets(int& argc, char** argv) {
  return std::make_unique<QApplication>(argc, argv);
}

}  // namespace

Application::Application(int& argc, char** argv, std::string program, std::string title, Display display)
    : pel::app::Application(argc, argv, std::move(program), std::move(title),
                            display == Display::Needed ? &makeWidgets : nullptr),
      m_display(display) {
  if (display == Display::Needed) substituteFonts();
  // Boxes and the clipboard in this process whenever it has widgets.
  pel::app::setInProcessBox(&showBoxInProcess);
  pel::app::setInProcessClipboard({&clipboardTextInProcess, &clearClipboardInProcess});
  g_instance = this;
}

Application::~Application() {
  if (g_instance == this) g_instance = nullptr;
}

Application& Application::instance() { return *g_instance; }
bool Application::exists() { return g_instance != nullptr; }

}  // namespace pel::ui
