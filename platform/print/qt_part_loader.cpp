/*
 * Finds the Qt part on disk, loads it and carries one print request across its C interface. The
 * request holds bare pointers into the caller's document plus three callbacks, which reach the C++
 * side again through a Call on the stack. The result comes back by one of two ways, the library's
 * own report or the program printing a person's answer itself, and either one marks the call done.
 * A failure to load or to understand the request becomes an ordinary Failed result.
 */
#include <dlfcn.h>
#include <sys/stat.h>

#include <string>
#include <utility>

#include "app/application.h"
#include "app/helper.h"
#include "os/shell.h"
#include "print/qt_part.h"

namespace pel::print {
namespace {

// Borrows both functions from the caller of printWithQtPart, so it is valid only until the entry
// returns.
struct Call {
  const ConfirmPages* confirm;
  const PrintAnswered* answered;
  Printed result;
  bool done = false;
};

// An empty function counts as consent.
int confirmOf(void* context, int documentPages, int jobPages) {
  const ConfirmPages& confirm = *static_cast<Call*>(context)->confirm;
  return !confirm || confirm(documentPages, jobPages) ? 1 : 0;
}

// The strings are copied, null becoming empty, so the result does not depend on the library's
// memory.
void doneOf(void* context, int outcome, const char* printer, int pages, int documentPages, const char* reason) {
  Call& call = *static_cast<Call*>(context);
  call.done = true;
  call.result.outcome = static_cast<Outcome>(outcome);
  call.result.printer = printer ? printer : "";
  call.result.pages = pages;
  call.result.documentPages = documentPages;
  call.result.reason = reason ? reason : "";
}

// Returning 0 leaves the printing to the library. After 1 the library does not report, so the
// result and the done mark are set here.
int answeredOf(void* context, const PelPrintQtAnswer* answer) {
  Call& call = *static_cast<Call*>(context);
  if (!answer || !*call.answered || call.done) return 0;
  std::optional<Printed> printed = (*call.answered)(*answer);
  if (!printed) return 0;
  call.result = std::move(*printed);
  call.done = true;
  return 1;
}

bool isFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Where the helper pelmodal is, the library is (its folder's medium).
std::string libraryPath() {
  const std::string folder = shell::programFolder();
  const std::string beside = folder + "/" + QtPartFile;
  if (isFile(beside)) return beside;
  const std::string helper = app::helper::programFor(folder);
  const std::size_t slash = helper.rfind('/');
  if (slash != std::string::npos) {
    // Keeps the slash: "/a/pelmodal" gives "/a/pel_print_qt.so".
    const std::string installed = helper.substr(0, slash + 1) + QtPartFile;
    if (isFile(installed)) return installed;
  }
  // Neither file exists, so loading fails with an error about this path.
  return beside;
}

Printed notLoaded(const std::string& why) {
  Printed p;
  p.outcome = Outcome::Failed;
  p.reason = "its print dialog could not be loaded (" + why + ")";
  return p;
}

}  // namespace

Printed printWithQtPart(const Document& document, const ConfirmPages& confirm,
                        const std::optional<std::string>& answer, const PrintAnswered& answered) {
  const std::string path = libraryPath();
  if (path.empty() || path[0] != '/') return notLoaded(path);
  // RTLD_NOW makes unresolved functions fail here, not in the middle of printing.
  void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* why = ::dlerror();
    return notLoaded(why ? why : path);
  }
  const auto entry = reinterpret_cast<PelPrintQtEntry>(::dlsym(library, PEL_PRINT_QT_ENTRY));
  if (!entry) return notLoaded(path + ": no " PEL_PRINT_QT_ENTRY);
  Call call{&confirm, &answered, {}, false};
  const std::string program = app::Application::exists() ? app::Application::instance().program() : "print";
  // Filled by position, so the order must match the struct. A null answer makes the library ask;
  // an empty one is still an answer.
  const PelPrintQtRequest request{PEL_PRINT_QT_VERSION,
                                  program.c_str(),
                                  document.text.data(),
                                  document.text.size(),
                                  document.title.c_str(),
                                  document.font.name.c_str(),
                                  document.font.points,
                                  document.font.bold ? 1 : 0,
                                  answer ? answer->c_str() : nullptr,
                                  confirmOf,
                                  doneOf,
                                  answeredOf,
                                  &call};
  // The library stays loaded: Qt's threads and handlers outlive the call.
  if (entry(&request) != 0 || !call.done) return notLoaded(path + ": the request was not understood");
  return call.result;
}

}  // namespace pel::print
