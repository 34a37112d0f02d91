#pragma once
// The install sequence, run by a click on Command1 from start to end without
// going back to the event loop:
//
//   empty the Start-menu folder W\startm~1\pelmora (W = the text of Text1)
//   of the files an install puts there (clean_out.h),
//   offer the uninstaller of a previous version (the remove question),
//   create an empty FirstTime.ini in the current directory (in the
//   Start-menu folder, once made, for a medium kept as it is:
//   os/kept_folder.h), hide all but
//   Label1, Shape1, Label4, Command2 ("&Cancel") and Command3, make the
//   folder, copy into it from the current directory
//
//     save.exe       -> save.exe
//     storeu~1.exe   -> store under.exe
//     FirstTime.ini  -> start.ini (empty)
//     open.exe       -> open.exe
//     print.exe      -> print.exe
//     blankp~1.exe   -> blank page.exe
//
//   with the progress in Label1, then the final message, the start of
//   setup2.exe, and the end of the process.
//
// No step reports a failure: a step that fails is skipped and the next one
// runs, so the folder may end up incomplete without a sign. Paths are W
// followed by the literal, nothing trimmed: a trailing backslash in Text1
// gives a doubled one.

namespace setup {

class SetupForm;

void install(SetupForm& form);

}  // namespace setup
