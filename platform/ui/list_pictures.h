#pragma once
// The small pictures of the drive and directory lists: the suite's own 16 x 16
// pictures in the classic 16 colours (drawn by resources/draw.py and built
// into pel_ui), not the desktop's icon theme, so that the lists look as the
// classic controls did and no theme is searched when they are made.

#include <QIcon>

namespace pel::ui::pictures {

enum class Folder { Open, Closed };
enum class Drive { Floppy, HardDisk };

// Each needs the application (QApplication) to exist.
QIcon folder(Folder kind);
QIcon drive(Drive kind);

}  // namespace pel::ui::pictures
