#include <fcntl.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>

#include "ui/end_requests.h"

namespace pel::ui {
namespace {

// The signal handler only writes the signal's number here; the event loop
// reads it and does the work, where anything may be done.
int g_pipe[2] = {-1, -1};

void noteSignal(int signal) {
  const int saved = errno;
  const unsigned char number = static_cast<unsigned char>(signal);
  if (::write(g_pipe[1], &number, 1) < 0) {
    // A full pipe already holds a signal to act on.
  }
  errno = saved;
}

}  // namespace

void onEndRequest(std::function<void(EndRequest)> keep) {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (app == nullptr || g_pipe[0] >= 0) return;
  QObject::connect(app, &QGuiApplication::commitDataRequest, app,
                   [keep](QSessionManager&) { keep(EndRequest::SessionEnd); }, Qt::DirectConnection);
  if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, app);
  QObject::connect(notifier, &QSocketNotifier::activated, app, [keep] {
    unsigned char number = 0;
    if (::read(g_pipe[0], &number, 1) != 1) return;
    keep(EndRequest::Signal);
    // Ends as the signal ends a program, so that whoever waits sees it.
    std::signal(number, SIG_DFL);
    ::raise(number);
  });
  struct sigaction action {};
  action.sa_handler = noteSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

}  // namespace pel::ui
