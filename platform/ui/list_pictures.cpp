#include "ui/list_pictures.h"

#include <QPixmap>
#include <QString>

#include "ui/picture.h"

// pel_ui is a static library: the calls below are what make the linker keep the
// pictures' resource objects (pel_resources_lists: the pictures and their
// decoded pixels) in each program.
static void registerListPictures() {
  Q_INIT_RESOURCE(list_pictures);
  Q_INIT_RESOURCE(list_pictures_pixels);
}

namespace pel::ui::pictures {
namespace {

// A plain PNG read by Qt itself (ui/picture.h): no icon engine, theme or image
// plugin is asked. A selected
// entry shows the same picture (Qt would tint it with the highlight colour),
// as the classic lists showed their pictures beside the highlighted name.
QIcon picture(const char* path) {
  static const bool registered = (registerListPictures(), true);
  (void)registered;
  const QPixmap pixmap = QPixmap::fromImage(readPicture(path));
  QIcon icon;
  icon.addPixmap(pixmap, QIcon::Normal);
  icon.addPixmap(pixmap, QIcon::Selected);
  return icon;
}

}  // namespace

QIcon folder(Folder kind) {
  return picture(kind == Folder::Open ? ":/folder_open.png" : ":/folder_closed.png");
}

QIcon drive(Drive kind) {
  return picture(kind == Drive::Floppy ? ":/drive_floppy.png" : ":/drive_hard.png");
}

}  // namespace pel::ui::pictures
