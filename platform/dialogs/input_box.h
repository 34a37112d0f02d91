#pragma once
// The classic InputBox: a prompt, a one-line text box holding a default
// text, OK and Cancel.
//
//   +- Find ------------------------------+
//   | Find what:                 [  OK  ] |
//   |                            [Cancel] |
//   | [one                              ] |
//   +-------------------------------------+
//
//   std::string what = inputBox("Find what:", "Find", last);  // "" after Cancel
//
// The box opens centred on the screen, the focus in the text box with its
// text selected, to be typed over. Enter is OK, Escape and the close box are
// Cancel. It answers the text typed after OK, "" after Cancel (as the
// classic one, which does not tell an empty answer from Cancel).
//
// Under PELMORA_UI_SCRIPT the box is not shown: the next line of the script
// is the text typed and OK; an empty line, or none left, is Cancel.
// Under PELMORA_UI_LOG every box, scripted or not, appends one line:
//   {"kind":"inputbox","program":...,"title":...,"prompt":...,
//    "default":...,"answer":...}
// Without a display connection (and no script) it answers Cancel.

#include <string>

namespace pel::dialogs {

std::string inputBox(const std::string& prompt, const std::string& title, const std::string& defaultText = {});

}  // namespace pel::dialogs
