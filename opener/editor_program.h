#pragma once
// The editor program pelmora starts when no editor answers: pelhost.exe of
// the install medium. Installed, the medium is a folder of its own below the
// prefix (the libexec folder's pelmora), found from where this program is, so
// that an installed, unpacked or moved tree finds its own medium; a pelmora
// of the build finds the build's medium.

#include <string>

#include "rules/result.h"

namespace opener {

// The command line that starts the editor with `path` as its whole command
// line (none when empty): the editor's DOS path in double quotes, then the
// path, as the shell of the layer takes it (never a host shell). 53 when no
// medium holds an editor.
pel::Result<std::string> editorCommandLine(const std::string& path);

}  // namespace opener
