#pragma once
// The folder the editor pelmora starts works in: TEMP of the Windows
// directory (C:\WINDOWS\TEMP), a folder of the suite's own machine, made when
// it is missing. The editor writes its hand-off files into its current folder
// (file2.tmp on every close, and save's file1.tmp), and the programs it starts
// share that folder: started in the folder pelmora was run from, the editor
// would leave them among the user's files. The files pelmora names are full
// DOS paths by then (arguments.h), so where the editor works changes nothing
// of what it opens.

#include <string>

#include "rules/result.h"

namespace opener {

// Makes the folder when missing and enters it (drive and folder), so that the
// editor started next begins there. On failure pelmora stays where it was.
pel::Status enterEditorFolder();

// The folder pelmora was started from, as a DOS path: the editor it starts
// offers it for saving an untitled document (its dialog folder, os/shell.h),
// as the editor's own folder holds only the files the suite hands itself.
std::string startedFrom();

}  // namespace opener
