// pelmodal: shows a message box, or reads or clears the clipboard, for a
// program that has no display connection of its own (see helper.h), and
// prints the result on its standard output.

#include <QClipboard>
#include <QGuiApplication>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <sys/prctl.h>
#include <unistd.h>

#include "app/box_codes.h"
#include "dialogs/application.h"
#include "dialogs/msgbox.h"
#include "ui/application_names.h"

namespace {

constexpr int kUsage = 2;
constexpr int kNoDisplay = 3;

bool printAll(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Qt would abort without a platform to show things on; say so plainly instead.
bool haveDisplay() {
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* v = std::getenv(name);
    if (v && *v) return true;
  }
  return false;
}

int usage() {
  std::fprintf(stderr,
               "usage: pelmodal [--parent=PID] msgbox BUTTONS TITLE TEXT\n"
               "       pelmodal [--parent=PID] clipboard-get | clipboard-clear\n");
  return kUsage;
}

// The file name of the program that runs as process `pid` ("" when unknown).
std::string programFileOf(long pid) {
  char path[4096];
  const std::string link = "/proc/" + std::to_string(pid) + "/exe";
  const ssize_t n = ::readlink(link.c_str(), path, sizeof path - 1);
  if (n <= 0) return "";
  const std::string exe(path, static_cast<std::size_t>(n));
  return exe.substr(exe.find_last_of('/') + 1);
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  long parent = 0;
  if (argc > 1 && std::strncmp(argv[1], "--parent=", 9) == 0) {
    parent = std::strtol(argv[1] + 9, nullptr, 10);
    // Die with the caller; and do not start when it has already gone (we were
    // handed on to another parent before the line above took effect).
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != static_cast<pid_t>(parent)) return 1;
    first = 2;
  }
  if (argc <= first) return usage();
  const std::string verb = argv[first];
  const int rest = argc - first - 1;
  if (!(verb == "msgbox" && rest == 3) && !((verb == "clipboard-get" || verb == "clipboard-clear") && rest == 0)) {
    return usage();
  }
  if (!haveDisplay()) {
    std::fprintf(stderr, "pelmodal: there is no display to show anything on\n");
    return kNoDisplay;
  }

  int qtArgc = 1;
  pel::dialogs::Application app(qtArgc, argv, "pelmodal", "pelmodal");
  // A screen reader announces the box as the program's that asked for it.
  if (parent > 0) pel::ui::setApplicationName(pel::ui::applicationNameFor(programFileOf(parent)));
  if (verb == "msgbox") {
    char* end = nullptr;
    const long buttons = std::strtol(argv[first + 1], &end, 10);
    if (*end != '\0') return usage();
    const pel::app::BoxStyle style = pel::app::styleOfCode(static_cast<int>(buttons));
    const pel::dialogs::Answer answer = pel::dialogs::showBox(pel::app::boxOf(argv[first + 3], style, argv[first + 2]));
    return printAll(std::to_string(pel::app::numberOf(answer)) + "\n") ? 0 : 1;
  }
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (verb == "clipboard-get") {
    const QByteArray text = clipboard->text().toUtf8();
    return printAll(std::string_view(text.constData(), static_cast<std::size_t>(text.size()))) ? 0 : 1;
  }
  clipboard->clear();
  // The request must reach the display before the connection closes.
  QCoreApplication::processEvents();
  return 0;
}
