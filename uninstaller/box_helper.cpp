/*
 * Turns the medium record in the program folder into a host path for the box helper; a step that
 * fails returns early and leaves the helper's setting alone.
 */
#include "box_helper.h"

#include <string>

#include "app/helper.h"
#include "install_record/install_record.h"
#include "os/codepage.h"
#include "os/files.h"
#include "os/machine.h"
#include "os/shell.h"

namespace uninstaller {

void useMediumOfInstall() {
  const std::string record =
      pel::machine::dosPath(pel::shell::programFolder() + "/" + installer::UninstallerMedium).text();
  pel::Result<pel::files::File> in = pel::files::openInputOwnNoLinks(record);
  if (!in) return;
  pel::Result<std::string> bytes = in->readAll();
  // Closed before the result is tested, so a failed read closes it too.
  in->close();
  if (!bytes) return;
  pel::Result<std::string> medium = pel::machine::hostPathOf(pel::codepage::toText(*bytes));
  if (medium) pel::app::helper::setMedium(*medium);
}

}  // namespace uninstaller
