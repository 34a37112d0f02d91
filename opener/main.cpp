// pelmora: opens the files named on its command line in the editor, one
// window each; with no file, a blank page. The running editor is asked over
// the command link; when none answers, one is started from the install medium
// with the first file on its command line, and the further files are sent to
// it once its first window is there.

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/helper.h"
#include "app/link_control.h"
#include "app/msgbox.h"
#include "arguments.h"
#include "editor_folder.h"
#include "editor_program.h"
#include "os/event_loop.h"
#include "link.h"
#include "options.h"
#include "os/shell.h"

namespace {

namespace app = pel::app;
namespace link = pel::link;
using pel::Status;

// How long a started editor may take to offer its link, and how long its
// splash shows once it does (at the end of the splash the editor runs its
// last command once more, so a file sent while it shows would open twice).
constexpr int EditorStartMs = 30000;
constexpr int SplashMs = 4500;

// Says what went wrong, on the terminal and in a box for a desktop user.
int fail(const std::string& what) {
  const std::string text = "pelmora " + what;
  std::fprintf(stderr, "%s\n", text.c_str());
  app::msgBox(text, app::Buttons::Ok | app::Icon::Exclamation);
  return 1;
}

std::string reason(const pel::Error& e) {
  return pel::errorMessage(e.number) + " (error " + std::to_string(e.number) + ")";
}

// Lets `ms` pass on the thread's event loop (nothing else waits there).
void pause(int ms) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point until = Clock::now() + std::chrono::milliseconds(ms);
  for (Clock::time_point now = Clock::now(); now < until; now = Clock::now()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
    pel::EventLoop::current().waitFor(-1, 0, static_cast<int>(left));
  }
}

// One window for one file: a nudge first, so that a path the command box
// already holds (the same file opened last time) opens again.
Status openFile(app::LinkControl& text1, const std::string& path) {
  Status s = link::open(text1);
  if (s) s = link::send(text1, link::command::Nudge);
  if (s) s = link::send(text1, path);
  return s;
}

// Starts the editor with `path` on its command line; its process id, or 0
// after saying why it could not be started.
int startEditor(const std::string& path) {
  const pel::shell::DialogFolder userFolder{opener::startedFrom()};
  if (Status entered = opener::enterEditorFolder(); !entered) {
    std::fprintf(stderr, "pelmora: the editor starts in this folder, as its own could not be entered: %s.\n",
                 reason(entered.error()).c_str());
  }
  pel::Result<std::string> line = opener::editorCommandLine(path);
  pel::Result<int> started = line ? pel::shell::start(*line, pel::shell::WindowStyle::NormalFocus, userFolder)
                                  : pel::Result<int>(line.error());
  if (!started) {
    (void)fail("could not start the editor (" + started.error().detail + "): " + reason(started.error()) + ".");
    return 0;
  }
  return *started;
}

// Waits until the started editor answers the link, then, when more is to be
// sent, until its splash is over. `ended` tells an editor that ended first:
// it never opened anything, and its own last words are on the terminal (it
// shares pelmora's). 282 then, or after the wait.
Status waitForEditor(app::LinkControl& text1, int pid, bool splash, bool& ended) {
  ended = false;
  Status s;
  for (int waited = 0; waited < EditorStartMs; waited += 100) {
    s = link::open(text1);
    if (s || s.number() != pel::err::NoForeignApplication) break;
    if (pel::shell::hasEnded(pid)) {
      // It may have served the link, and gone, in the meantime.
      s = link::open(text1);
      ended = !s;
      break;
    }
    pause(100);
  }
  if (s && splash) pause(SplashMs);
  return s;
}

// Starts the editor for `first` (empty: a blank page) and waits until it
// serves the link: 0 then, else 1 after saying why.
int startAndWait(app::LinkControl& text1, const std::string& first, bool more) {
  const int pid = startEditor(first);
  if (pid == 0) return 1;
  bool ended = false;
  if (Status answered = waitForEditor(text1, pid, more, ended); !answered) {
    const std::string what = first.empty() ? "no blank page was opened" : first + " was not opened";
    if (ended) return fail("could not open the editor: the editor could not start, so " + what + ".");
    return fail("could not open the editor: the editor it started did not answer, so " + what + ": " +
                reason(answered.error()) + ".");
  }
  return 0;
}

// How many more windows the editor can open (its room notice); nothing when
// it does not say.
std::optional<int> roomLeft(app::LinkControl& text1) {
  if (!link::open(text1)) return std::nullopt;
  (void)text1.setLinkMode(pel::LinkMode::None);  // closing a link cannot fail in a way that matters here
  text1.setLinkItem(link::RoomItem);
  if (!text1.setLinkMode(pel::LinkMode::Manual) || !text1.linkRequest()) return std::nullopt;
  const std::string room = text1.text();
  if (room.empty() || room.find_first_not_of("0123456789") != std::string::npos || room.size() > 2) return std::nullopt;
  return std::stoi(room);
}

// Hands the files to the editor, one window each. The link is patient: while
// the editor shows a message (its handlers hold the calls), pelmora waits for
// it, however long, and says so once. At the editor's window limit it stops
// at once. Each file not opened is named, and the status is then 1.
int sendAll(app::LinkControl& text1, const std::vector<std::string>& paths, std::size_t from) {
  int code = 0;
  for (std::size_t i = from; i < paths.size(); ++i) {
    if (std::optional<int> room = roomLeft(text1); room && *room < 1) {
      for (std::size_t j = i; j < paths.size(); ++j) {
        std::fprintf(stderr, "pelmora: did not open %s: the editor shows ten documents, as many as it can.\n",
                     paths[j].c_str());
      }
      return 1;
    }
    if (Status s = openFile(text1, paths[i]); !s) {
      std::fprintf(stderr, "pelmora: did not open %s: %s.\n", paths[i].c_str(), reason(s.error()).c_str());
      code = 1;
    }
  }
  return code;
}

// Tells the user once that the editor is busy, while pelmora waits for it.
void sayBusyOnce() {
  static bool told = false;
  if (told) return;
  told = true;
  std::fprintf(stderr, "pelmora: the editor is showing a message; the files are opened once it has been answered.\n");
}

int blankPage(app::LinkControl& text1) {
  Status s = link::newWindow(text1);
  if (s) return 0;
  if (s.number() == pel::err::NoForeignApplication) return startAndWait(text1, "", false);
  return fail("could not ask the editor for a blank page: " + reason(s.error()) + ".");
}

int openAll(app::LinkControl& text1, const std::vector<std::string>& paths) {
  // Whether an editor answers at all: 282 here means none runs.
  if (Status s = link::open(text1); s || s.number() != pel::err::NoForeignApplication) {
    return sendAll(text1, paths, 0);
  }
  if (int failed = startAndWait(text1, paths.front(), paths.size() > 1)) return failed;
  return sendAll(text1, paths, 1);
}

}  // namespace

constexpr const char* Usage =
    "Usage: pelmora [OPTION]... [--] [FILE]...\n"
    "Opens each FILE (a path of this machine, or a DOS path such as C:\\notes.txt) in a\n"
    "window of the running Pelmora editor, or starts the editor; with no FILE, a blank page.\n"
    "\n"
    "  -h, --help     show this help and end\n"
    "  -V, --version  show the version and end\n"
    "  --             end of the options: every word after it is a FILE\n";

int main(int argc, char** argv) {
  const opener::Options options = opener::parseOptions({argv + 1, argv + argc});
  switch (options.action) {
    case opener::Options::Action::Help: std::fputs(Usage, stdout); return 0;
    case opener::Options::Action::Version: std::fputs("pelmora " PEL_VERSION "\n", stdout); return 0;
    case opener::Options::Action::Bad:
      std::fprintf(stderr, "pelmora: unknown option '%s'\nTry 'pelmora --help' for more information.\n",
                   options.bad.c_str());
      return 2;
    case opener::Options::Action::Open: break;
  }
  app::Application a(argc, argv, "pelmora", "pelmora");
  // Its boxes are shown by the helper of the medium it starts the editor from.
  if (pel::Result<std::string> medium = opener::mediumFolder()) pel::app::helper::setMedium(*medium);
  const std::vector<std::string> paths = opener::dosPathsOf(options.files);
  app::LinkControl text1;
  text1.waitWhileBusy(sayBusyOnce);
  const int code = paths.empty() ? blankPage(text1) : openAll(text1, paths);
  app::Application::end(code);
  return code;
}
