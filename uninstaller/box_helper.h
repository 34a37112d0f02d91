#pragma once
// Where the uninstaller's boxes come from: the box helper of the install
// medium it belongs to (app/helper.h). Setup starts the copy that setup2 put
// into the Windows directory, which has no helper beside it; setup2 leaves
// the medium's folder beside that copy (installer::UninstallerMedium), as
// start.ini holds the install directory for the launchers: its DOS path, in
// the code page. It is read only when it is this user's own file and no link.
// Without it (the uninstaller of the medium itself) the helper is found as
// any program finds it.

namespace uninstaller {

// Names the medium of that record to the helper, when there is one.
void useMediumOfInstall();

}  // namespace uninstaller
