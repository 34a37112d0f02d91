#pragma once
// Whether save may write over the file a window was loaded from: the editor
// tells the identity of the file as the window noted it when it loaded it or
// after its last save receipt (the identity notice, item "text7"); when the
// file as it stands has another one (another program wrote it, or put
// another file in its place), save asks before it replaces that program's
// work:
//
//   "<path> was changed by another program since Pelmora opened it. Replace
//   it with the window's text?"   Yes/No, No the default
//
// A file that is gone, one that already holds exactly the bytes to be
// written (a save whose receipt never reached the editor, say), an editor
// that noted nothing, or one without the notice: the file is written as ever. The question itself is the form's
// (save_form.h), which stops its timer first.

#include <span>
#include <string>
#include <string_view>

#include "dde/link_carrier.h"
#include "rules/result.h"

namespace save {

inline std::string changedMessage(const std::string& path) {
  return path + " was changed by another program since Pelmora opened it. Replace it with the window's text?";
}

// After the fetches: reads the notice through the link control and tells
// whether the file at `path` changed since the window noted it into
// something else than `bytes` (pieces one after the other), what save is
// about to write.
pel::Result<bool> changedByAnother(pel::LinkCarrier& linkControl, const std::string& path,
                                   std::span<const std::string_view> bytes);

}  // namespace save
