#pragma once
// Reading the desktop's font configuration ahead of the first form.
//
// The first text a form lays out waits until the font configuration is read:
// on a Debian desktop some sixty configuration files and two dozen font caches,
// about 10 ms, more than Qt needs to open the display. Nothing else at start
// needs it, so a program that shows a form at once starts reading it on a
// thread of its own before it opens the display, and the form waits for that
// thread only when it makes its window. The configuration read is the one Qt
// then uses: the same files, the same fonts, read once.

namespace pel::ui {

// Starts reading the font configuration on a thread of its own. Does nothing
// when the reading has already been started, when the process may run on one
// processor only (the thread would only take turns with the start-up it is
// meant to run beside), or when the program has no font configuration library.
void readFontsAhead();

// Waits until the reading started by readFontsAhead() is done; returns at once
// when none was started or it is done. Forms call it before they make their
// window, so that Qt never reads the configuration a second time beside it.
void waitForFonts();

// For tests: whether a reading was started and has not yet been waited for.
bool readingFonts();

}  // namespace pel::ui
