#pragma once
// The editor program pelmora starts when no editor answers: pelhost.exe of
// the install medium pelmora belongs to, found from where pelmora runs and
// never through a path of the machine it was built on:
//
//   pelmora in        the medium                 as
//   /usr/bin          /usr/libexec/pelmora       installed, unpacked or moved
//   build/bin         build/medium               the build's own
//
// so that an installed suite and a build tree on one machine each start their
// own editor.

#include <string>

#include "rules/result.h"

namespace opener {

// The medium's host folder: the first of the two above that holds an editor;
// 53 when neither does.
pel::Result<std::string> mediumFolder();

// The command line that starts the editor with `path` as its whole command
// line (none when empty): the editor's DOS path in double quotes, then the
// path, as the shell of the layer takes it (never a host shell). 53 when no
// medium holds an editor.
pel::Result<std::string> editorCommandLine(const std::string& path);

}  // namespace opener
