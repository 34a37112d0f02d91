#pragma once
// How the suite's windows appear to screen readers (AT-SPI on Linux). A form's
// window is a frame, or a dialog when it is shown as one or has a dialog's
// fixed border, named by its caption. The application lists only the windows
// that are shown: the editor's command form, hidden behind the splash once the
// first window is up, is not in the tree. The controls carry the names their
// programs give them (control.h), the lists the names of what they hold.

namespace pel::ui {

// Installs the above, once; called as the application starts, before the
// accessibility bridge first asks for the application.
void installAccessibility();

}  // namespace pel::ui
