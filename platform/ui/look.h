#pragma once
// The look of the suite's windows. By default the desktop's own style and
// colours, which the forms' system colours then follow. PELMORA_LOOK=classic
// draws them in the grey, three-dimensional style of the suite's era (Qt's
// own "Windows" style) with the classic colours: grey faces, white fields,
// black text, navy highlight. Nothing else changes: sizes, fonts and texts
// are the same in both. The desktop's palette is taken with its selection
// made readable where it is not (readable_palette.h). Either way the colours
// are given as the style's polish of the application's palette, never as a
// palette the program sets, so that every window shares one palette.

namespace pel::ui {

// Applies the look the environment asks for; called once the application
// exists.
void applyLook();

}  // namespace pel::ui
