#pragma once
// Who hears of the files the calls of files.h write and remove: one listener
// for the process, registered where the program starts, before its first
// file call (the desktop's Start-menu mirror, desktop/start_menu_mirror.h, in
// the programs that fill or empty a Start-menu folder). With none registered
// the calls tell nobody. The layer below the listener knows only this face.
//
//   copy, openOutput, openOutputNoLinks, openRandom (read-write),
//   replaceContents                         -> written(the target's host path)
//   kill, remove                            -> removed(the folder's host path)
//
// A listener is told after the call has done its work, and only when it did
// (a failed write tells nothing); what the listener does cannot change the
// call's result.

#include <string_view>

namespace pel::files {

class FileEvents {
 public:
  virtual ~FileEvents() = default;
  // The call created or rewrote the file `hostPath`.
  virtual void written(std::string_view hostPath) = 0;
  // The call deleted one or more files from the folder `hostFolder`.
  virtual void removed(std::string_view hostFolder) = 0;
};

// Makes `listener` the process's listener from now on; it must live as long
// as the process does (it is not owned). Registering the same one again
// changes nothing; nullptr registers none.
void setFileEvents(FileEvents* listener);

namespace detail {
// What the calls of files.h use to tell the listener, if there is one.
void tellWritten(std::string_view hostPath);
void tellRemoved(std::string_view hostFolder);
}  // namespace detail

}  // namespace pel::files
