/*
 * Runs desktop-file-validate on a file and returns its exit status and merged output, with a crash
 * reported as -1.
 */
#include "desktop_validate.h"

#include <QProcess>
#include <QStandardPaths>

namespace pel::test {

bool haveDesktopFileValidate() { return !QStandardPaths::findExecutable("desktop-file-validate").isEmpty(); }

Validated validateMirrorFile(const std::string& path) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start("desktop-file-validate", {QString::fromStdString(path)});
  // A validator that could not be started also ends up here, not just one that hangs.
  if (!p.waitForFinished(30000)) {
    p.kill();
    p.waitForFinished();
    return {-1, path + ": desktop-file-validate did not end"};
  }
  Validated v{p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAll().toStdString()};
  const std::string categoryHint = path +
                                   ": hint: value \"X-Pelmora-StartMenu;\" for key \"Categories\" in group \"Desktop "
                                   "Entry\" does not contain a registered main category; application might only show "
                                   "up in a \"catch-all\" section of the application menu\n";
  // The output must equal the hint exactly; with any further message the whole text stays, hint
  // included.
  if (v.said == categoryHint) v.said.clear();
  return v;
}

}  // namespace pel::test
