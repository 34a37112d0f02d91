#pragma once
// What pelmora makes of its arguments: the DOS paths the editor is to open.
//
//   argument            current directory /home/ann     DOS path
//   "notes.txt"         host path, relative             Z:\home\ann\notes.txt
//   "/tmp/a b.txt"      host path                       Z:\tmp\a b.txt
//   "../x/./y.txt"      . and .. folded                 Z:\home\x\y.txt
//   "C:\docs\a.txt"     DOS path (a letter and a colon) C:\docs\a.txt
//   "c:a.txt"           DOS path, relative to C:'s dir  C:\a.txt
//
// A host path names the drive that holds it: the longest match among the
// machine's drives, else Z: (which is /), as machine::dosPath finds it. A DOS
// path is resolved against this process's current drive and directories, so
// that the editor, which has its own, gets a full path. An argument that is
// no path at all (a DOS path with a character DOS forbids) is passed on as it
// is: the editor says what it says of it. Nothing is read from the disk but
// the folders on the way (links in them are followed); whether the file is
// there is the editor's concern.

#include <string>
#include <vector>

namespace opener {

// The DOS path of one argument.
std::string dosPathOf(const std::string& argument);

// The DOS paths of all arguments, in order, each once: a file named twice is
// one window.
std::vector<std::string> dosPathsOf(const std::vector<std::string>& arguments);

}  // namespace opener
