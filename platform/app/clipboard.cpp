/*
 * Reads and clears the clipboard through the registered in-process functions when they can do it,
 * else through the helper program. Failures go to standard error, not to the caller.
 */
#include "app/clipboard.h"

#include <cstdio>

#include "app/application.h"
#include "app/helper.h"

namespace pel::app {
namespace {

InProcessClipboard g_inProcess;

void complain(const char* what, const Error& e) {
  std::fprintf(stderr, "%s: the clipboard could not be %s (%s)\n",
               Application::exists() ? Application::instance().program().c_str() : "pelmora", what,
               e.detail.c_str());
}

}  // namespace

void setInProcessClipboard(InProcessClipboard clipboard) { g_inProcess = clipboard; }

std::string clipboardText() {
  if (g_inProcess.text) {
    // An empty string is an answer; only a missing value leads on to the helper.
    if (std::optional<std::string> text = g_inProcess.text()) return *text;
  }
  Result<std::string> printed = helper::run({"clipboard-get"});
  if (!printed) {
    // The caller gets the same empty text as from an empty clipboard.
    complain("read", printed.error());
    return {};
  }
  return *printed;
}

void clearClipboard() {
  if (g_inProcess.clear && g_inProcess.clear()) return;
  if (Result<std::string> done = helper::run({"clipboard-clear"}); !done) complain("cleared", done.error());
}

}  // namespace pel::app
