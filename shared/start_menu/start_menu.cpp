#include "start_menu/start_menu.h"

#include "app/application.h"
#include "app/msgbox.h"
#include "os/codepage.h"
#include "os/files.h"
#include "os/machine.h"
#include "os/shell.h"
#include "rules/windowsdir.h"

namespace launchers {
namespace {

namespace app = pel::app;
namespace files = pel::files;
namespace machine = pel::machine;

constexpr unsigned kBufferSize = 255;

}  // namespace

std::string windowsDirectory() {
  std::string buffer(kBufferSize, ' ');
  (void)pel::GetWindowsDirectoryA(buffer.data(), kBufferSize);
  return buffer.substr(0, buffer.find('\0'));
}

std::string startIniPath() {
  if (pel::Result<pel::dospath::FullPath> full = machine::resolve(StartIni)) return full->text();
  return machine::curDir() + "\\" + StartIni;
}

pel::Result<std::string> readStartIni() {
  pel::Result<files::File> in = files::openInput(StartIni);
  if (!in) return in.error();
  pel::Result<std::string> bytes = in->readAll();
  in->close();
  if (!bytes) return bytes.error();
  return pel::codepage::toText(*bytes);
}

void fail(const std::string& what, const pel::Error& error, const std::string& hint) {
  const app::Application& a = app::Application::instance();
  std::string text = a.title() + " could not " + what + ": " + pel::errorMessage(error.number) + " (error " +
                     std::to_string(error.number) + ").";
  if (!hint.empty()) text += "\r\n\r\n" + hint;
  app::msgBox(text, app::Buttons::Ok | app::Icon::Critical);
  app::Application::end(1);
}

void startFromInstallDirectory(std::string_view program) {
  const std::string iniPath = startIniPath();
  pel::Result<std::string> installDirectory = readStartIni();
  if (!installDirectory) {
    return fail("read the install directory from " + iniPath, installDirectory.error(),
                "Run setup.exe from the install medium again: it makes the Start-menu folder and its start.ini.");
  }
  // Exactly the install directory's program: the path is never searched
  // prefix by prefix, so blanks in it cannot lead to another program.
  const std::string programPath = *installDirectory + std::string(program);
  if (pel::Result<int> started = pel::shell::startProgram(programPath, pel::shell::WindowStyle::NormalFocus);
      !started) {
    return fail("start \"" + programPath + "\"", started.error(),
                "The folder is read from " + iniPath +
                    ", which must hold the install directory and nothing else: no line end, no trailing "
                    "backslash.");
  }
  app::Application::end(0);
}

void launch(std::string_view program) {
  // Steps 2 to 8: the first failure goes on at step 9.
  [&] {
    const std::string windows = windowsDirectory();
    // Its drive becomes current only once its folder is entered, so a launcher
    // that cannot enter it stays where it was started.
    if (!machine::chDir(windows) || !machine::chDrive(windows)) return;
    if (!machine::chDir(machine::curDir() + StartMenuFromCurDir)) return;
    pel::Result<files::File> marker = files::openInput(FirstTimeIni);
    if (!marker) return;
    marker->close();
    app::msgBox(Notice, app::Buttons::Ok);
    (void)files::kill(FirstTimeIni);
  }();
  startFromInstallDirectory(program);
}

}  // namespace launchers
